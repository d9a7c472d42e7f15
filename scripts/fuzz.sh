#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each over its committed seed
# corpus plus a fixed budget: fuzz.sh [SECONDS_PER_TARGET] (default 5). New inputs go to a
# scratch folder, never into the committed corpus; a crash fails the run and leaves its
# input in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKX72_FUZZ=ON -DKX72_TESTS=ON \
  -DKX72_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

mkdir -p build-fuzz/crashes
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
status=0
for t in "${targets[@]}"; do
  corpus=fuzz/corpus/${t#fuzz_}
  scratch=build-fuzz/scratch/$t
  rm -rf "$scratch"; mkdir -p "$scratch"
  echo "== $t: ${seconds}s over $corpus"
  if ! build-fuzz/fuzz/$t -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=build-fuzz/crashes/$t- -print_final_stats=1 \
      "$scratch" "$corpus" > build-fuzz/$t.log 2>&1; then
    echo "FAILED: $t (see build-fuzz/$t.log)"; tail -40 build-fuzz/$t.log; status=1
  else
    grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec|cov:' build-fuzz/$t.log | tail -3
  fi
done
exit $status
