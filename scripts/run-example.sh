#!/usr/bin/env bash
# Builds ruxa-xs, the classic ruxa and the Python module ruxa (Release, in
# build/), then runs an example.
# Usage:
#   scripts/run-example.sh [ruxa-xs options or run file]
#       runs build/ruxa-xs in the folder the script was started in; without
#       arguments `--scales 7`: the W+H, W-H and ZH table at 13.6 TeV (NLO,
#       CT14nlo) with its 7-point scale envelope. Examples:
#         scripts/run-example.sh examples/lhc-vh-table.toml
#         scripts/run-example.sh --process ZH --mh 120:130:3
#   scripts/run-example.sh --card [card] [folder with the CTEQ6 tables]
#       runs the classic program on a card in a run folder under build/ and
#       prints its report (see below);
#       card default examples/lhc-hz-mass-scan.in, tables default
#       ../shared/pdfdata/cteq6 (the program reads cteq6*.tbl from its working
#       directory; they are linked into the run folder).
# When LHAPDF_DATA_PATH (and the older LHAPATH) is unset and the checkout has
# ../shared/pdfdata/lhapdf beside it, that folder is used for the LHAPDF sets,
# and the script says so.
# The classic run folder is build/run-<card name>/; it is emptied at the start
# of each call with the same card and kept afterwards. Relative paths a user
# gives - the card, the tables, the card's PDFPATH and the entries of
# LHAPDF_DATA_PATH and LHAPATH - are taken from the folder the script was
# started in.
set -euo pipefail
start="$(pwd)"
"$(dirname "$0")/setup.sh"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
jobs="$(nproc 2>/dev/null || echo 2)"
[[ "$jobs" -gt 8 ]] && jobs=8
# The run without arguments: the table of the README's first command.
default_args=(--scales 7)

classic=0
if [[ "${1:-}" == "--card" ]]; then
  classic=1
  shift
fi

# The build is quiet when it works and shows everything when it does not.
mkdir -p "$build"
log="$build/run-example-build.log"
targets=(ruxa ruxa-xs)
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2" &&
       { grep -q '^RUXA_PYTHON:BOOL=ON$' "$build/CMakeCache.txt" && targets+=(_ruxa) || true; } &&
       cmake --build "$build" -j "$jobs" --target "${targets[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-example.sh: the build failed (log: $log)" >&2
  exit 1
fi
if [[ " ${targets[*]} " != *" _ruxa "* ]]; then
  echo "run-example.sh: the Python module is not built (it needs pybind11-dev python3-dev python3-numpy)" >&2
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
shared_sets="$(realpath -m "$root/../shared/pdfdata/lhapdf")"
if [[ -z "${LHAPDF_DATA_PATH:-}" && -z "${LHAPATH:-}" && -d "$shared_sets" ]]; then
  export LHAPDF_DATA_PATH="$shared_sets"
  echo "run-example.sh: LHAPDF_DATA_PATH is not set; using the sets beside the checkout, $shared_sets" >&2
fi

if [[ $classic -eq 0 ]]; then
  args=("$@")
  [[ ${#args[@]} -eq 0 ]] && args=("${default_args[@]}")
  echo "run-example.sh: $build/ruxa-xs ${args[*]}" >&2
  status=0
  "$build/ruxa-xs" "${args[@]}" || status=$?
  echo "run-example.sh: the programs are $build/ruxa-xs and $build/ruxa; the Python module is in" \
       "$build/python (PYTHONPATH=$build/python /usr/bin/python3); exit status $status" >&2
  exit "$status"
fi

card="$(realpath "${1:-$root/examples/lhc-hz-mass-scan.in}")"
tables="$(realpath -m "${2:-$root/../shared/pdfdata/cteq6}")"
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
