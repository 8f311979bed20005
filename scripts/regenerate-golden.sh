#!/usr/bin/env bash
# DELIBERATE STEP: overwrites the stored golden reports in tests/golden/*/expected/
# with what the current build of ruxa writes. The golden files freeze the
# program's behaviour; regenerate them only when a change of the output is
# intended, and review the diff (git diff tests/golden) before committing it.
# Usage: scripts/regenerate-golden.sh --yes-i-mean-it [build folder (default build)] [pdfdata]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ "${1:-}" != "--yes-i-mean-it" ]]; then
  echo "regenerate-golden.sh: this overwrites the stored golden reports; run it as" >&2
  echo "  scripts/regenerate-golden.sh --yes-i-mean-it [build folder] [pdfdata folder]" >&2
  exit 2
fi
build="${2:-$root/build}"
pdfdata="${3:-$root/../shared/pdfdata}"
cmake --build "$build" --target ruxa
for c in "$root"/tests/golden/*/; do
  [[ -f "$c/ruxa.in" ]] || continue
  rm -rf "$c/expected"
  "$root/tests/golden/run-case.sh" "$build/ruxa" "$pdfdata" "$c" "$c/expected"
  echo "regenerated $(basename "$c"): status $(cat "$c/expected/status")"
done
echo "review with: git diff --stat tests/golden"
