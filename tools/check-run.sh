#!/usr/bin/env bash
# Starts the README's run command as a new user would (a display from Xvfb,
# a fresh user folder, no sound device), asks it to stop with SIGTERM after a
# few seconds, and fails unless it exits with 0 and log.txt shows a whole run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_RUNNING="${THORNVALE_RUN_SECONDS:-6}"
HOME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/thornvale-run-XXXXXX")"
trap 'rm -rf "$HOME_DIR"' EXIT

export XDG_DATA_HOME="$HOME_DIR"
# A check puts no traffic beyond the loop-back range: no LAN broadcast.
mkdir -p "$HOME_DIR/Thornvale/User"
printf 'n_lanBroadcast 0\n' >"$HOME_DIR/Thornvale/User/user.cfg"
# The build that run.sh makes keeps line tables only here (run.sh configures
# it again and keeps this): nothing in a check reads more of its debug
# information, which costs a fifth of the compile time. bench-once.sh builds
# its benchmarks in the same tree with the same flags.
cmake -S "$ROOT" -B "${THORNVALE_BUILD:-$ROOT/build/release}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTHORNVALE_TESTS=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
export ALSOFT_DRIVERS=null
export THORNVALE_HEADLESS=1
xvfb-run -a -s "-screen 0 1024x768x24" bash "$ROOT/tools/run.sh" >"$HOME_DIR/run.out" 2>&1 &
RUNNER=$!

LOG="$HOME_DIR/Thornvale/User/log.txt"
BINARY="${THORNVALE_BUILD:-$ROOT/build/release}/thornvale"
# run.sh builds first (minutes on a cold machine), then becomes the game.
GAME=""
for _ in $(seq 1 3600); do
  GAME="$(pgrep -n -x -f "$BINARY" || true)"
  [ -n "$GAME" ] && break
  if ! kill -0 "$RUNNER" 2>/dev/null; then break; fi
  sleep 0.5
done
if [ -z "$GAME" ]; then
  echo "check-run: the game did not start"; cat "$HOME_DIR/run.out"; exit 1
fi
sleep "$SECONDS_RUNNING"
kill -TERM "$GAME"
set +e
wait "$RUNNER"
CODE=$?
set -e
if [ "$CODE" -ne 0 ]; then
  echo "check-run: exit code $CODE"; tail -40 "$HOME_DIR/run.out"; exit 1
fi
for line in "Version 1.029" "Input initialized" "Sound system initialized"; do
  if ! grep -qF "$line" "$LOG"; then
    echo "check-run: log.txt lacks \"$line\""; tail -40 "$LOG"; exit 1
  fi
done
echo "check-run: the game ran ${SECONDS_RUNNING} s and stopped cleanly"
