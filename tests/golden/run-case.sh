#!/usr/bin/env bash
# Runs the ruxa executable on one golden case and leaves what it wrote in an
# output folder: the report ruxa.out, standard output (stdout), standard
# error (stderr) and the exit status (status).
# Usage: run-case.sh <ruxa executable> <pdfdata folder> <case folder> <output folder>
# The run happens in a fresh folder holding only the card and links to the
# CTEQ6 tables; LHAPDF sets come from <pdfdata>/lhapdf through LHAPDF_DATA_PATH.
set -euo pipefail
exe="$(realpath "$1")"
pdfdata="$(realpath "$2")"
case_dir="$(realpath "$3")"
out="$4"
for need in "$pdfdata/cteq6" "$pdfdata/lhapdf"; do
  if [[ ! -d "$need" ]]; then
    echo "run-case.sh: density data folder $need is missing" >&2
    exit 2
  fi
done
mkdir -p "$out"
out="$(realpath "$out")"
work="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-golden-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$case_dir/ruxa.in" "$work/ruxa.in"
for t in "$pdfdata"/cteq6/*.tbl; do ln -s "$t" "$work/"; done
status=0
(cd "$work" && env -u PDFPATH -u LHAPATH LHAPDF_DATA_PATH="$pdfdata/lhapdf" "$exe" \
   </dev/null >"$out/stdout" 2>"$out/stderr") || status=$?
echo "$status" >"$out/status"
if [[ -e "$work/ruxa.out" ]]; then cp "$work/ruxa.out" "$out/ruxa.out"; else rm -f "$out/ruxa.out"; fi
