#!/usr/bin/env bash
# The floor under the glow pass's cost: builds tools/bloom-floor/bloomcalls.c
# (the pass's copies and quads alone, through plain GL in a bare window made
# as the game's) and runs it under Xvfb with Mesa's software renderer, then
# prints the medians over the rounds of what the calls add to the frame's
# median and 95th percentile, beside the game's target (at most 4 ms added
# to the 95th percentile). bench/FrameBench.cpp measures the game's own pass.
#   tools/bloom-floor.sh [ROUNDS [FRAMES]]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ROUNDS="${1:-5}"
FRAMES="${2:-400}"
command -v xvfb-run >/dev/null || { echo "bloom-floor: xvfb-run is missing (tools/install-deps.sh installs it)" >&2; exit 2; }
WORK="$(mktemp -d "${TMPDIR:-/tmp}/thornvale-bloom-floor-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
# shellcheck disable=SC2046
cc -O2 -Wall -o "$WORK/bloomcalls" "$ROOT/tools/bloom-floor/bloomcalls.c" $(sdl2-config --cflags --libs) -lGL

for _ in $(seq 1 "$ROUNDS"); do
  xvfb-run -a -s "-screen 0 1024x768x24" "$WORK/bloomcalls" "$FRAMES" >>"$WORK/rounds"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
P50="$(awk '{ print $5 }' "$WORK/rounds" | median)"
P95="$(awk '{ print $6 }' "$WORK/rounds" | median)"
printf "bloom-floor: the glow's calls alone add %s ms to the median, %s ms to the 95th percentile (target <= 4 ms; medians of %d rounds), load %s\n" \
  "$P50" "$P95" "$ROUNDS" "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "  rounds (without: median 95th, with: median 95th, added: median 95th):"
sed 's/^/    /' "$WORK/rounds"
