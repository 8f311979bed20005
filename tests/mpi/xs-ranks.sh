#!/usr/bin/env bash
# ruxa-xs on a small scan as one process (no mpirun) and under mpirun with
# each rank count given: the CSV and the table must be the same bytes, and
# the JSON the same but for the run's wall time. Then a rank of three made
# to fail: the job's status, the rank named by rank 0, no output file written.
# Usage: xs-ranks.sh <mpiexec> <ruxa-xs> <pdfdata> <rank counts...>
set -euo pipefail
MPIEXEC="$1"; XS="$2"; PDFDATA="$3"; shift 3
source "$(dirname "$0")/common.sh"
need_data
work="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-mpi-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export LHAPDF_DATA_PATH="$PDFDATA/lhapdf"
# AsDown, AsUp: CT14nlo's central member with alpha_s scaled by 0.99 and
# 1.01, a pair for --alphas-uncertainty.
sets="$work/sets"
python3 - "$PDFDATA" "$sets" <<'PY'
import os, sys
pdfdata, folder = sys.argv[1:3]
ct14 = os.path.join(pdfdata, "lhapdf", "CT14nlo")
info = open(os.path.join(ct14, "CT14nlo.info"), encoding="utf-8").read().splitlines()
for name, factor in (("AsDown", 0.99), ("AsUp", 1.01)):
    out = []
    for line in info:
        if line.startswith(("AlphaS_Vals:", "AlphaS_MZ:")):
            body = line.split(":", 1)[1]
            for ch in "[],":
                body = body.replace(ch, " ")
            values = ["%f" % (float(v) * factor) for v in body.split()]
            line = ("AlphaS_Vals: [" + ", ".join(values) + "]") if line.startswith("AlphaS_Vals:") else ("AlphaS_MZ: " + values[0])
        if line.startswith("NumMembers:"):
            line = "NumMembers: 1"
        out.append(line)
    os.makedirs(os.path.join(folder, name))
    with open(os.path.join(folder, name, name + ".info"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    os.symlink(os.path.join(ct14, "CT14nlo_0000.dat"), os.path.join(folder, name, name + "_0000.dat"))
PY
# Five masses of two groups each (W+H, W-H together; ZH apart); one VEGAS
# point set with seven scale pairs; the extras, whose tasks differ in cost
# tenfold (the 57 members of CT14nlo against one alpha_s set or a
# distribution), as tasks shared like the points; at NNLO with nine pairs
# and g g -> Z H points of unequal cost (MH 110 GeV takes twice as long as
# 800 GeV) and the alpha_s sets, g g -> Z H included.
scans=("--mh 115:145:5 --process W+H,W-H,ZH --precision 1e-3"
       "--mh 120:130:2 --process ZH,W+H --integrator vegas --calls 4000 --iterations 3 --scales 7"
       "--pdf-path $sets --mh 120,125 --process W+H,ZH --precision 1e-3 --pdf-uncertainty --alphas-uncertainty AsDown,AsUp --distribution mvh --bins 250:650:4"
       "--pdf-path $sets --mh 110,125,800 --process ZH,W+H --order NNLO --scales 9 --precision 1e-2 --alphas-uncertainty AsDown,AsUp")
# The run's duration is the one figure that differs between runs.
untimed() { sed -E 's/, [0-9.]+ s$/, (time) s/; s/"wall_time": [0-9.e+-]+/"wall_time": 0/' "$1"; }
i=0
for scan in "${scans[@]}"; do
  i=$((i + 1))
  mkdir -p "$work/$i"
  # shellcheck disable=SC2086
  "$XS" $scan --threads 2 --quiet --csv "$work/$i/one.csv" --json "$work/$i/one.json" >"$work/$i/one.txt" ||
    fail "scan $i does not run as one process"
  for np in "$@"; do
    mpi "$np" "$XS" $scan --threads 2 --quiet --csv "$work/$i/np$np.csv" --json "$work/$i/np$np.json" \
      >"$work/$i/np$np.txt" || fail "scan $i: $np ranks: status $?"
    cmp "$work/$i/one.csv" "$work/$i/np$np.csv" || fail "scan $i: $np ranks: the CSV differs"
    cmp <(untimed "$work/$i/one.json") <(untimed "$work/$i/np$np.json") || fail "scan $i: $np ranks: the JSON differs"
    cmp <(untimed "$work/$i/one.txt") <(untimed "$work/$i/np$np.txt") || fail "scan $i: $np ranks: the table differs"
  done
  echo "scan $i: the same output as one process for ranks $*"
done

# fault; status; first line on standard error
cases=(
  "1:error;4;ruxa-xs: error: MPI rank 1 of 3: test fault: the point fails on MPI rank 1"
  "0:error;4;ruxa-xs: error: test fault: the point fails on MPI rank 0"
  "2:setup;3;ruxa-xs: error: MPI rank 2 of 3: test fault: the parton densities cannot be read on MPI rank 2"
  "2:signal;137;"
)
for c in "${cases[@]}"; do
  IFS=';' read -r fault want_status want_message <<<"$c"
  dir="$work/fault-$fault"
  mkdir -p "$dir"
  status=0
  RUXA_MPI_TEST_FAULT="$fault" timeout 120 "$MPIEXEC" --allow-run-as-root --oversubscribe --bind-to none -np 3 \
    "$XS" --mh 120:130:3 --process ZH --precision 1e-3 --threads 1 --quiet --csv "$dir/out.csv" \
    >"$dir/stdout" 2>"$dir/stderr" || status=$?
  [[ "$status" == "$want_status" ]] || fail "$fault: status $status, expected $want_status; $(head -3 "$dir/stderr")"
  if [[ -n "$want_message" ]]; then
    [[ "$(head -1 "$dir/stderr")" == "$want_message" ]] || fail "$fault: message '$(head -1 "$dir/stderr")'"
  else
    grep -q "rank 2 .*signal 9" "$dir/stderr" || fail "$fault: the killed rank is not named: $(cat "$dir/stderr")"
  fi
  [[ -z "$(ls -A "$dir" | grep -v '^std')" ]] || fail "$fault: an output was written: $(ls -A "$dir")"
  echo "$fault: status $status as expected"
done
