"""Shared fixtures: the parton-density data and the ruxa-xs program of the same build.

RUXA_PDFDATA names the data folder (its lhapdf/ holds the sets); a missing
folder skips the tests that need it, or fails them when RUXA_REQUIRE_PDFDATA
is set (under CI). RUXA_XS_EXE is the ruxa-xs program built with the module.
"""

import json
import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def lhapdf_sets():
    """The folder of LHAPDF sets, also set as LHAPDF_DATA_PATH for the module and the program."""
    data = os.environ.get("RUXA_PDFDATA", "")
    sets = os.path.join(data, "lhapdf")
    if not data or not os.path.isdir(os.path.join(sets, "CT14nlo")):
        why = "parton-density data not found: RUXA_PDFDATA=%r has no lhapdf/CT14nlo" % data
        if os.environ.get("RUXA_REQUIRE_PDFDATA"):
            pytest.fail(why)
        pytest.skip(why)
    os.environ["LHAPDF_DATA_PATH"] = sets
    return sets


class Program:
    """ruxa-xs run with arguments; returns (status, stdout, stderr)."""

    def __init__(self, exe):
        self.exe = exe

    def __call__(self, *args):
        p = subprocess.run([self.exe, *args], capture_output=True, text=True, timeout=600, check=False)
        return p.returncode, p.stdout, p.stderr

    def json(self, *args):
        status, out, err = self("--json", "-", "--quiet", *args)
        assert status == 0, err
        return json.loads(out)


@pytest.fixture(scope="session")
def ruxa_xs(lhapdf_sets):
    exe = os.environ.get("RUXA_XS_EXE", "")
    if not os.access(exe, os.X_OK):
        pytest.fail("RUXA_XS_EXE=%r is not the ruxa-xs program" % exe)
    return Program(exe)
