#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for the given seconds (default 60)
# on a working copy of its corpus in build/fuzz/corpus, seeded from
# tests/fuzz/corpus. Names after the seconds pick targets (default: all).
#   tools/fuzz.sh 600 database zip
# Each run's log ends with libFuzzer's statistics; a finding stops the script
# with the crashing input saved under build/fuzz/findings.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH="${1:-60}"
shift || true
TARGETS=("$@")
# Every target named in tests/CMakeLists.txt by default.
if [ ${#TARGETS[@]} -eq 0 ]; then
  read -r -a TARGETS <<<"$(sed -n 's/^set(THORNVALE_FUZZ_TARGETS \(.*\))$/\1/p' "$ROOT/tests/CMakeLists.txt")"
fi

bash "$ROOT/tools/install-deps.sh" fuzz

BUILD="${THORNVALE_FUZZ_BUILD:-$ROOT/build/fuzz}"
JOBS="${THORNVALE_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$ROOT"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DTHORNVALE_SANITIZE=ON -DTHORNVALE_FUZZ=ON -DTHORNVALE_BENCH=OFF >/dev/null
for target in "${TARGETS[@]}"; do cmake --build "$BUILD" -j "$JOBS" --target "${target}_fuzzer"; done

export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$BUILD/findings"
for target in "${TARGETS[@]}"; do
  work="$BUILD/corpus/$target"
  mkdir -p "$work"
  echo "== $target: ${SECONDS_EACH}s"
  "$BUILD/tests/${target}_fuzzer" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -timeout=30 \
    -artifact_prefix="$BUILD/findings/$target-" "$work" "$ROOT/tests/fuzz/corpus/$target" \
    ${THORNVALE_FUZZ_ARGS:-} >"$BUILD/$target.log" 2>&1 || {
    tail -40 "$BUILD/$target.log"
    echo "fuzz finding in $target: see $BUILD/$target.log and $BUILD/findings" >&2
    exit 1
  }
  grep -aE "^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb" \
    "$BUILD/$target.log" || tail -5 "$BUILD/$target.log"
done
