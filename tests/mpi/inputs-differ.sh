#!/usr/bin/env bash
# Ranks that read other inputs than rank 0 (started in another folder, with
# other options or environment, or on a node with another copy of the data):
# the job ends before any work with status 3, rank 0 names the first rank and
# the input that differs, and no output is written. Ranks started in another
# folder that holds the same inputs run as one process does.
# Usage: inputs-differ.sh <mpiexec> <ruxa> <ruxa-xs> <pdfdata> <card>
set -euo pipefail
MPIEXEC="$1"; RUXA="$2"; XS="$3"; PDFDATA="$4"; CARD="$5"
source "$(dirname "$0")/common.sh"
need_data
work="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-mpi-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export LHAPDF_DATA_PATH="$PDFDATA/lhapdf"
# A copy of the density data in which one member file has one byte more.
mkdir -p "$work/data"
cp -r "$PDFDATA/lhapdf/cteq6l1" "$PDFDATA/lhapdf/lhapdf.conf" "$PDFDATA/lhapdf/pdfsets.index" "$work/data/"
chmod -R u+w "$work/data"
echo >>"$work/data/cteq6l1/cteq6l1_0000.dat"

# mpmd <folder A> <folder B> <command...>: rank 0 in A, rank 1 in B; "--"
# separates rank 0's command from rank 1's when they differ.
mpmd() {
  local a="$1" b="$2"
  shift 2
  local first=() second=()
  while [[ $# -gt 0 && "$1" != -- ]]; do first+=("$1"); shift; done
  if [[ $# -gt 0 ]]; then shift; second=("$@"); else second=("${first[@]}"); fi
  timeout 300 "$MPIEXEC" --allow-run-as-root --oversubscribe --bind-to none \
    -np 1 --wdir "$a" "${first[@]}" : -np 1 --wdir "$b" "${second[@]}"
}
# expect <case> <status> <first line of standard error, or "-" for any> <folder without outputs> <command...>
expect() {
  local name="$1" want_status="$2" want="$3" clean="$4"
  shift 4
  local status=0
  mpmd "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  [[ "$status" == "$want_status" ]] || fail "$name: status $status, expected $want_status; $(head -3 "$work/$name.err")"
  if [[ "$want" != - ]]; then
    [[ "$(head -1 "$work/$name.err")" == "$want"* ]] || fail "$name: message '$(head -1 "$work/$name.err")', expected '$want...'"
  fi
  if [[ "$clean" != - ]]; then
    [[ -z "$(ls -A "$clean" | grep -v -e '\.tbl$' -e '^ruxa\.in$' -e '\.toml$')" ]] ||
      fail "$name: an output was written: $(ls -A "$clean")"
  fi
  echo "$name: status $status as expected"
}
differs="read other inputs than rank 0:"

# The classic program: folders with a card and the CTEQ6 tables.
small="$work/small.in"
sed -e 's/^NCALL .*/NCALL     1000/' -e 's/^ITMX .*/ITMX      2/' "$CARD" >"$small"
new_run "$work/A" "$small"
new_run "$work/same" "$small"
new_run "$work/card" "$small"
sed -i 's/^NCALL .*/NCALL     1200/' "$work/card/ruxa.in"
new_run "$work/nocard" "$small"
rm "$work/nocard/ruxa.in"
new_run "$work/table" "$small"
rm "$work/table/cteq6m.tbl"
cp "$PDFDATA/cteq6/cteq6m.tbl" "$work/table/"
chmod u+w "$work/table/cteq6m.tbl"
echo >>"$work/table/cteq6m.tbl"
A="$work/A"
expect classic-card 3 "MPI rank 1 of 2 $differs the card ruxa.in differs: " "$A" "$A" "$work/card" env RUXA_THREADS=1 "$RUXA"
expect classic-no-card 3 "MPI rank 1 of 2 $differs the card ruxa.in differs: missing or not a regular file on rank 1" \
  "$A" "$A" "$work/nocard" env RUXA_THREADS=1 "$RUXA"
expect classic-table 3 "MPI rank 1 of 2 $differs the CTEQ6 table cteq6m.tbl differs: " "$A" "$A" "$work/table" \
  env RUXA_THREADS=1 "$RUXA"
expect classic-seed 3 "MPI rank 1 of 2 $differs the environment variable RUXA_SEED differs: " "$A" "$A" "$A" \
  env RUXA_THREADS=1 "$RUXA" -- env RUXA_THREADS=1 RUXA_SEED=12345,678 "$RUXA"
# The same card and tables in another folder: the report of one process.
expect classic-same-inputs 0 - - "$A" "$work/same" env RUXA_THREADS=1 "$RUXA"
(cd "$work/same" && RUXA_THREADS=1 "$RUXA" </dev/null >/dev/null 2>&1) || fail "the card does not run as one process"
cmp "$A/ruxa.out" "$work/same/ruxa.out" || fail "classic-same-inputs: the report differs from one process's"

# ruxa-xs: a run file of the same name but other contents, other options,
# another copy of the density set.
mkdir -p "$work/xa" "$work/xb"
printf 'mh = "125"\nprocess = "ZH"\norder = "LO"\npdf = "cteq6l1"\n' >"$work/xa/run.toml"
printf 'mh = "126"\nprocess = "ZH"\norder = "LO"\npdf = "cteq6l1"\n' >"$work/xb/run.toml"
xs=("$XS" --threads 1 --quiet --csv out.csv)
XA="$work/xa"
expect xs-run-file 3 "ruxa-xs: error: MPI rank 1 of 2 $differs the run file run.toml differs: " "$XA" "$XA" "$work/xb" \
  "${xs[@]}" run.toml
expect xs-options 3 "ruxa-xs: error: MPI rank 1 of 2 $differs the command line differs: " "$XA" "$XA" "$XA" \
  "${xs[@]}" run.toml -- "${xs[@]}" run.toml --mh 126
expect xs-density-data 3 \
  "ruxa-xs: error: MPI rank 1 of 2 $differs the LHAPDF set cteq6l1, file cteq6l1_0000.dat differs: " \
  "$XA" "$XA" "$XA" "${xs[@]}" run.toml -- env LHAPDF_DATA_PATH="$work/data" "${xs[@]}" run.toml
cp "$work/xa/run.toml" "$work/xb/run.toml"
expect xs-same-inputs 0 - - "$XA" "$work/xb" "${xs[@]}" run.toml
[[ -s "$XA/out.csv" ]] || fail "xs-same-inputs: no CSV written"
