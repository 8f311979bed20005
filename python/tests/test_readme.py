"""The README's notebook example runs as written and draws its plot."""

import contextlib
import io
import os
import re


def readme_cells():
    with open(os.environ["RUXA_README"], encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^## Python module ruxa\n(.*?)^## ", text, re.M | re.S)
    assert section, "the README has no section 'Python module ruxa'"
    return re.findall(r"^```python\n(.*?)^```", section.group(1), re.M | re.S)


def test_mass_scan_example_runs_and_plots(lhapdf_sets, tmp_path, monkeypatch):
    cells = readme_cells()
    assert len(cells) == 2
    monkeypatch.chdir(tmp_path)
    scope = {}
    shown = io.StringIO()
    with contextlib.redirect_stdout(shown):
        for cell in cells:
            exec(compile(cell, "README.md", "exec"), scope)
    r = scope["r"]
    assert list(r.process) == ["W+H", "W-H"] * 5
    assert "sigma_NLO[pb]" in shown.getvalue() and "scale+[%]" in shown.getvalue()
    with open(tmp_path / "wh-mass-scan.png", "rb") as png:
        assert png.read(8) == b"\x89PNG\r\n\x1a\n"
    # The envelope brackets the central value; the cross sections fall with the mass.
    assert (r.envelope["down"] <= r.sigma_nlo).all() and (r.sigma_nlo <= r.envelope["up"]).all()
    for p in ("W+H", "W-H"):
        assert (r.sigma_nlo[r.process == p][1:] < r.sigma_nlo[r.process == p][:-1]).all()

