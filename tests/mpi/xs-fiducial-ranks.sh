#!/usr/bin/env bash
# ruxa-xs --fiducial as one process (no mpirun) and under mpirun with each
# rank count given, every rank evaluating its share of each wave of the
# event Monte Carlo: the JSON (but for the run's wall time), the fiducial
# CSV and the table must be the same bytes. A LO run with a histogram of
# every scale pair over three iterations, NLO W H rows (two channels
# each) at two masses that stop short of their precision, and the weighted
# events of one W H row (--events, written by rank 0 after the integration:
# the same HepMC3 file), skipped in a build without HepMC3.
# Usage: xs-fiducial-ranks.sh <mpiexec> <ruxa-xs> <pdfdata> <rank counts...>
set -euo pipefail
MPIEXEC="$1"; XS="$2"; PDFDATA="$3"; shift 3
source "$(dirname "$0")/common.sh"
need_data
work="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-mpi-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export LHAPDF_DATA_PATH="$PDFDATA/lhapdf"
runs=("--process ZH --order LO --fiducial zllh --scales 7 --calls 3000 --iterations 3 --precision 1e-2"
      "--process WH --order NLO --fiducial wlnh --mh 120:125:5 --calls 2000 --iterations 2 --precision 5e-2"
      "--process WH --order NLO --fiducial wlnh --calls 2000 --iterations 2 --precision 5e-2 --events ev.hepmc --events-count 2000")
untimed() { sed -E 's/, [0-9.]+ s$/, (time) s/; s/"wall_time": [0-9.e+-]+/"wall_time": 0/' "$1"; }
# In a folder of its own per run, with the same file names: the JSON
# records them.
each() {
  local dir="$1"
  shift
  mkdir -p "$dir"
  (cd "$dir" && "$@" --threads 2 --quiet --json out.json --fiducial-csv out.csv >out.txt)
}
i=0
for args in "${runs[@]}"; do
  i=$((i + 1))
  # shellcheck disable=SC2086
  if ! each "$work/$i/one" "$XS" $args 2>"$work/$i.err"; then
    if grep -q "built without HepMC3" "$work/$i.err"; then
      echo "run $i: skipped, this ruxa-xs has no HepMC3"
      continue
    fi
    cat "$work/$i.err" >&2
    fail "run $i does not run as one process"
  fi
  grep -q '"sigma_lo"' "$work/$i/one/out.json" || fail "run $i: no fiducial numbers in the JSON"
  for np in "$@"; do
    # shellcheck disable=SC2086
    each "$work/$i/np$np" mpi "$np" "$XS" $args || fail "run $i: $np ranks: status $?"
    for f in out.json out.txt; do
      cmp <(untimed "$work/$i/one/$f") <(untimed "$work/$i/np$np/$f") || fail "run $i: $np ranks: $f differs"
    done
    cmp "$work/$i/one/out.csv" "$work/$i/np$np/out.csv" || fail "run $i: $np ranks: the fiducial CSV differs"
    if [[ -f "$work/$i/one/ev.hepmc" ]]; then
      cmp "$work/$i/one/ev.hepmc" "$work/$i/np$np/ev.hepmc" || fail "run $i: $np ranks: the events differ"
    fi
  done
  echo "run $i: the same fiducial numbers as one process for ranks $*"
done
