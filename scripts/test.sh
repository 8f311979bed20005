#!/usr/bin/env bash
# Builds ruxa (Release, assertions kept) and runs the whole test suite.
# Usage: scripts/test.sh [build-folder]   (default: build)
set -euo pipefail
"$(dirname "$0")/setup.sh"
cd "$(dirname "$0")/.."
build="${1:-build}"
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2" -DRUXA_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
