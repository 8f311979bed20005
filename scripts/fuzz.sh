#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, ASan + UBSan + coverage) and runs each
# for a bounded time on a scratch copy of its seed corpus, written into the
# build folder by fuzz/make_corpus.py (small inputs built from formulas).
# Fails on any crash, uncaught exception, sanitizer report, leak, timeout or
# out-of-memory. Findings are kept in <build>/findings/<target>/.
# Usage: scripts/fuzz.sh [seconds per target (default 60)] [build-folder (default build-fuzz)]
# The random seed is fixed (RUXA_FUZZ_SEED, default 1) so that a CI run can be repeated.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${2:-build-fuzz}"
jobs="$(nproc 2>/dev/null || echo 2)"
targets=(fuzz_card fuzz_cteq6 fuzz_lhapdf_info fuzz_lhapdf_dat)

export CC="${CC:-clang-14}" CXX="${CXX:-clang++-14}"
cmake -S . -B "$build" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DRUXA_SANITIZE=ON -DRUXA_FUZZ=ON -DRUXA_BUILD_TESTS=OFF -DRUXA_LHAPDF=OFF
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"
unset LHAPDF_DATA_PATH

rm -rf "$build/seeds"
python3 fuzz/make_corpus.py "$build/seeds"

status=0
for t in "${targets[@]}"; do
  seeds="$build/seeds/${t#fuzz_}"
  work="$build/corpus/$t"        # scratch corpus: the seeds stay untouched
  findings="$build/findings/$t"
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings"
  cp "$seeds"/* "$work"/
  echo "== $t: ${seconds} s on $(ls "$work" | wc -l) seeds"
  start=$(date +%s)
  if ! "$build/fuzz/$t" -max_total_time="$seconds" -seed="${RUXA_FUZZ_SEED:-1}" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
       -print_final_stats=1 -artifact_prefix="$findings/" "$work" >"$build/$t.log" 2>&1; then
    status=1
    echo "!! $t found a fault (log $build/$t.log, input in $findings/):"
    grep -E "ERROR|SUMMARY|runtime error|terminate called|what\(\)" "$build/$t.log" | head -20 || true
    ls -l "$findings" || true
  fi
  grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/$t.log" || true
  echo "   $t: $(( $(date +%s) - start )) s, corpus now $(ls "$work" | wc -l) inputs"
done
if [[ $status -ne 0 ]]; then
  echo "fuzz.sh: FAILED"
  exit 1
fi
echo "fuzz.sh: no crash, hang, leak or uncaught exception in ${#targets[@]} targets"
