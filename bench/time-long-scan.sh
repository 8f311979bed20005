#!/usr/bin/env bash
# Times the long classic scan bench/long-scan.in (p p -> H W at 13.6 TeV, six
# masses, NCALL 60000, ITMX 5) with the Release build at several thread
# counts, checks that every report is byte-identical to the report of the
# first count, and prints the best wall time of the repeats, their spread
# (best to worst) and the speed-up of the best times against the first count.
# Usage: bench/time-long-scan.sh [build folder (default build)] [thread counts (default "1 2 4 8 all")]
#                                [repeats (default 1)]
# On a shared machine, pin it and take the lock: flock /work/bench.lock taskset -c 0-7 bench/time-long-scan.sh ...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
counts="${2:-1 2 4 8 all}"
repeats="${3:-1}"
tables="$root/../shared/pdfdata/cteq6"
cmake --build "$build" --target ruxa >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-long-scan-XXXXXX")"
trap 'rm -rf "$work"' EXIT
base=""
reference=""
for n in $counts; do
  dir="$work/threads-$n"
  mkdir -p "$dir"
  cp "$root/bench/long-scan.in" "$dir/ruxa.in"
  for t in "$tables"/*.tbl; do ln -sf "$t" "$dir/"; done
  best=""
  worst=""
  for ((r = 0; r < repeats; ++r)); do
    start=$(date +%s.%N)
    if [[ "$n" == all ]]; then (cd "$dir" && env -u RUXA_THREADS "$build/ruxa"); else (cd "$dir" && RUXA_THREADS=$n "$build/ruxa"); fi
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [[ -z "$best" ]] || (($(echo "$t < $best" | bc -l))); then best=$t; fi
    if [[ -z "$worst" ]] || (($(echo "$t > $worst" | bc -l))); then worst=$t; fi
    [[ -z "$reference" ]] && cp "$dir/ruxa.out" "$work/reference.out" && reference=yes
    if ! cmp -s "$work/reference.out" "$dir/ruxa.out"; then
      echo "threads $n: report DIFFERENT from the first count's" >&2
      exit 1
    fi
  done
  [[ -z "$base" ]] && base=$best
  printf "threads %-4s %7.2f s  (worst %5.2f s of %d)  speed-up %5.2f  report identical\n" \
    "$n" "$best" "$worst" "$repeats" "$(echo "$base / $best" | bc -l)"
done
