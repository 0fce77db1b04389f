#!/usr/bin/env bash
# tools/soak.sh [SECONDS] [BUILD]: a host and four joined clients (driver
# programs of the sanitizer build, each in its own window on one Xvfb display,
# all on 127.0.0.1) fight on one level with 20 % of their packets lost for
# SECONDS (default 60) once all five heroes are in: the host keeps weak
# monsters standing around its hero (the fallen ones replaced, what they leave
# taken away) and the heroes armed and whole, and every hero attacks the
# nearest monster, walks a little and attacks again. Then the losses stop,
# the monsters are taken away, the hurt made whole and, once settled, every
# client's mirrors must equal the host's records (ids, positions, health; one
# still walking may lie between two of the host's looks on its way, or move
# between the client's last look and one three seconds on) and
# each client must have seen heroes swing and damage dealt; the resident
# memory of every program must not grow after the first minute and a half
# (half a minute past the run's middle when shorter); no sanitizer may report.
# Prints the figures, and on failure which of these it was (or a client that
# never came in or lost its link).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# One display of its own for the five windows, unless one is given.
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "soak: no display and no xvfb-run"; exit 2; }
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "${BASH_SOURCE[0]}" "$@"
fi
DURATION="${1:-60}"
BUILD="${2:-${THORNVALE_TEST_BUILD:-$ROOT/build/test}}"
DRIVER="$BUILD/tests/thornvale-driver"
CLIENTS=4
FPS=10
SETTLE=15
# The monsters kept standing while the heroes fight, of the weakest kind.
MONSTERS=8
MONSTER=MonsterOrc1
# A new hero's hands are empty; the plain attack wants a weapon.
WEAPON=Sword1-Crude
# A client has this long to come into the world at 20 % loss, and as long
# again to see the last of the others come in.
JOIN_BUDGET=120
# The host's chat line at the end of the fight.
OVER="the fight is over"
[ -x "$DRIVER" ] || { echo "soak: no driver program at $DRIVER (build the tree first)"; exit 2; }
WORK="$(mktemp -d "${TMPDIR:-/tmp}/thornvale-soak-XXXXXX")"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  [ -n "${KEEP_SOAK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
export ALSOFT_DRIVERS=null THORNVALE_HEADLESS=1
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/thornvale-soak-bus}"
# A small quarantine: freed memory the sanitizer holds back would read as growth.
export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=16" UBSAN_OPTIONS="print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"

free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
blank() { for _ in $(seq 1 "$1"); do echo; done; }
SERVER_PORT="$(free_port)"
LOSS=("setUserVar n_simulatePacketLoss 0.2" "setUserVar n_simulateSeed $RANDOM")
PLAY_FRAMES=$((DURATION * FPS))
SETTLE_FRAMES=$((SETTLE * FPS))

# A hero's round: a fight held for five seconds (ended sooner by the
# monster's fall), then a short walk, every other round back again.
# Every eighth round the program's own heap is written to its log.
fight_rounds() {
  local frames=0 sign="" round=0
  while [ $frames -lt $PLAY_FRAMES ]; do
    [ -n "${1:-}" ] && printf '%s\n' "@monsters $MONSTERS $MONSTER" "@sweep" "@arm $WEAPON" "@heal" || blank 4
    round=$((round + 1))
    [ $((round % 8)) = 0 ] && echo printmem || blank 1
    echo "@fight"; blank 47
    echo "@walk ${sign}$2 ${sign}$3"; blank 27
    if [ -z "$sign" ]; then sign=-; else sign=""; fi
    frames=$((frames + 80))
  done
}

