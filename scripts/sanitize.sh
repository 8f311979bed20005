#!/usr/bin/env bash
# Builds the whole test suite a second time with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it. Any sanitizer report fails the run.
# Usage: scripts/sanitize.sh [build-folder]   (default: build-sanitize)
#
# Compiler: clang 14 when installed (CC/CXX may override), otherwise GCC.
# -O1 -g keeps the stack traces readable and the run short; assertions stay on.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-sanitize}"
jobs="$(nproc 2>/dev/null || echo 2)"

if [[ -z "${CC:-}" && -z "${CXX:-}" ]]; then
  if command -v clang++-14 >/dev/null 2>&1; then
    export CC=clang-14 CXX=clang++-14
  else
    export CC=gcc CXX=g++
  fi
fi

cmake -S . -B "$build" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g" \
  -DRUXA_BUILD_TESTS=ON -DRUXA_SANITIZE=ON
cmake --build "$build" -j "$jobs"

# Every finding is fatal: the first report stops the test with a non-zero status.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"
export LSAN_OPTIONS="exitcode=23"

start=$(date +%s)
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900
echo "sanitize.sh: tests under ASan+UBSan passed in $(( $(date +%s) - start )) s ($CXX)"
