"""scripts/run-example.sh in a checkout of its own (the build replaced by the
programs of this build and a cmake that does nothing): what it runs, and the
LHAPDF sets beside the checkout when LHAPDF_DATA_PATH is unset."""

import os
import shutil
import subprocess

import pytest


@pytest.fixture
def checkout(lhapdf_sets, source_dir, tmp_path):
    """tmp/checkout with the script, a setup.sh and cmake that do nothing, build/ holding this build's
    programs; tmp/shared/pdfdata as the data beside it."""
    root = tmp_path / "checkout"
    (root / "scripts").mkdir(parents=True)
    shutil.copy2(os.path.join(source_dir, "scripts", "run-example.sh"), root / "scripts")
    shutil.copytree(os.path.join(source_dir, "examples"), root / "examples")
    tools = tmp_path / "tools"
    tools.mkdir()
    for stub in (root / "scripts" / "setup.sh", tools / "cmake"):
        stub.write_text("#!/bin/sh\nexit 0\n")
        stub.chmod(0o755)
    (root / "build").mkdir()
    os.symlink(os.environ["RUXA_XS_EXE"], root / "build" / "ruxa-xs")
    os.symlink(os.environ["RUXA_EXE"], root / "build" / "ruxa")
    (tmp_path / "shared" / "pdfdata").mkdir(parents=True)
    os.symlink(lhapdf_sets, tmp_path / "shared" / "pdfdata" / "lhapdf")
    os.symlink(os.path.join(os.path.dirname(lhapdf_sets), "cteq6"), tmp_path / "shared" / "pdfdata" / "cteq6")
    return root, tools


FAST = ["--process", "ZH", "--order", "LO", "--precision", "1e-2", "--threads", "1"]

# LHAPDF_DATA_PATH (None: unset), whether the sets lie beside the checkout,
# the exit status and whether the script says it uses the sets beside it.
CASES = [
    (None, True, 0, True),
    ("SETS", True, 0, False),
    ("SETS", False, 0, False),
    (None, False, 3, False),
]


@pytest.mark.parametrize("data_path, beside, status, says", CASES,
                         ids=["unset", "set", "set-nothing-beside", "unset-nothing-beside"])
def test_sets_beside_the_checkout(checkout, lhapdf_sets, tmp_path, data_path, beside, status, says):
    root, tools = checkout
    if not beside:
        os.unlink(tmp_path / "shared" / "pdfdata" / "lhapdf")
    env = {k: v for k, v in os.environ.items() if k not in ("LHAPDF_DATA_PATH", "LHAPATH")}
    env["PATH"] = str(tools) + os.pathsep + env["PATH"]
    if data_path is not None:
        env["LHAPDF_DATA_PATH"] = lhapdf_sets
    p = subprocess.run([str(root / "scripts" / "run-example.sh"), *FAST], cwd=tmp_path, env=env,
                       capture_output=True, text=True, timeout=600, check=False)
    assert p.returncode == status, p.stderr
    message = "LHAPDF_DATA_PATH is not set; using the sets beside the checkout, %s" % (
        os.path.realpath(tmp_path / "shared" / "pdfdata" / "lhapdf"))
    assert (message in p.stderr) == says, p.stderr
    if status == 0:
        assert [line.split()[0] for line in p.stdout.splitlines()[-1:]] == ["ZH"]


def test_without_arguments_it_runs_the_envelope_table(checkout, tmp_path):
    root, tools = checkout
    env = {k: v for k, v in os.environ.items() if k not in ("LHAPDF_DATA_PATH", "LHAPATH")}
    env["PATH"] = str(tools) + os.pathsep + env["PATH"]
    p = subprocess.run([str(root / "scripts" / "run-example.sh")], cwd=tmp_path, env=env, capture_output=True,
                       text=True, timeout=600, check=False)
    assert p.returncode == 0, p.stderr
    rows = [line.split() for line in p.stdout.splitlines() if line.split()[:1] in (["W+H"], ["W-H"], ["ZH"])]
    assert [r[0] for r in rows] == ["W+H", "W-H", "ZH"] and all(len(r) == 10 for r in rows)
    assert "scale+[%]" in p.stdout


def test_card_runs_the_classic_program(checkout, tmp_path):
    root, tools = checkout
    env = dict(os.environ, PATH=str(tools) + os.pathsep + os.environ["PATH"], RUXA_THREADS="2")
    p = subprocess.run([str(root / "scripts" / "run-example.sh"), "--card", "checkout/examples/tevatron-hz.in"],
                       cwd=tmp_path, env=env, capture_output=True, text=True, timeout=900, check=False)
    assert p.returncode == 0, p.stderr
    assert p.stdout.startswith("  PP ---> HZ + X\n")
    assert p.stdout.count("SIG_NLO  =") == 3
    assert (root / "build" / "run-tevatron-hz" / "ruxa.out").read_text() == p.stdout
