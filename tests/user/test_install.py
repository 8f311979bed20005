"""cmake --install into a fresh prefix: the installed ruxa-xs draws its
pictures with the installed plot.py, found from the program's own folder,
never with the copy of the source or build tree."""

import os
import shutil
import subprocess

import pytest

FAST = ["--process", "ZH", "--order", "LO", "--precision", "1e-2"]


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    where = tmp_path_factory.mktemp("install") / "prefix"
    subprocess.run([os.environ["RUXA_CMAKE"], "--install", os.environ["RUXA_BUILD_DIR"], "--prefix", str(where)],
                   check=True, capture_output=True)
    return where


def test_installed_files(prefix):
    for part in ("bin/ruxa", "bin/ruxa-xs", "share/ruxa/plot.py", "share/ruxa/ruxa-xs.schema.json",
                 "share/ruxa/examples/lhc-vh-table.toml", "share/ruxa/examples/lhc-hz-mass-scan.in",
                 "share/ruxa/examples/vh-notebook.py"):
        assert (prefix / part).is_file(), part


def test_installed_program_runs_the_installed_plot_script(ruxa_xs, prefix, tmp_path):
    record = tmp_path / "script-used"
    fake = tmp_path / "fake-python"
    fake.write_text("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n[ \"$2\" = --check ] && exit 0\n"
                    "printf '\\211PNG\\r\\n\\032\\n' > \"$3\"\n" % record)
    fake.chmod(0o755)
    p = ruxa_xs(*FAST, "--plot", "a.png", cwd=tmp_path, exe=str(prefix / "bin" / "ruxa-xs"),
                env={"RUXA_PLOT_PYTHON": str(fake)})
    assert p.returncode == 0, p.stderr
    assert record.read_text().splitlines() == [str(prefix / "share" / "ruxa" / "plot.py")] * 2


def test_installed_program_draws_with_matplotlib(ruxa_xs, prefix, tmp_path):
    p = ruxa_xs(*FAST, "--plot", "a.png", cwd=tmp_path, exe=str(prefix / "bin" / "ruxa-xs"))
    assert p.returncode == 0, p.stderr
    with open(tmp_path / "a.png", "rb") as png:
        assert png.read(8) == b"\x89PNG\r\n\x1a\n"


def test_without_the_installed_script_the_run_stops_before_it_computes(ruxa_xs, prefix, tmp_path):
    bare = tmp_path / "bare"
    (bare / "bin").mkdir(parents=True)
    shutil.copy2(prefix / "bin" / "ruxa-xs", bare / "bin" / "ruxa-xs")
    p = ruxa_xs(*FAST, "--plot", "a.png", "--json", "a.json", cwd=tmp_path, exe=str(bare / "bin" / "ruxa-xs"))
    assert p.returncode == 3
    assert "plot.py is not installed beside the program" in p.stderr
    assert str(bare / "share" / "ruxa" / "plot.py") in p.stderr
    assert not (tmp_path / "a.png").exists() and not (tmp_path / "a.json").exists()
