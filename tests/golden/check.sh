#!/usr/bin/env bash
# Golden-report test: runs one case and compares the report, standard output,
# standard error and exit status byte for byte with the stored ones.
# Usage: check.sh <ruxa executable> <pdfdata folder> <case folder>
# Environment given to the test (RUXA_THREADS, for instance) reaches the program.
set -euo pipefail
here="$(dirname "$0")"
case_dir="$3"
got="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-golden-got-XXXXXX")"
trap 'rm -rf "$got"' EXIT
"$here/run-case.sh" "$1" "$2" "$case_dir" "$got"
fail=0
for f in ruxa.out stdout stderr status; do
  if ! cmp -s "$case_dir/expected/$f" "$got/$f"; then
    echo "golden case $(basename "$case_dir"): $f differs from the stored one:"
    diff "$case_dir/expected/$f" "$got/$f" | head -20 || true
    fail=1
  fi
done
if [[ $fail -ne 0 ]]; then exit 1; fi
echo "golden case $(basename "$case_dir"): report, standard output, standard error and status identical"
