#!/usr/bin/env python3
"""ruxa-xs golden JSON: run one case of cases.txt and compare, or store, its JSON.

  golden_xs.py check  <ruxa-xs> <pdfdata> <case> [--threads N]
  golden_xs.py store  <ruxa-xs> <pdfdata> <case>      (called by scripts/regenerate-golden-xs.sh)

The comparison is number for number: the program prints round-trip doubles, so
equal values are equal bits. Left out are only the fields that name the run:
the wall time, the thread count, the program's version and git revision; the
density-data folder in file names is written as @PDFDATA@ so that the files do
not depend on where the checkout is. Exit status 0 equal, 1 different, 2 no data.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Fields that name the run, not its numbers.
RUN_FIELDS = {("wall_time",), ("inputs", "threads"), ("program",), ("integrator", "threads")}


def cases():
    table = {}
    with open(os.path.join(HERE, "cases.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, _, args = line.partition(" ")
            table[name] = args.split()
    return table


def write_alphas_sets(pdfdata, folder):
    """AsDown and AsUp: CT14nlo's central member with its alpha_s values scaled by 0.99 and 1.01."""
    ct14 = os.path.join(pdfdata, "lhapdf", "CT14nlo")
    with open(os.path.join(ct14, "CT14nlo.info"), encoding="utf-8") as f:
        info = f.read().splitlines()
    for name, factor in (("AsDown", 0.99), ("AsUp", 1.01)):
        out = []
        for line in info:
            if line.startswith("AlphaS_Vals:") or line.startswith("AlphaS_MZ:"):
                is_list = line.startswith("AlphaS_Vals:")
                body = line.split(":", 1)[1]
                for ch in "[],":
                    body = body.replace(ch, " ")
                values = ["%f" % (float(v) * factor) for v in body.split()]
                line = ("AlphaS_Vals: [" + ", ".join(values) + "]") if is_list else ("AlphaS_MZ: " + values[0])
            if line.startswith("NumMembers:"):
                line = "NumMembers: 1"
            out.append(line)
        os.makedirs(os.path.join(folder, name))
        with open(os.path.join(folder, name, name + ".info"), "w", encoding="utf-8") as f:
            f.write("\n".join(out) + "\n")
        os.symlink(os.path.join(ct14, "CT14nlo_0000.dat"), os.path.join(folder, name, name + "_0000.dat"))


def strip_run_fields(doc, path=()):
    if isinstance(doc, dict):
        return {k: strip_run_fields(v, path + (k,)) for k, v in doc.items() if path + (k,) not in RUN_FIELDS}
    if isinstance(doc, list):
        return [strip_run_fields(v, path) for v in doc]
    return doc


def replace_text(doc, old, new):
    if isinstance(doc, dict):
        return {k: replace_text(v, old, new) for k, v in doc.items()}
    if isinstance(doc, list):
        return [replace_text(v, old, new) for v in doc]
    if isinstance(doc, str):
        return doc.replace(old, new)
    return doc


def run_case(exe, pdfdata, name, threads=None):
    args = cases()[name]
    with tempfile.TemporaryDirectory(prefix="ruxa-golden-xs-") as work:
        sets = os.path.join(work, "sets")
        if any("@SETS@" in a for a in args):
            write_alphas_sets(pdfdata, sets)
        args = [a.replace("@PDFDATA@", pdfdata).replace("@SETS@", sets) for a in args]
        if threads is not None:
            args += ["--threads", str(threads)]
        env = {k: v for k, v in os.environ.items() if k not in ("LHAPATH", "RUXA_THREADS", "RUXA_SEED")}
        env["LHAPDF_DATA_PATH"] = os.path.join(pdfdata, "lhapdf")
        run = subprocess.run([exe] + args + ["--quiet", "--json", "out.json"], cwd=work, env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if run.returncode != 0:
            sys.stderr.write(run.stderr)
            raise SystemExit(f"golden-xs {name}: ruxa-xs exited with status {run.returncode}")
        with open(os.path.join(work, "out.json"), encoding="utf-8") as f:
            doc = json.load(f)
        doc = replace_text(doc, sets, "@SETS@")
    return replace_text(strip_run_fields(doc), pdfdata, "@PDFDATA@")


def differences(want, got, path="", out=None):
    out = [] if out is None else out
    if isinstance(want, dict) and isinstance(got, dict):
        for k in sorted(set(want) | set(got)):
            if k not in got:
                out.append(f"{path}/{k}: missing")
            elif k not in want:
                out.append(f"{path}/{k}: not in the stored file")
            else:
                differences(want[k], got[k], f"{path}/{k}", out)
    elif isinstance(want, list) and isinstance(got, list):
        if len(want) != len(got):
            out.append(f"{path}: {len(got)} entries, stored {len(want)}")
        for i, (a, b) in enumerate(zip(want, got)):
            differences(a, b, f"{path}[{i}]", out)
    elif isinstance(want, float) and isinstance(got, float) and math.isnan(want) and math.isnan(got):
        pass
    elif type(want) is not type(got) or want != got:
        out.append(f"{path}: {got!r}, stored {want!r}")
    return out


def main(argv):
    if len(argv) < 5 or argv[1] not in ("check", "store"):
        raise SystemExit(__doc__)
    mode, exe, pdfdata, name = argv[1], os.path.abspath(argv[2]), os.path.abspath(argv[3]), argv[4]
    threads = int(argv[6]) if len(argv) > 6 and argv[5] == "--threads" else None
    if not os.path.isdir(os.path.join(pdfdata, "lhapdf")):
        print(f"golden-xs: density data folder {pdfdata}/lhapdf is missing", file=sys.stderr)
        return 2
    stored = os.path.join(HERE, "expected", name + ".json")
    got = run_case(exe, pdfdata, name, threads)
    if mode == "store":
        os.makedirs(os.path.dirname(stored), exist_ok=True)
        with open(stored, "w", encoding="utf-8") as f:
            json.dump(got, f, indent=1, sort_keys=True)
            f.write("\n")
        return 0
    with open(stored, encoding="utf-8") as f:
        want = json.load(f)
    diff = differences(want, got)
    if diff:
        print(f"golden-xs {name}: {len(diff)} values differ from the stored JSON:")
        for d in diff[:40]:
            print("  " + d)
        return 1
    print(f"golden-xs {name}: every number identical")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
