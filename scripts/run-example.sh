#!/usr/bin/env bash
# Builds ruxa and runs a card in a run folder under build/, then prints the report.
# Usage: scripts/run-example.sh [card] [folder with the CTEQ6 tables]
#   card    default examples/lhc-hz-mass-scan.in
#   tables  default ../shared/pdfdata/cteq6 (the program reads cteq6*.tbl from
#           its working directory; they are linked into the run folder)
# The run folder is build/run-<card name>/; it is emptied at the start of each
# call with the same card and kept afterwards. Relative paths a user gives -
# the card, the tables, the card's PDFPATH and the entries of LHAPDF_DATA_PATH
# and LHAPATH - are taken from the folder the script was started in.
set -euo pipefail
start="$(pwd)"
"$(dirname "$0")/setup.sh"
root="$(cd "$(dirname "$0")/.." && pwd)"
card="$(realpath "${1:-$root/examples/lhc-hz-mass-scan.in}")"
tables="$(realpath -m "${2:-$root/../shared/pdfdata/cteq6}")"
build="$root/build"
jobs="$(nproc 2>/dev/null || echo 2)"
[[ "$jobs" -gt 8 ]] && jobs=8

# The build is quiet when it works and shows everything when it does not.
mkdir -p "$build"
log="$build/run-example-build.log"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2" &&
       cmake --build "$build" -j "$jobs" --target ruxa; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-example.sh: the build failed (log: $log)" >&2
  exit 1
fi

# An absolute folder list: relative entries from the start folder.
absolute_list() {
  local IFS=':' out="" entry
  for entry in $1; do
    [[ -z "$entry" ]] && continue
    [[ "$entry" != /* ]] && entry="$(realpath -m "$start/$entry")"
    out="${out:+$out:}$entry"
  done
  printf '%s' "$out"
}
[[ -n "${LHAPDF_DATA_PATH:-}" ]] && export LHAPDF_DATA_PATH="$(absolute_list "$LHAPDF_DATA_PATH")"
[[ -n "${LHAPATH:-}" ]] && export LHAPATH="$(absolute_list "$LHAPATH")"

name="$(basename "$card")"
run="$build/run-${name%.*}"
rm -rf "$run"
mkdir -p "$run"

# The card, with a relative PDFPATH (line 18, text from column 12) made
# absolute from the start folder: the run happens elsewhere.
line=0
while IFS= read -r text || [[ -n "$text" ]]; do
  line=$((line + 1))
  if [[ $line -eq 18 ]]; then
    path="${text:11:100}"
    path="${path%"${path##*[! ]}"}"
    if [[ -n "$path" && "$path" != /* ]]; then
      path="$(realpath -m "$start/$path")"
      if [[ ${#path} -gt 100 ]]; then
        echo "run-example.sh: PDFPATH resolves to $path, longer than the 100 columns of the card" >&2
        exit 1
      fi
      label="${text:0:11}"
      text="$(printf '%-11s%s' "$label" "$path")"
    fi
  fi
  printf '%s\n' "$text"
done <"$card" >"$run/ruxa.in"

for t in "$tables"/*.tbl; do [[ -e "$t" ]] && ln -s "$t" "$run/"; done
status=0
(cd "$run" && "$build/ruxa") || status=$?
[[ -e "$run/ruxa.out" ]] && cat "$run/ruxa.out"
echo "run-example.sh: run folder $run (report: $run/ruxa.out), exit status $status" >&2
exit "$status"
