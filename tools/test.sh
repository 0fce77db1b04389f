#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test. Display tests run under Xvfb; sound uses openal-soft's null
# output.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/tools/install-deps.sh"

BUILD="${THORNVALE_TEST_BUILD:-$ROOT/build/test}"
JOBS="${THORNVALE_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# Includes follow the library graph of src/CMakeLists.txt (the libraries, their
# folders and the tests), and the code follows .clang-format.
python3 "$ROOT/tools/check-layers.py" "$ROOT/src" --tests "$ROOT/tests"
(cd "$ROOT" && git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror)

# Benchmarks are built too (not run) so that they never fall behind the code.
# -O0 and line tables only (-g1: sanitizer reports still name file and line)
# keep the compile time down; the sanitizers work as well without optimising.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTHORNVALE_SANITIZE=ON -DTHORNVALE_BENCH=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
echo "test.sh: checks and build took ${SECONDS} s"

export ALSOFT_DRIVERS=null
# Mesa's software renderer starts a thread per core in every window test; with
# eight tests at once that many threads make the real-time fights of the road
# tests stall. Two each are enough for an 800 x 600 window.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
export THORNVALE_HEADLESS=1
# Without a session bus libdbus (under SDL) forks to autolaunch one; a fork in a
# threaded sanitizer build can deadlock the child on the allocator's lock. An
# address that simply fails keeps it from forking.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/thornvale-test-bus}"
# ctest runs each test in a process of its own; then every test executable
# runs once more as one process with its tests shuffled (a fixed seed, printed,
# so a failure can be run again), which finds tests that lean on the order or
# on what an earlier test left behind. A run of some tests only (-R, -E, -L)
# skips the shuffled runs.
run_tests() {
  local status=0 started=$SECONDS
  # A test that hangs fails with its output rather than stalling the run.
  ctest --output-on-failure -j "$JOBS" --timeout "${THORNVALE_TEST_TIMEOUT:-900}" "$@" || status=$?
  echo "test.sh: ctest took $((SECONDS - started)) s"
  case " $* " in *" -R "* | *" -E "* | *" -L "*) return "$status" ;; esac
  local seed="${THORNVALE_SHUFFLE_SEED:-4646}"
  echo "Each test executable as one process, shuffled: --gtest_shuffle --gtest_random_seed=$seed"
  local lsan="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
  # The longest executables start first, by what their tests took in ctest
  # just now, so that the jobs end together instead of one running alone; one
  # that would run far longer than the rest is split into shards (each shard
  # still one process, shuffled), for the same reason.
  python3 - "$BUILD" "$JOBS" >"$BUILD/test-executables-by-time.txt" <<'ORDER' || sed 's/$/ 0 1/' "$BUILD/test-executables.txt" >"$BUILD/test-executables-by-time.txt"
import json, math, os, re, subprocess, sys
build, jobs = sys.argv[1], max(int(sys.argv[2]), 1)
costs = {}
try:
    with open(os.path.join(build, "Testing/Temporary/CTestCostData.txt")) as data:
        for line in data:
            fields = line.split()
            if line.startswith("---"):
                break
            if len(fields) == 3:
                costs[fields[0]] = float(fields[2])
except OSError:
    pass
listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)
# Each ctest run pays the executable's start, the shuffled run once: the
# quickest test of an executable stands for its start.
times = {}
for test in json.loads(listing.stdout).get("tests", []):
    command = test.get("command") or [""]
    # The road sessions are left out of the shuffled runs (below).
    if re.search(r"Road[A-Za-z]*Window$", test["name"]):
        continue
    times.setdefault(command[0], []).append(costs.get(test["name"], 0.0))
total = {path: sum(t - min(ts) for t in ts) for path, ts in times.items()}
with open(os.path.join(build, "test-executables.txt")) as listed:
    executables = [line.strip() for line in listed if line.strip()]
share = sum(total.get(path, 0.0) for path in executables) / jobs
runs = []
for path in executables:
    shards = max(1, min(4, math.ceil(total.get(path, 0.0) / share))) if share > 0 else 1
    runs += [(total.get(path, 0.0) / shards, path, i, shards) for i in range(shards)]
for _, path, index, shards in sorted(runs, key=lambda run: -run[0]):
    print(path, index, shards)
ORDER
  # The road sessions in a real window fight in real time and need the
  # machine to themselves, which ctest gives them (one at a time, first);
  # among seven other processes their hero falls behind the monsters, so
  # they are left out of the shuffled runs, whose aim is the order.
  # Each line: the executable, its shard and the number of shards.
  SEED="$seed" ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="$lsan" UBSAN_OPTIONS=print_stacktrace=1 \
    xargs -a "$BUILD/test-executables-by-time.txt" -P "$JOBS" -L 1 sh -c '
      log="$1.shuffled.$2.log"
      cd "$(dirname "$1")" && GTEST_SHARD_INDEX="$2" GTEST_TOTAL_SHARDS="$3" \
        timeout -k 30 "${THORNVALE_SHUFFLE_TIMEOUT:-1800}" "$1" --gtest_shuffle --gtest_random_seed="$SEED" \
          --gtest_filter="-*Road*Window.*" >"$log" 2>&1 ||
        { grep -A 8 -m 5 ": Failure$" "$log" | cut -c 1-400 | head -n 60; echo ...; tail -n 40 "$log"
          echo "FAILED when shuffled (seed $SEED, shard $2 of $3): $1"; exit 1; }' _ ||
    status=1
  echo "test.sh: the shuffled runs took $((SECONDS - started)) s after ctest began"
  return "$status"
}
export ROOT BUILD JOBS
cd "$BUILD"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$(declare -f run_tests); run_tests \"\$@\"" run_tests "$@"
fi
run_tests "$@"
