#!/usr/bin/env bash
# Runs every benchmark once, each case for a few milliseconds, so that a
# benchmark that aborts, fails its own check or no longer runs fails CI. It
# builds them in the run command's optimised build (whose libraries are
# already built by then): under the test build's sanitizers and -O0 the large
# start-up cases take many minutes. The figures mean little with so few runs.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${THORNVALE_BUILD:-$ROOT/build/release}"
JOBS="${THORNVALE_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$ROOT"
# Line tables only, as check-run.sh builds this tree: the figures need no
# more debug information.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHORNVALE_TESTS=OFF -DTHORNVALE_BENCH=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build "$BUILD" -j "$JOBS"

export ALSOFT_DRIVERS=null
export THORNVALE_HEADLESS=1
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/thornvale-test-bus}"

shopt -s nullglob
BENCHES=()
# The first road plays the whole program in its window for half a minute or
# more: tools/bench.sh runs it.
for bench in "$BUILD"/bench/*_bench; do
  [ "$(basename "$bench")" = first_road_bench ] || BENCHES+=("$bench")
done
if [ ${#BENCHES[@]} -eq 0 ]; then
  echo "bench-once: no benchmarks in $BUILD/bench"
  exit 1
fi

# One benchmark: its report is shown only when it fails. A case that calls
# SkipWithError still exits with 0, so its report counts too.
run_one() {
  local bench="$1" out
  out="$(mktemp "${TMPDIR:-/tmp}/thornvale-bench-XXXXXX")"
  if "$bench" --benchmark_min_time=0.005 >"$out" 2>&1 && ! grep -q "ERROR OCCURRED" "$out"; then
    echo "bench-once: $(basename "$bench") ran"
    rm -f "$out"
  else
    echo "bench-once: $(basename "$bench") FAILED"
    tail -40 "$out"
    rm -f "$out"
    return 1
  fi
}
export -f run_one
run_all() {
  printf '%s\0' "$@" | xargs -0 -n 1 -P "$JOBS" bash -c 'run_one "$1"' _
}
# The frame benchmarks draw into a real window: give them Xvfb, as the tests get.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  export JOBS
  # xvfb-run is a plain sh script, which drops exported bash functions.
  RUN=(xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$(declare -f run_one run_all); export -f run_one; run_all \"\$@\"" run_all)
else
  RUN=(run_all)
fi
if "${RUN[@]}" "${BENCHES[@]}"; then
  echo "bench-once: all ${#BENCHES[@]} benchmarks ran"
else
  echo "bench-once: a benchmark failed"
  exit 1
fi
