"""The install rule: the installed package imports and runs in a fresh interpreter, away from the build tree."""

import os
import subprocess
import sys


def test_installed_package_imports_and_computes(lhapdf_sets, tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run([os.environ["RUXA_CMAKE"], "--install", os.environ["RUXA_BUILD_DIR"], "--component", "python",
                    "--prefix", str(prefix)], check=True, capture_output=True)
    site = prefix / os.environ["RUXA_PYTHON_INSTALL_DIR"]
    env = dict(os.environ, PYTHONPATH=str(site))
    script = ("import ruxa; r = ruxa.cross_section(process='ZH', order='LO', precision=1e-3, threads=1); "
              "print(ruxa.__file__); print(r.sigma_lo[0])")
    p = subprocess.run([sys.executable, "-c", script], env=env, cwd=tmp_path, capture_output=True, text=True,
                       check=False)
    assert p.returncode == 0, p.stderr
    where, sigma = p.stdout.split()
    assert where == str(site / "ruxa" / "__init__.py")
    assert 0.5 < float(sigma) < 1.0
