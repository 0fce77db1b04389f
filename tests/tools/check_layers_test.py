#!/usr/bin/env python3
"""The layer check on a fixture tree (src/ and tests/) with wrong includes: it
must fail and name each of them, a stale debt too, and nothing else.

Usage: check_layers_test.py CHECK_LAYERS_SCRIPT FIXTURE_ROOT
"""
import subprocess
import sys


def main():
    script, root = sys.argv[1], sys.argv[2]
    run = subprocess.run([sys.executable, script, root + "/src", "--graph", root + "/src/CMakeLists.txt", "--tests",
                          root + "/tests"], capture_output=True, text=True)
    out = run.stdout + run.stderr
    failures = []
    if run.returncode == 0:
        failures.append("the check passed a tree with wrong includes")
    for wrong in ["engine/core/Clock.h:3: engine/core includes engine/data/Table.h from the higher folder engine/data",
                  "gamedata/Rules.cpp:3: gamedata includes app/Start.h of app, which is not below it",
                  "gamedata/tables/List.h:3: gamedata/tables includes gamedata/Rules.h from the higher folder gamedata/.",
                  "FOLDER_LAYER_DEBTS: gamedata/tables/Gone.h>gamedata/Rules.h no longer occurs",
                  "tests/gamedata/RulesTest.cpp:1: a test of gamedata includes app/Start.h of app, which is not below it",
                  "tests/engine/ClockTest.cpp:2: a test of engine includes gamedata/Rules.h of gamedata",
                  "check-layers: 6 include(s) against the graph"]:
        if wrong not in out:
            failures.append("not reported: " + wrong)
    named = {line.split(":")[0] for line in run.stdout.splitlines() if not line.startswith("check-layers:")}
    if named != {"engine/core/Clock.h", "gamedata/Rules.cpp", "gamedata/tables/List.h", "FOLDER_LAYER_DEBTS",
                 "tests/gamedata/RulesTest.cpp", "tests/engine/ClockTest.cpp"}:
        failures.append("files named: " + ", ".join(sorted(named)))
    for failure in failures:
        print(failure)
    if failures:
        print(out)
        return 1
    print("the layer check names the wrong includes of the fixture")
    return 0


if __name__ == "__main__":
    sys.exit(main())