# The host: its own player in the world (its loop-back join without loss),
# then the losses; the fight starts once every client's hero has come in.
# After it the monsters go, the clients are told in a chat line, and its
# records are dumped every second for five minutes around the clients' last
# look, for that look to match the nearest in time.
{
  printf '%s\n' "setUserVar PortServer $SERVER_PORT" "setUserVar PortClient $(free_port)" "setUserVar maxFps $FPS" \
    "setUserVar PlayerName Host" "setUserVar ServerMaxPlayers $((CLIENTS + 1))" "setUserVar n_printMessageNames 1" \
    startServer "start both 0 1" "@wait ingame" "${LOSS[@]}" "@wait players $((CLIENTS + 1))"
  fight_rounds host 1 1
  # What the fight hurt (heroes, the lifestone) is made whole: no health
  # creeps back while the looks are compared.
  printf '%s\n' "@walk 0 0" "@monsters 0 $MONSTER" "@sweep" "@heal all" "setUserVar n_simulatePacketLoss 0" "chat \"$OVER\""
  # Should a monster still stand while a client's losses last, it goes too.
  for i in $(seq 1 300); do printf '%s\n' "@monsters 0 $MONSTER" "@heal all" "@dump h$i"; blank $((FPS - 3)); done
  echo quit
} >"$WORK/host.txt"
# Its frames: one a line, and the waits for the heroes to come in.
"$DRIVER" "$ROOT/content" --window --frames $(($(wc -l <"$WORK/host.txt") + 2 * JOIN_BUDGET * FPS)) \
  --script "$WORK/host.txt" --data-home "$WORK/host" \
  >"$WORK/host.out" 2>"$WORK/host.err" &
HOST=$!
PIDS+=("$HOST")
HOST_LOG="$WORK/host/Thornvale/User/log.txt"
for _ in $(seq 1 1200); do
  # The losses are set once its own hero is in the world.
  grep -q "n_simulatePacketLoss 0.2" "$HOST_LOG" 2>/dev/null && break
  kill -0 "$HOST" 2>/dev/null || { echo "soak: the host ended early"; cat "$WORK/host.err"; exit 1; }
  sleep 0.25
done
sleep 2

for c in $(seq 1 $CLIENTS); do
  {
    printf '%s\n' "setUserVar PortServer $SERVER_PORT" "setUserVar PortClient $(free_port)" "setUserVar maxFps $FPS" \
      "setUserVar PlayerName Soak$c" "setUserVar n_printMessageNames 1" "${LOSS[@]}" "start client 0 1" "@wait ingame" \
      "@dump ingame" "@wait players $((CLIENTS + 1))" "@dump ready"
    fight_rounds "" $((c % 2 * 2 + 1)) $((c / 2))
    # The programs' frame rates differ: the last look waits for the host's
    # word that its fight is over.
    printf '%s\n' "@walk 0 0" "@wait message $OVER" "@dump over" "setUserVar n_simulatePacketLoss 0"
    blank $SETTLE_FRAMES
    echo "@dump final"
    # A second look three seconds on: a mirror that moved between the two
    # is still being told where its walker is, whatever path it takes.
    blank $((3 * FPS))
    echo "@dump later"
    blank 10
    echo quit
  } >"$WORK/client$c.txt"
  # One that never comes in ends at its frame budget without its last look:
  # a frame a line, the waits for the heroes to come in (as the host's),
  # and the wait for a host that runs the fight at half its rate.
  echo $(($(wc -l <"$WORK/client$c.txt") + 2 * JOIN_BUDGET * FPS + PLAY_FRAMES)) >"$WORK/client$c.frames"
  "$DRIVER" "$ROOT/content" --window --frames "$(cat "$WORK/client$c.frames")" --script "$WORK/client$c.txt" \
    --data-home "$WORK/client$c" >"$WORK/client$c.out" 2>"$WORK/client$c.err" &
  PIDS+=("$!")
done

# Resident memory of every program every five seconds, while the clients run.
: >"$WORK/rss.txt"
START=$(date +%s)
while :; do
  alive=0
  for c in $(seq 1 $CLIENTS); do kill -0 "${PIDS[$c]}" 2>/dev/null && alive=1; done
  [ $alive = 1 ] || break
  now=$(($(date +%s) - START))
  line="$now"
  for pid in "${PIDS[@]}"; do
    line="$line $(awk '/^VmRSS/ {v = $2} END {print v + 0}' "/proc/$pid/status" 2>/dev/null || echo 0)"
  done
  # Last, how often the host has looked at its heap: the first look is a
  # minute into the fight, however slowly the programs run.
  echo "$line $(awk '/^printmem$/ {n++} END {print n + 0}' "$HOST_LOG" 2>/dev/null || echo 0)" >>"$WORK/rss.txt"
  if [ $now -gt $((2 * DURATION + 2 * JOIN_BUDGET + 600)) ]; then echo "soak: the clients did not finish"; exit 1; fi
  sleep 5
