#!/usr/bin/env bash
# The real program's start to its first frame on content/ (the intro's
# first picture, skipped by any key), paired against the same build with
# the anti-aliasing probe forced (THORNVALE_PROBE_MULTISAMPLE=1), under
# Xvfb with a fresh user folder each round: prints the medians, their ratio
# beside the target (at most 0.6) and the windows each start made.
#   tools/start-time.sh [ROUNDS]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ROUNDS="${1:-7}"
. "$ROOT/tools/common/build-program.sh"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/thornvale-start-time-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
cc -O2 -shared -fPIC -o "$WORK/firstswap.so" "$ROOT/tools/first-frame/firstswap.c" -ldl

export ALSOFT_DRIVERS=null
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/thornvale-test-bus}"
# Milliseconds from start to the first frame; the window count into $WORK/windows.
start() {
  local probe="$1" home
  home="$(mktemp -d "$WORK/home-XXXXXX")"
  rm -f "$WORK/ms" "$WORK/windows"
  (cd "$ROOT/content" && XDG_DATA_HOME="$home" THORNVALE_PROBE_MULTISAMPLE="$probe" \
    THORNVALE_FIRST_FRAME_OUT="$WORK/ms" THORNVALE_WINDOWS_OUT="$WORK/windows" LD_PRELOAD="$WORK/firstswap.so" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$BUILD/thornvale" >"$WORK/run.out" 2>&1) || true
  if [ ! -s "$WORK/ms" ]; then
    echo "start-time: the program drew no frame" >&2; tail -20 "$WORK/run.out" >&2; exit 1
  fi
  cat "$WORK/ms"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$WORK/plain"; : >"$WORK/probed"
for _ in $(seq 1 "$ROUNDS"); do
  start 0 >>"$WORK/plain"; PLAIN_WINDOWS="$(cat "$WORK/windows")"
  start 1 >>"$WORK/probed"; PROBED_WINDOWS="$(cat "$WORK/windows")"
done
PLAIN="$(median <"$WORK/plain")"; PROBED="$(median <"$WORK/probed")"
awk -v p="$PLAIN" -v q="$PROBED" -v n="$ROUNDS" -v pw="$PLAIN_WINDOWS" -v qw="$PROBED_WINDOWS" \
  -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
  printf "start-time: %.0f ms, with the probe %.0f ms (medians of %d): ratio %.2f (target <= 0.6), load %s\n", p, q, n, p / q, load
  printf "  windows made: %d, with the probe %d (target: 1)\n", pw, qw }'
