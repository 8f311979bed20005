#!/usr/bin/env bash
# Builds ruxa with MPI (RUXA_MPI=ON, OpenMPI) in build-mpi and runs the MPI
# tests there: both programs under mpirun with 1, 2 and 3 ranks compared byte
# for byte with one process, and failing ranks; and the golden reports of the
# MPI build run as one process. --all runs the whole suite of that build.
# Needs libopenmpi-dev and openmpi-bin (as root: apt-get install them).
# Usage: scripts/test-mpi.sh [--all] [build-folder]   (default: build-mpi)
set -euo pipefail
"$(dirname "$0")/setup.sh"
cd "$(dirname "$0")/.."
for p in libopenmpi-dev openmpi-bin; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    if [[ "$(id -u)" -ne 0 ]]; then
      echo "test-mpi.sh: install $p as root: apt-get install libopenmpi-dev openmpi-bin" >&2
      exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libopenmpi-dev openmpi-bin
  fi
done
all=0
if [[ "${1:-}" == "--all" ]]; then
  all=1
  shift
fi
build="${1:-build-mpi}"
# At most six jobs: the machine may be shared.
jobs="$(nproc 2>/dev/null || echo 2)"
((jobs > 6)) && jobs=6
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2" -DRUXA_BUILD_TESTS=ON -DRUXA_MPI=ON
if [[ $all -eq 1 ]]; then
  cmake --build "$build" -j "$jobs"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
else
  cmake --build "$build" -j "$jobs" --target ruxa ruxa-xs event_vegas_mpi_test
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -R '^(mpi|golden)\.'
fi