done
status=0
for c in $(seq 1 $CLIENTS); do wait "${PIDS[$c]}" || { echo "soak: client $c exited with $?"; status=1; }; done
# The clients' last looks are in: the host is asked to stop as a user would.
sleep 10  # a few more of the host's looks, should its frames lag
kill -TERM "$HOST" 2>/dev/null || true
wait "$HOST" || { echo "soak: the host exited with $?"; status=1; }

: >"$WORK/failures"
python3 - "$WORK" "$CLIENTS" "$DURATION" <<'CHECK' || status=1
import re, sys
work, clients, duration = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def dumps(path, kind):
    out = {}
    for line in open(path, errors="replace"):
        # A mirror's line may end with whether it is drawn on screen.
        m = re.match(r"dump (\S+) (mirror|server) (\d+) (-?\d+) (\S+) (\S+) (-?\d+)(?: -?\d+)?$", line.strip())
        if m and m.group(2) == kind:
            out.setdefault(m.group(1), {})[int(m.group(3))] = (int(m.group(4)), float(m.group(5)), float(m.group(6)), int(m.group(7)))
    return out
host = dumps(f"{work}/host/Thornvale/User/log.txt", "server")
failed = False
if not host:
    print("soak: the host dumped no records")
    open(f"{work}/failures", "w").write("the host's run"); sys.exit(1)
def mismatches(mirrors, records):
    bad = []
    for n, (level, x, y, health) in mirrors.items():
        r = records.get(n)
        if r is None:
            bad.append((n, "not on the server")); continue
        if r[0] != level or abs(r[1] - x) > 0.25 or abs(r[2] - y) > 0.25 or r[3] != health:
            bad.append((n, f"mirror {level} {x} {y} {health} server {r}"))
    return bad
# The host's looks in the order it took them, for the walkers among the
# records: one may be on its way when a client takes its last look, which
# falls between two of the host's looks a second apart.
looks = sorted((tag for tag in host if re.fullmatch(r"h\d+", tag)), key=lambda tag: int(tag[1:]))
def on_the_way(n, mirror):
    """A mirror of a walker that lies between two successive looks of it."""
    level, x, y, health = mirror
    path = [host[tag].get(n) for tag in looks]
    for a, b in zip(path, path[1:]):
        if not a or not b or a == b or a[0] != level or b[0] != level or health not in (a[3], b[3]):
            continue
        if min(a[1], b[1]) - 0.25 <= x <= max(a[1], b[1]) + 0.25 and min(a[2], b[2]) - 0.25 <= y <= max(a[2], b[2]) + 0.25:
            return True
    return False
kinds = set()
def ended_early(c):
    """Why a client has no last look: the join, the link or its frames."""
    log = open(f"{work}/client{c}/Thornvale/User/log.txt", errors="replace").read()
    if "dump ingame end" not in log:
        return "never came into the world"
    if "dump ready end" not in log:
        return f"never saw all {clients + 1} heroes come in"
    if "dump over end" not in log:
        return "never heard that the fight was over"
    # A client says goodbye when it quits at the end: only a Disconnect
    # before its own quit means the link was lost.
    if re.search(r"^C[SR] - Disconnect", log.split("\nquit\n")[0], re.M):
        return "lost its link to the host"
    ran = re.search(r"frames run: (\d+)", open(f"{work}/client{c}.out", errors="replace").read())
    budget = int(open(f"{work}/client{c}.frames").read())
    if ran and int(ran.group(1)) >= budget:
        return f"ran out of its {budget} frames before its last look"
    return "ended before its last look"
