#!/usr/bin/env bash
# A rank of a three-rank classic run made to fail (RUXA_MPI_TEST_FAULT):
# the job ends with the status of the failure, rank 0 names the rank, the
# report keeps exactly the blocks finished before (the first blocks of the
# full report), and no unfinished report is left.
# Usage: classic-faults.sh <mpiexec> <ruxa> <pdfdata> <card>
set -euo pipefail
MPIEXEC="$1"; RUXA="$2"; PDFDATA="$3"; CARD="$4"
source "$(dirname "$0")/common.sh"
need_data
work="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-mpi-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export RUXA_THREADS=1

new_run "$work/full" "$CARD"
(cd "$work/full" && "$RUXA" </dev/null >/dev/null 2>&1) || fail "the card does not run as one process"

# fault; status; first line of the message on standard error | report [; threads per rank]
#   report: none (no report, an existing one untouched), some (a prefix with
#   at least one block), kept (whatever stands there, but no temporary file);
#   with two threads rank 0 places and evaluates on its other thread, and its
#   failures come from there; with four, a worker's points fail on any of its
#   threads, its main thread included, in the middle of the iteration's team
cases=(
  "1:error;5;MPI rank 1 of 3: test fault: the integrand fails on MPI rank 1;none"
  "2:error:40;5;MPI rank 2 of 3: test fault: the integrand fails on MPI rank 2;some"
  "0:error;5;test fault: the integrand fails on MPI rank 0;none"
  "1:setup;3;MPI rank 1 of 3: ruxa.in: test fault: the card cannot be read on MPI rank 1;none"
  "0:setup;3;ruxa.in: test fault: the card cannot be read on MPI rank 0;none"
  "2:signal;137;;kept"
  "1:signal:40;137;;kept"
  "1:nonsense;2;RUXA_MPI_TEST_FAULT='1:nonsense' is not <rank>:error|signal|setup[:<iterations>];none"
  "0:error;5;test fault: the integrand fails on MPI rank 0;none;2"
  "0:error:40;5;test fault: the integrand fails on MPI rank 0;some;2"
  "2:error:40;5;MPI rank 2 of 3: test fault: the integrand fails on MPI rank 2;some;2"
  "1:error:40;5;MPI rank 1 of 3: test fault: the integrand fails on MPI rank 1;some;4"
  "1:error;5;MPI rank 1 of 3: test fault: the integrand fails on MPI rank 1;none;4"
)
for c in "${cases[@]}"; do
  IFS=';' read -r fault want_status want_message want_report threads <<<"$c"
  threads="${threads:-1}"
  dir="$work/$fault.t$threads"
  new_run "$dir" "$CARD"
  echo "an earlier report" >"$dir/ruxa.out"
  status=0
  (cd "$dir" && RUXA_THREADS="$threads" RUXA_MPI_TEST_FAULT="$fault" timeout 120 "$MPIEXEC" --allow-run-as-root --oversubscribe \
     --bind-to none -np 3 "$RUXA" </dev/null >stdout 2>stderr) || status=$?
  [[ "$status" == "$want_status" ]] || fail "$fault: status $status, expected $want_status; $(head -3 "$dir/stderr")"
  if [[ -n "$want_message" ]]; then
    [[ "$(head -1 "$dir/stderr")" == "$want_message" ]] || fail "$fault: message '$(head -1 "$dir/stderr")'"
  else
    grep -q "rank [0-9] .*signal 9" "$dir/stderr" || fail "$fault: the killed rank is not named: $(cat "$dir/stderr")"
  fi
  # After a killed rank, mpirun ends rank 0 with SIGTERM (its handler removes
  # an unfinished report) but escalates to SIGKILL after a short grace time;
  # on a loaded machine that can come first, so the check is for the others.
  if [[ "$want_report" != kept ]]; then
    leftover="$(ls "$dir" | grep '^ruxa\.out\.' || true)"
    [[ -z "$leftover" ]] || fail "$fault: an unfinished report is left: $leftover"
  fi
  case "$want_report" in
    none) [[ "$(cat "$dir/ruxa.out")" == "an earlier report" ]] || fail "$fault: the earlier report was touched" ;;
    some)
      grep -q MH_SM "$dir/ruxa.out" || fail "$fault: no finished block kept"
      size=$(stat -c %s "$dir/ruxa.out")
      cmp -s -n "$size" "$dir/ruxa.out" "$work/full/ruxa.out" || fail "$fault: the kept blocks differ from the full report"
      # Whole blocks only: the kept report ends with a block's empty line.
      [[ "$(tail -c 2 "$dir/ruxa.out" | od -An -c | tr -d ' ')" == '\n\n' ]] || fail "$fault: a block is cut"
      cmp -s "$dir/ruxa.out" "$work/full/ruxa.out" && fail "$fault: the run was not cut short"
      ;;
    kept)
      if [[ "$(cat "$dir/ruxa.out")" != "an earlier report" ]]; then
        size=$(stat -c %s "$dir/ruxa.out")
        cmp -s -n "$size" "$dir/ruxa.out" "$work/full/ruxa.out" || fail "$fault: the kept report differs from the full one"
      fi
      ;;
  esac
  echo "$fault ($threads threads): status $status as expected"
done
