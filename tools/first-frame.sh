#!/usr/bin/env bash
# The real program's first frame on content/ and on content/ with 100,000
# more database entries: starts the built program under Xvfb (Mesa's
# software renderer, no sound device, a fresh user folder) with a small
# preloaded library that ends it at its first buffer swap, and prints the
# median time from start to that swap of each, and their difference beside
# the target (at most 250 ms later with the extra entries).
#   tools/first-frame.sh [ROUNDS]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ROUNDS="${1:-7}"
. "$ROOT/tools/common/build-program.sh"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/thornvale-first-frame-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
cc -O2 -shared -fPIC -o "$WORK/firstswap.so" "$ROOT/tools/first-frame/firstswap.c" -ldl

# content/ with four more listed files of 25,000 entries each, every one
# with a linked sub-database for its generated items: items on chains of
# the sample's item base (40 %), typed entries on chains of their own.
cp -r "$ROOT/content" "$WORK/extra"
python3 - "$WORK/extra/Assets/Database" <<'PY'
import re, sys
folder = sys.argv[1]
listing = open(folder + "/database.dbl").read()
used = [int(n) for line in listing.splitlines() if not line.startswith("//")
        for n in re.findall(r"\s(\d+)", line)]
first = max(used) + 1
seed = 99
def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % (1 << 32)
    return seed
for f in range(4):
    name = lambda i: "Extra%dx%d" % (f, i)
    out = []
    for i in range(25000):
        out.append(name(i) + " {")
        if i % 5 < 2:
            out.append("    Base ItemCommonBase" if i < 10 else
                       "    Base " + name((rnd() % (i // 5)) * 5 + i % 5))
            out.append("    ItemLevel %d" % (1 + rnd() % 60))
            if rnd() % 50 == 0:
                out.append("    Artifact 1")
        else:
            if i >= 10:
                out.append("    Base " + name((rnd() % (i // 5)) * 5 + 2 + (1 if i % 5 == 4 else 0)))
            out.append("    Type Info")
        out.append("    Weight %d" % (rnd() % 100))
        out.append('    Name "Extra entry"')
        out.append("}")
    open("%s/extra%d.gdb" % (folder, f), "w").write("\n".join(out) + "\n")
    listing += "extra%d.gdb %d %d\n" % (f, first + 2 * f, first + 1 + 2 * f)
open(folder + "/database.dbl", "w").write(listing)
PY

export ALSOFT_DRIVERS=null
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/thornvale-test-bus}"
# Milliseconds from start to the first swap, on BASE, with a fresh user folder.
first_frame() {
  local base="$1" home
  home="$(mktemp -d "$WORK/home-XXXXXX")"
  rm -f "$WORK/ms"
  (cd "$base" && XDG_DATA_HOME="$home" THORNVALE_FIRST_FRAME_OUT="$WORK/ms" LD_PRELOAD="$WORK/firstswap.so" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$BUILD/thornvale" >"$WORK/run.out" 2>&1) || true
  if [ ! -s "$WORK/ms" ]; then
    echo "first-frame: the program drew no frame on $base" >&2; tail -20 "$WORK/run.out" >&2; exit 1
  fi
  cat "$WORK/ms"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$WORK/plain"; : >"$WORK/more"
for _ in $(seq 1 "$ROUNDS"); do
  first_frame "$ROOT/content" >>"$WORK/plain"
  first_frame "$WORK/extra" >>"$WORK/more"
done
PLAIN="$(median <"$WORK/plain")"; MORE="$(median <"$WORK/more")"
awk -v p="$PLAIN" -v m="$MORE" -v n="$ROUNDS" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
  -v ps="$(sort -n "$WORK/plain" | tr '\n' ' ')" -v ms="$(sort -n "$WORK/more" | tr '\n' ' ')" 'BEGIN {
  printf "first-frame: content/ %.0f ms, with 100,000 more entries %.0f ms (medians of %d): %+.0f ms (target <= +250), load %s\n", p, m, n, m - p, load
  printf "  content/: %s\n  more:     %s\n", ps, ms }'
