#!/usr/bin/env bash
# Builds ruxa (Release, assertions kept) and runs the whole test suite.
# Usage: scripts/test.sh [build-folder]   (default: build)
#        scripts/test.sh --with-lhapdf [build-folder]   (default: build-lhapdf)
# --with-lhapdf first builds the vendored LHAPDF 6.5.3 library into
# <build-folder>/prefix (scripts/build-lhapdf.sh, skipped when done already)
# and builds ruxa against it (RUXA_LHAPDF=ON), so both density sources can be tested.
set -euo pipefail
"$(dirname "$0")/setup.sh"
cd "$(dirname "$0")/.."
with_lhapdf=0
if [[ "${1:-}" == "--with-lhapdf" ]]; then
  with_lhapdf=1
  shift
fi
jobs="$(nproc 2>/dev/null || echo 2)"
if [[ $with_lhapdf -eq 1 ]]; then
  build="${1:-build-lhapdf}"
  prefix="$(pwd)/$build/prefix"
  scripts/build-lhapdf.sh "$prefix"
  lhapdf_options=(-DRUXA_LHAPDF=ON "-DRUXA_LHAPDF_PREFIX=$prefix")
else
  build="${1:-build}"
  lhapdf_options=()
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2" -DRUXA_BUILD_TESTS=ON \
  ${lhapdf_options[@]+"${lhapdf_options[@]}"}
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