for c in range(1, clients + 1):
    mine = dumps(f"{work}/client{c}/Thornvale/User/log.txt", "mirror").get("final")
    if not mine:
        print(f"soak: client {c} {ended_early(c)}"); failed = True; kinds.add("a client's run"); continue
    # The host's look nearest in time is the one that agrees best.
    best = min(((mismatches(mine, rec), tag) for tag, rec in host.items()), key=lambda b: len(b[0]))
    later = dumps(f"{work}/client{c}/Thornvale/User/log.txt", "mirror").get("later", {})
    def moving(n):
        """A mirror still told where its walker is: moved between the two looks
        and wearing the host's health."""
        m, l = mine[n], later.get(n)
        r = host[best[1]].get(n)
        return l is not None and r is not None and l[0] == m[0] and (l[1], l[2]) != (m[1], m[2]) and m[3] == r[3]
    walking = [(n, why) for n, why in best[0] if n in mine and (on_the_way(n, mine[n]) or moving(n))]
    best = ([b for b in best[0] if b not in walking], best[1])
    print(f"client {c}: {len(mine)} mirrors, {len(best[0])} differ from the host's records ({best[1]})"
          + (f"; {len(walking)} caught walking between two of them" if walking else ""))
    # What it saw of the fight: the server's damage lines and the swings,
    # the heroes' among them.
    hits = swings = heroSwings = 0
    for line in open(f"{work}/client{c}/Thornvale/User/log.txt", errors="replace"):
        m = re.match(r"dump final seen \d+ (\d+) (\d+) (\w+)$", line.strip())
        if m:
            hits += int(m.group(1)); swings += int(m.group(2))
            heroSwings += int(m.group(2)) if m.group(3) == "hero" else 0
    print(f"client {c}: saw {hits} damage lines and {swings} swings, {heroSwings} of them the heroes'")
    if not hits or not heroSwings:
        print(f"soak: client {c} saw no fight"); failed = True; kinds.add("no fight")
    for n, why in best[0][:10]:
        print(f"  entity {n}: {why}" + (f"; three seconds on {later[n]}" if n in later else "; gone three seconds on"))
        # Its path in the host's looks around the best one, for the reader.
        at = looks.index(best[1]) if best[1] in looks else 0
        path = [(tag, host[tag].get(n)) for tag in looks[max(0, at - 3):at + 4]]
        print("    host: " + ", ".join(f"{tag} {r[1]:.1f} {r[2]:.1f} {r[3]}" if r else f"{tag} none" for tag, r in path))
    if best[0]:
        failed = True; kinds.add("desync")
# The heap the program itself holds, a minute into the fight and after: the
# sanitizer's own memory (shadow, quarantine, its allocator's caches) is in
# the resident figures but not here.
names = ["host"] + [f"client{c}" for c in range(1, clients + 1)]
for name in names:
    samples, asked, total = [], False, False
    for line in open(f"{work}/{name}/Thornvale/User/log.txt", errors="replace"):
        line = line.strip()
        if line == "printmem":
            asked = True
        elif asked and line == "Type - Total":
            total = True
        elif asked and total and line.startswith("Bytes allocated : "):
            samples.append(int(line.split(":")[1])); asked = total = False
    if len(samples) < 2:
        print(f"{name}: heap looked at {len(samples)} times"); continue
    grown = max(samples[1:]) - samples[0]
    print(f"{name}: heap {samples[0] // 2**20} MB a minute into the fight, at most {max(samples[1:]) // 2**20} MB"
          f" in {len(samples) - 1} looks after")
    if grown > max(8 * 2**20, samples[0] // 10):
        print(f"soak: {name}'s heap grew by {grown // 2**20} MB"); failed = True; kinds.add("growth")
rows = [list(map(int, l.split())) for l in open(f"{work}/rss.txt") if l.strip()]
# The first minute of the fight, with the clients' joins, sets the level (a
# short run's first look comes at its end).
base = next((r for r in rows if r[-1] >= 1), None)
base_at = base[0] if base else 0
if base and rows:
    last = rows[-1]
    for i, name in enumerate(names, 1):
        # The last sample may be a program's way out: the highest before it.
        alive = [r[i] for r in rows if r[0] >= base_at and r[i] > 0]
        peak = max(alive[:-1] or [base[i]])
        grown = peak - base[i]
        print(f"{name}: VmRSS {base[i] // 1024} MB at {base[0]} s, at most {peak // 1024} MB after")
        if grown > max(16 * 1024, base[i] // 10):
            print(f"soak: {name} grew by {grown // 1024} MB"); failed = True; kinds.add("growth")
open(f"{work}/failures", "w").write(", ".join(sorted(kinds)))
sys.exit(1 if failed else 0)
CHECK

for f in "$WORK"/*.err; do
  if grep -q "ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:" "$f"; then
    echo "soak: sanitizer report in $(basename "$f")"; head -40 "$f"; status=1; sanitizer=1
  fi
done
failures="$(cat "$WORK/failures" 2>/dev/null || true)"
if [ -n "${sanitizer:-}" ]; then failures="${failures:+$failures, }sanitizer report"; fi
[ $status = 0 ] || [ -n "$failures" ] || failures="a program's exit"
echo "soak: $DURATION s, $CLIENTS clients, 20 % loss: $([ $status = 0 ] && echo passed || echo "FAILED ($failures)")"
exit $status
