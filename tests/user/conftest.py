"""Fixtures: the LHAPDF sets of RUXA_PDFDATA and the ruxa-xs program of the build.

A missing data folder skips the tests that need it, or fails them when
RUXA_REQUIRE_PDFDATA is set (under CI).
"""

import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def lhapdf_sets():
    data = os.environ.get("RUXA_PDFDATA", "")
    sets = os.path.join(data, "lhapdf")
    if not data or not os.path.isdir(os.path.join(sets, "CT14nlo")):
        why = "parton-density data not found: RUXA_PDFDATA=%r has no lhapdf/CT14nlo" % data
        if os.environ.get("RUXA_REQUIRE_PDFDATA"):
            pytest.fail(why)
        pytest.skip(why)
    return sets


@pytest.fixture(scope="session")
def source_dir():
    return os.environ["RUXA_SOURCE_DIR"]


class Program:
    """A program run with arguments in a folder; returns the completed process."""

    def __init__(self, exe, sets):
        self.exe = exe
        self.env = dict(os.environ, LHAPDF_DATA_PATH=sets)
        self.env.pop("RUXA_PLOT_PYTHON", None)

    def __call__(self, *args, cwd=None, env=None, exe=None):
        return subprocess.run([exe or self.exe, *args], capture_output=True, text=True, timeout=900, check=False,
                              cwd=cwd, env={**self.env, **(env or {})})


@pytest.fixture(scope="session")
def ruxa_xs(lhapdf_sets):
    exe = os.environ.get("RUXA_XS_EXE", "")
    if not os.access(exe, os.X_OK):
        pytest.fail("RUXA_XS_EXE=%r is not the ruxa-xs program" % exe)
    return Program(exe, lhapdf_sets)
