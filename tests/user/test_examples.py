"""Every run file in examples/ runs and gives what its comment promises; the
notebook script runs as a script. Fast settings through options, which
override the run file."""

import glob
import json
import os
import subprocess

import pytest

FAST = ["--precision", "1e-3"]

# Run file, its processes, masses, collider, the fields every row must have,
# the picture it draws.
RUN_FILES = [
    ("lhc-vh-table.toml", ["W+H", "W-H", "ZH"], [125.0], "pp", ["envelope", "pdf_uncertainty"], None),
    ("lhc-mass-scan-plot.toml", ["W+H", "W-H", "ZH"], [115.0, 120.0, 125.0, 130.0, 135.0, 140.0, 145.0], "pp",
     ["envelope"], "mass-scan.png"),
    ("tevatron-vh.toml", ["WH", "ZH"], [115.0, 120.0, 125.0, 130.0, 135.0], "ppbar", ["envelope"], None),
    ("lhc-vh-nnlo.toml", ["W+H", "W-H", "ZH"], [125.0], "pp", ["envelope", "sigma_nnlo"], None),
]


def test_every_run_file_is_tested(source_dir):
    found = sorted(os.path.basename(f) for f in glob.glob(os.path.join(source_dir, "examples", "*.toml")))
    assert found == sorted(case[0] for case in RUN_FILES)


@pytest.mark.parametrize("name, processes, masses, collider, fields, picture", RUN_FILES,
                         ids=[case[0] for case in RUN_FILES])
def test_run_file(ruxa_xs, source_dir, tmp_path, name, processes, masses, collider, fields, picture):
    run_file = os.path.join(source_dir, "examples", name)
    p = ruxa_xs(run_file, *FAST, "--json", "out.json", cwd=tmp_path)
    assert p.returncode == 0, p.stderr
    # The table is printed as without --json, one row per mass and process.
    rows = [line.split()[0] for line in p.stdout.splitlines() if line.split()[:1] and line.split()[0] in processes]
    assert rows == processes * len(masses)
    with open(tmp_path / "out.json", encoding="utf-8") as f:
        doc = json.load(f)
    assert doc["inputs"]["run_file"] == run_file
    results = doc["results"]
    assert [(r["process"], r["mh"]) for r in results] == [(p, m) for m in masses for p in processes]
    for r in results:
        assert r["collider"] == collider
        for field in fields:
            assert r.get(field) is not None, (r["process"], field)
        central = r["sigma_nnlo"] if r.get("sigma_nnlo") is not None else r["sigma_nlo"]
        assert r["envelope"]["down"] <= central <= r["envelope"]["up"]
    if picture is not None:
        with open(tmp_path / picture, "rb") as png:
            assert png.read(8) == b"\x89PNG\r\n\x1a\n"


def test_notebook_script(lhapdf_sets, source_dir, tmp_path):
    module = os.environ.get("RUXA_PYTHON_MODULE")
    if not module:
        pytest.skip("the Python module is not built (RUXA_PYTHON=OFF)")
    env = dict(os.environ, PYTHONPATH=module, LHAPDF_DATA_PATH=lhapdf_sets)
    p = subprocess.run([os.environ["RUXA_PYTHON_EXE"], os.path.join(source_dir, "examples", "vh-notebook.py")],
                       cwd=tmp_path, env=env, capture_output=True, text=True, timeout=900, check=False)
    assert p.returncode == 0, p.stderr
    # The table, the errors in pb per process, the NNLO/NLO ratios.
    assert "pdf+[%]" in p.stdout and "scale+[%]" in p.stdout
    for process in ("W+H", "W-H", "ZH"):
        assert ("%s: sigma_NLO = " % process) in p.stdout
        ratio = [line for line in p.stdout.splitlines() if line.startswith(process + ": sigma_NNLO / sigma_NLO = ")]
        # ZH at NNLO includes the loop-induced g g -> Z H (about 6 % of it at 13.6 TeV).
        top = 1.1 if process == "ZH" else 1.02
        assert len(ratio) == 1 and 1.0 < float(ratio[0].split("=")[1]) < top
    with open(tmp_path / "vh-mass-scan.png", "rb") as png:
        assert png.read(8) == b"\x89PNG\r\n\x1a\n"
