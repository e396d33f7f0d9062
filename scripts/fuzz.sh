#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for the given seconds.
#   scripts/fuzz.sh [seconds]    default 30
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

scripts/install-deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCORVANE_BUILD_FUZZERS=ON -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCHMARKS=OFF -DCORVANE_WERROR=ON
targets="jsonvalue integrationspecs rawupload toolsresponse captureresponse streamingtext callbackurl setcookie crashreportdsn appcastfeed markdown"
cmake --build build-fuzz --parallel "$(nproc)" --target $(printf 'fuzz_%s ' $targets)

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/leaks.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in $targets; do
  corpus=fuzz-corpus/$target
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  status=0
  build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="fuzz-corpus/$target-" "$corpus" "fuzz/corpus/$target" >"fuzz-corpus/$target.log" 2>&1 || status=$?
  tail -n 12 "fuzz-corpus/$target.log"
  if [ "$status" != 0 ] || compgen -G "fuzz-corpus/$target-*" >/dev/null; then
    echo "fuzz_$target failed (exit $status); failing inputs:" fuzz-corpus/$target-*
    grep -A 40 -E '^==[0-9]+==ERROR' "fuzz-corpus/$target.log" || true
    exit 1
  fi
done
