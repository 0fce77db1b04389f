#!/usr/bin/env bash
# The idle main menu's cost: starts the real program on content/ with its
# shipped settings under Xvfb (Mesa's software renderer, no sound device, a
# fresh user folder), leaves it at the main menu untouched, and prints the
# CPU seconds it uses per wall second once start-up is over, beside the
# target (below 5 % of one core).
#   tools/menu-idle.sh [WARM_UP_SECONDS [MEASURED_SECONDS]]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The splashes and the intro movie take about 8 s before the menu shows.
WARM_UP="${1:-15}"
MEASURED="${2:-10}"
. "$ROOT/tools/common/build-program.sh"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/thornvale-idle-XXXXXX")"
GAME=""
cleanup() {
  if [ -n "$GAME" ]; then kill -TERM "$GAME" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

export XDG_DATA_HOME="$WORK"
export ALSOFT_DRIVERS=null
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/thornvale-test-bus}"
(cd "$ROOT/content" && xvfb-run -a -s "-screen 0 1024x768x24" \
  sh -c 'echo $$ >"$1"; exec "$2"' _ "$WORK/pid" "$BUILD/thornvale" >"$WORK/run.out" 2>&1) &
for _ in $(seq 1 200); do
  [ -s "$WORK/pid" ] && break
  sleep 0.1
done
GAME="$(cat "$WORK/pid" 2>/dev/null || true)"
if [ -z "$GAME" ]; then
  echo "menu-idle: the program did not start"; cat "$WORK/run.out"; exit 1
fi

# utime + stime of the process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$GAME/stat"; }
sleep "$WARM_UP"
if ! kill -0 "$GAME" 2>/dev/null; then
  echo "menu-idle: the program ended during start-up"; tail -40 "$WORK/run.out"; exit 1
fi
BEFORE="$(cpu_ticks)"
START="$(date +%s.%N)"
sleep "$MEASURED"
AFTER="$(cpu_ticks)"
END="$(date +%s.%N)"
TICK="$(getconf CLK_TCK)"
awk -v b="$BEFORE" -v a="$AFTER" -v s="$START" -v e="$END" -v t="$TICK" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
  'BEGIN { printf "menu-idle: %.3f CPU seconds per wall second at the main menu (target < 0.05), load %s\n", (a - b) / t / (e - s), load }'
