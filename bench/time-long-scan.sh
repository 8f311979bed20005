#!/usr/bin/env bash
# Times the long classic scan bench/long-scan.in (p p -> H W at 13.6 TeV, six
# masses, NCALL 60000, ITMX 5) with the Release build at several thread
# counts, checks that every report is byte-identical to the one-thread report,
# and prints the wall times and speed-ups.
# Usage: bench/time-long-scan.sh [build folder (default build)] [thread counts (default "1 2 4 8 all")]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
counts="${2:-1 2 4 8 all}"
tables="$root/../shared/pdfdata/cteq6"
cmake --build "$build" --target ruxa >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-long-scan-XXXXXX")"
trap 'rm -rf "$work"' EXIT
base=""
for n in $counts; do
  dir="$work/threads-$n"
  mkdir -p "$dir"
  cp "$root/bench/long-scan.in" "$dir/ruxa.in"
  for t in "$tables"/*.tbl; do ln -s "$t" "$dir/"; done
  start=$(date +%s.%N)
  if [[ "$n" == all ]]; then (cd "$dir" && env -u RUXA_THREADS "$build/ruxa"); else (cd "$dir" && RUXA_THREADS=$n "$build/ruxa"); fi
  end=$(date +%s.%N)
  t=$(echo "$end - $start" | bc -l)
  [[ -z "$base" ]] && base=$t
  same="identical"
  cmp -s "$work/threads-$(echo $counts | cut -d' ' -f1)/ruxa.out" "$dir/ruxa.out" || same="DIFFERENT"
  printf "threads %-4s %7.2f s  speed-up %5.2f  report %s\n" "$n" "$t" "$(echo "$base / $t" | bc -l)" "$same"
  [[ "$same" == identical ]] || exit 1
done
