#!/usr/bin/env bash
# DELIBERATE STEP: overwrites the stored ruxa-xs golden JSON in
# tests/golden-xs/expected/ with what the current build of ruxa-xs writes for
# every case of tests/golden-xs/cases.txt. The files freeze the numbers of
# ruxa-xs; regenerate them only when a change of the numbers is intended, in a
# commit of its own that says why, and review the diff (git diff tests/golden-xs).
# Usage: scripts/regenerate-golden-xs.sh --yes-i-mean-it [build folder (default build)] [pdfdata] [case ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ "${1:-}" != "--yes-i-mean-it" ]]; then
  echo "regenerate-golden-xs.sh: this overwrites the stored ruxa-xs golden JSON; run it as" >&2
  echo "  scripts/regenerate-golden-xs.sh --yes-i-mean-it [build folder] [pdfdata folder] [case ...]" >&2
  exit 2
fi
build="${2:-$root/build}"
pdfdata="${3:-$root/../shared/pdfdata}"
shift $(( $# < 3 ? $# : 3 ))
cases=("$@")
if [[ ${#cases[@]} -eq 0 ]]; then
  mapfile -t cases < <(grep -E '^[a-z0-9]' "$root/tests/golden-xs/cases.txt" | cut -d' ' -f1)
fi
cmake --build "$build" --target ruxa-xs
for c in "${cases[@]}"; do
  python3 "$root/tests/golden-xs/golden_xs.py" store "$build/ruxa-xs" "$pdfdata" "$c"
  echo "regenerated $c"
done
echo "review with: git diff --stat tests/golden-xs"
