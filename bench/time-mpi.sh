#!/usr/bin/env bash
# Speed-up of both programs on 1, 2, 4, 8 ranks of this machine (one thread
# per rank, each rank bound to a core), with every output checked against the
# one-rank output. Each count runs REPEAT times (default 3); the best wall time,
# the spread (slowest - best) and the speed-up of the best times are printed.
# - start-up: the classic program on a card of one point and 20 VEGAS points,
#   i.e. the cost of mpirun, MPI_Init and MPI_Finalize that every run pays;
# - classic: the long scan bench/long-scan.in (six masses, NCALL 60000, ITMX 5);
#   with --long also the same scan with NCALL 600000;
# - ruxa-xs: 16 masses, W+H, W-H and ZH at NNLO with 7 scale pairs (32 points).
# Usage: bench/time-mpi.sh [--long] [--no-xs] [--no-classic] [MPI build folder (default build-mpi)] [rank counts (default "1 2 4 8")]
# Environment: REPEAT (runs per count), MPIRUN_OPTIONS (default --bind-to core),
# e.g. MPIRUN_OPTIONS="--bind-to core --mca pml ob1" for the shortest start-up on one machine.
set -euo pipefail
long=0
xs=1
classic=1
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --long) long=1 ;;
    --no-xs) xs=0 ;;
    --no-classic) classic=0 ;;
    *) echo "time-mpi.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build-mpi}")"
counts="${2:-1 2 4 8}"
repeat="${REPEAT:-3}"
options="${MPIRUN_OPTIONS:---bind-to core}"
pdfdata="$root/../shared/pdfdata"
cmake --build "$build" --target ruxa ruxa-xs >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-time-mpi-XXXXXX")"
trap 'rm -rf "$work"' EXIT
first="$(echo $counts | cut -d' ' -f1)"
# shellcheck disable=SC2086
mpi() { local np="$1"; shift; mpirun --allow-run-as-root --oversubscribe $options -np "$np" "$@"; }
now() { date +%s.%N; }
echo "load: $(uptime | sed 's/.*load average/load average/'); mpirun $options; $repeat runs per count"

# measure [--no-speed-up] <label> <output file> <command...>: runs the command (with NP set)
# REPEAT times for every count, checks the output against the first count's, prints the figures.
measure() {
  local speed_up=1
  if [[ "$1" == --no-speed-up ]]; then speed_up=0; shift; fi
  local label="$1" output="$2"
  shift 2
  echo "$label"
  local base=""
  for n in $counts; do
    local best="" worst=""
    for _ in $(seq "$repeat"); do
      local start t
      start=$(now)
      NP=$n "$@"
      t=$(echo "$(now) - $start" | bc -l)
      if [[ -z "$best" ]] || (($(echo "$t < $best" | bc -l))); then best=$t; fi
      if [[ -z "$worst" ]] || (($(echo "$t > $worst" | bc -l))); then worst=$t; fi
    done
    [[ -z "$base" ]] && base=$best
    local same=identical
    cmp -s "$work/$output.$first" "$work/$output.$n" || same=DIFFERENT
    local s
    s=$(echo "$base / $best" | bc -l)
    printf "ranks %-3s %7.2f s  (spread %4.2f s)" "$n" "$best" "$(echo "$worst - $best" | bc -l)"
    [[ $speed_up -eq 1 ]] && printf "  speed-up %5.2f  (%4.2f N)" "$s" "$(echo "$s / $n" | bc -l)"
    printf "  output %s\n" "$same"
    [[ "$same" == identical ]] || exit 1
  done
}

# classic <card>: the classic program on NP ranks in a fresh folder; the report is kept.
classic() {
  local dir="$work/classic-$NP"
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$1" "$dir/ruxa.in"
  for t in "$pdfdata"/cteq6/*.tbl; do ln -s "$t" "$dir/"; done
  (cd "$dir" && RUXA_THREADS=1 mpi "$NP" "$build/ruxa" </dev/null >/dev/null 2>&1)
  cp "$dir/ruxa.out" "$work/$(basename "$1").$NP"
}

if [[ $classic -eq 1 ]]; then
  sed -e 's/^NMASS .*/NMASS     1/' -e 's/^NCALL .*/NCALL     20/' -e 's/^ITMX .*/ITMX      1/' \
    "$root/bench/long-scan.in" >"$work/start-up"
  measure --no-speed-up "start-up: one point, 20 VEGAS points" start-up classic "$work/start-up"
  measure "classic: bench/long-scan.in" long-scan.in classic "$root/bench/long-scan.in"
  if [[ $long -eq 1 ]]; then
    sed 's/^NCALL .*/NCALL     600000/' "$root/bench/long-scan.in" >"$work/long-scan-600000"
    measure "classic: bench/long-scan.in with NCALL 600000" long-scan-600000 classic "$work/long-scan-600000"
  fi
fi

if [[ $xs -eq 1 ]]; then
  export LHAPDF_DATA_PATH="$pdfdata/lhapdf"
  xs_scan() {
    mpi "$NP" "$build/ruxa-xs" --mh 110:185:16 --process W+H,W-H,ZH --order NNLO --scales 7 --threads 1 --quiet \
      --csv "$work/xs.$NP" >/dev/null
  }
  measure "ruxa-xs: --mh 110:185:16 --process W+H,W-H,ZH --order NNLO --scales 7 (32 points)" xs xs_scan
fi
