#!/usr/bin/env bash
# Builds the program and its tests with ThreadSanitizer (clang 14) and runs
# the tests that start threads: the golden reports at several thread counts,
# the end-to-end thread tests and the VEGAS batch tests. Any data race fails.
# The OpenMP runtime is LLVM's libomp (libomp-14-dev) with its Archer tool.
# Usage: scripts/tsan.sh [build-folder]   (default: build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-tsan}"
jobs="$(nproc 2>/dev/null || echo 2)"
export CC="${CC:-clang-14}" CXX="${CXX:-clang++-14}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DRUXA_BUILD_TESTS=ON -DRUXA_LHAPDF=OFF
targets=(ruxa e2e_test integration_test)
# The g g -> Z H channel keeps one set of QCDLoop objects per thread: its threads test too.
if grep -q "^RUXA_GGZH:BOOL=ON" "$build/CMakeCache.txt"; then targets+=(kernel_ggzh_threads_test); fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
# Archer, LLVM's OpenMP tool for ThreadSanitizer, makes the runtime's own
# synchronisation (task dependences, barriers) visible to the sanitizer.
archer="$(ls /usr/lib/llvm-14/lib/libarcher.so 2>/dev/null || true)"
if [[ -z "$archer" ]]; then echo "tsan.sh: libarcher.so of libomp-14-dev is missing" >&2; exit 1; fi
export OMP_TOOL_LIBRARIES="$archer"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:ignore_noninstrumented_modules=1"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900 \
  -R 'golden\..*threads-(2|7|all)|Threads\.|VegasBatch|Parallel'
echo "tsan.sh: threaded tests clean under ThreadSanitizer ($CXX)"
