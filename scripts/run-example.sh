#!/usr/bin/env bash
# Builds ruxa and runs an example card in a scratch folder.
# Usage: scripts/run-example.sh [card] [folder with the CTEQ6 tables]
#   card    default examples/lhc-hz-mass-scan.in
#   tables  default ../shared/pdfdata/cteq6 (the program reads cteq6*.tbl from
#           its working directory; they are linked into the scratch folder)
set -euo pipefail
"$(dirname "$0")/setup.sh"
root="$(cd "$(dirname "$0")/.." && pwd)"
card="$(realpath "${1:-$root/examples/lhc-hz-mass-scan.in}")"
tables="$(realpath "${2:-$root/../shared/pdfdata/cteq6}")"
build="$root/build"
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2" >/dev/null
cmake --build "$build" -j "$jobs" --target ruxa >/dev/null
scratch="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-run-XXXXXX")"
cp "$card" "$scratch/ruxa.in"
for t in "$tables"/*.tbl; do [ -e "$t" ] && ln -s "$t" "$scratch/"; done
cd "$scratch"
"$build/ruxa"
cat ruxa.out
echo "report: $scratch/ruxa.out" >&2
