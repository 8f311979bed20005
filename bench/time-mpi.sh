#!/usr/bin/env bash
# Speed-up of both programs on 1, 2, 4, 8 ranks of this machine (one thread
# per rank), with every output checked against the one-rank output:
# - the long classic scan bench/long-scan.in (six masses, NCALL 60000, ITMX 5);
# - a long ruxa-xs scan (16 masses, W+H, W-H and ZH at NLO, adaptive 1e-4).
# Usage: bench/time-mpi.sh [MPI build folder (default build-mpi)] [rank counts (default "1 2 4 8")]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build-mpi}")"
counts="${2:-1 2 4 8}"
pdfdata="$root/../shared/pdfdata"
cmake --build "$build" --target ruxa ruxa-xs >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-time-mpi-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mpi() { local np="$1"; shift; mpirun --allow-run-as-root --oversubscribe --bind-to none -np "$np" "$@"; }
now() { date +%s.%N; }

echo "classic: bench/long-scan.in"
base=""
for n in $counts; do
  dir="$work/classic-$n"
  mkdir -p "$dir"
  cp "$root/bench/long-scan.in" "$dir/ruxa.in"
  for t in "$pdfdata"/cteq6/*.tbl; do ln -s "$t" "$dir/"; done
  start=$(now)
  (cd "$dir" && RUXA_THREADS=1 mpi "$n" "$build/ruxa" </dev/null >/dev/null 2>&1)
  t=$(echo "$(now) - $start" | bc -l)
  [[ -z "$base" ]] && base=$t
  same=identical
  cmp -s "$work/classic-$(echo $counts | cut -d' ' -f1)/ruxa.out" "$dir/ruxa.out" || same=DIFFERENT
  s=$(echo "$base / $t" | bc -l)
  printf "ranks %-3s %7.2f s  speed-up %5.2f  (%4.2f N)  report %s\n" "$n" "$t" "$s" "$(echo "$s / $n" | bc -l)" "$same"
  [[ "$same" == identical ]] || exit 1
done

echo "ruxa-xs: --mh 110:185:16 --process W+H,W-H,ZH (32 points)"
export LHAPDF_DATA_PATH="$pdfdata/lhapdf"
base=""
for n in $counts; do
  start=$(now)
  mpi "$n" "$build/ruxa-xs" --mh 110:185:16 --process W+H,W-H,ZH --threads 1 --quiet --csv "$work/xs-$n.csv" >/dev/null
  t=$(echo "$(now) - $start" | bc -l)
  [[ -z "$base" ]] && base=$t
  same=identical
  cmp -s "$work/xs-$(echo $counts | cut -d' ' -f1).csv" "$work/xs-$n.csv" || same=DIFFERENT
  s=$(echo "$base / $t" | bc -l)
  printf "ranks %-3s %7.2f s  speed-up %5.2f  (%4.2f N)  output %s\n" "$n" "$t" "$s" "$(echo "$s / $n" | bc -l)" "$same"
  [[ "$same" == identical ]] || exit 1
done
