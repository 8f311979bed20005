#!/usr/bin/env bash
# The classic program on a golden card as one process (no mpirun) and under
# mpirun with each rank count given: report, standard output, standard error
# and exit status must be the same bytes, and those of the stored golden case.
# Usage: classic-ranks.sh <mpiexec> <ruxa> <pdfdata> <case folder> <rank counts...>
set -euo pipefail
MPIEXEC="$1"; RUXA="$2"; PDFDATA="$3"; CASE="$4"; shift 4
source "$(dirname "$0")/common.sh"
need_data
work="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-mpi-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export LHAPDF_DATA_PATH="$PDFDATA/lhapdf"
unset PDFPATH LHAPATH
run() {  # run <name> <launcher...>
  local name="$1"
  shift
  new_run "$work/$name" "$CASE/ruxa.in"
  local status=0
  (cd "$work/$name" && "$@" "$RUXA" </dev/null >stdout 2>stderr) || status=$?
  echo "$status" >"$work/$name/status"
}
run one env
for np in "$@"; do
  # Two threads per rank: ranks and threads together.
  run "np$np" env RUXA_THREADS=2 "$MPIEXEC" --allow-run-as-root --oversubscribe --bind-to none -np "$np"
done
for f in ruxa.out stdout stderr status; do
  if [[ -e "$CASE/expected/$f" ]]; then
    cmp "$CASE/expected/$f" "$work/one/$f" || fail "one process: $f differs from the golden $f"
  fi
  for np in "$@"; do
    if [[ -e "$work/one/$f" ]]; then
      cmp "$work/one/$f" "$work/np$np/$f" || fail "$np ranks: $f differs from the one-process $f"
    else
      [[ ! -e "$work/np$np/$f" ]] || fail "$np ranks wrote $f, one process did not"
    fi
  done
done
echo "$(basename "$CASE"): the same bytes as one process for ranks $*"
