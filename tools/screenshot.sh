#!/usr/bin/env bash
# Re-writes docs/screenshot.png: plays the scripted window session (a new
# hero through the real menus into town, on an X server of its own) and keeps
# its picture of the town.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${THORNVALE_BUILD:-$ROOT/build/test}"
export CCACHE_BASEDIR="$ROOT"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$BUILD" -j "${THORNVALE_JOBS:-2}" --target app_tests

OUT="$ROOT/docs/screenshot.png"
rm -f "$OUT.new"
export ALSOFT_DRIVERS=null
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/x
THORNVALE_SCREENSHOT_OUT="$OUT.new" "$BUILD/tests/app_tests" --gtest_filter='FirstRoadWindow.*'
[ -s "$OUT.new" ] || { echo "the session wrote no picture" >&2; exit 1; }
mv "$OUT.new" "$OUT"
echo "wrote $OUT"
