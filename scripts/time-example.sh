#!/usr/bin/env bash
# Times a full example scan (default examples/lhc-hz-mass-scan.in) with the
# Release build, in a scratch folder with the CTEQ6 tables linked in.
# Usage: scripts/time-example.sh [card] [tables]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
card="$(realpath "${1:-$root/examples/lhc-hz-mass-scan.in}")"
tables="$(realpath "${2:-$root/../shared/pdfdata/cteq6}")"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2" >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target ruxa >/dev/null
scratch="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-time-XXXXXX")"
cp "$card" "$scratch/ruxa.in"
ln -s "$tables"/*.tbl "$scratch/"
cd "$scratch"
echo "$(basename "$card"):" >&2
time "$root/build/ruxa"
