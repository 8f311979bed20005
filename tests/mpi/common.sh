# Shared by the MPI test scripts: mpirun with the options a root CI machine
# needs, fresh run folders with the CTEQ6 tables linked.
mpi() {
  local np="$1"
  shift
  "$MPIEXEC" --allow-run-as-root --oversubscribe --bind-to none -np "$np" "$@"
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
need_data() {
  if [[ ! -d "$PDFDATA/cteq6" || ! -d "$PDFDATA/lhapdf" ]]; then
    echo "density data folder $PDFDATA is missing" >&2
    if [[ -n "${CI:-}" ]]; then exit 1; fi
    exit 2
  fi
}
# new_run <folder> <card>: a folder with the card and links to the tables.
new_run() {
  rm -rf "$1"
  mkdir -p "$1"
  cp "$2" "$1/ruxa.in"
  for t in "$PDFDATA"/cteq6/*.tbl; do ln -s "$t" "$1/"; done
}
