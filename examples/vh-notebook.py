# Higgs-strahlung at the LHC from Python, cell by cell as in a notebook
# (the "# %%" lines divide the cells; Jupyter, VS Code and Spyder read them).
# Run as a script with Debian's interpreter and the module of the build tree:
#   PYTHONPATH=build/python /usr/bin/python3 examples/vh-notebook.py
# It prints the VH table with its scale envelope and PDF error, draws the
# W+H, W-H and ZH mass scan with its scale bands (vh-mass-scan.png) and prints
# the NNLO/NLO ratios, all at 13.6 TeV. LHAPDF_DATA_PATH names the sets.

# %%
import pathlib

import matplotlib

matplotlib.use("Agg")  # no window: the picture goes to a file
import matplotlib.pyplot as plt
import numpy as np

import ruxa

examples = pathlib.Path(__file__).resolve().parent if "__file__" in globals() else pathlib.Path("examples")

# %% The table of examples/lhc-vh-table.toml: NLO, CT14nlo, 7 scale pairs, PDF error.
table = ruxa.cross_section(run_file=examples / "lhc-vh-table.toml")
print(table)
for process, nlo, up, down, pdf_up, pdf_down in zip(table.process, table.sigma_nlo, table.envelope["up"],
                                                    table.envelope["down"],
                                                    table.pdf_uncertainty["nlo"]["plus"],
                                                    table.pdf_uncertainty["nlo"]["minus"]):
    print(f"{process}: sigma_NLO = {nlo:.4f} pb, scale +{up - nlo:.4f} -{nlo - down:.4f} pb, "
          f"PDF +{pdf_up:.4f} -{pdf_down:.4f} pb")

# %% A mass scan with the 7-point scale band of each process.
scan = ruxa.cross_section(process=["W+H", "W-H", "ZH"], sqrts=13600, mh=np.linspace(115, 145, 7), scales=7)
fig, ax = plt.subplots(figsize=(6, 4))
for process, color in (("W+H", "C0"), ("W-H", "C1"), ("ZH", "C3")):
    row = scan.process == process
    ax.fill_between(scan.mh[row], scan.envelope["down"][row], scan.envelope["up"][row], color=color, alpha=0.3)
    ax.plot(scan.mh[row], scan.sigma_nlo[row], color=color, marker="o", label=f"{process} NLO")
ax.set_xlabel(r"$M_H$ [GeV]")
ax.set_ylabel(r"$\sigma$ [pb]")
ax.set_title(f"pp → VH + X at √s = {scan.inputs['sqrts'] / 1000:g} TeV, {scan.pdf['name']}")
ax.legend()
fig.savefig("vh-mass-scan.png", dpi=120)

# %% NNLO against NLO with an NNLO set (examples/lhc-vh-nnlo.toml, one scale pair).
nnlo = ruxa.cross_section(run_file=examples / "lhc-vh-nnlo.toml", scales=1)
for process, nlo, nn in zip(nnlo.process, nnlo.sigma_nlo, nnlo.sigma_nnlo):
    print(f"{process}: sigma_NNLO / sigma_NLO = {nn / nlo:.4f}")
