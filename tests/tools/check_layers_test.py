#!/usr/bin/env python3
"""The layer check on a fixture tree with two includes against its graph: it
must fail and name both, and only them.

Usage: check_layers_test.py CHECK_LAYERS_SCRIPT FIXTURE_ROOT
"""
import subprocess
import sys


def main():
    script, root = sys.argv[1], sys.argv[2]
    run = subprocess.run([sys.executable, script, root, "--graph", root + "/CMakeLists.txt"],
                         capture_output=True, text=True)
    out = run.stdout + run.stderr
    failures = []
    if run.returncode == 0:
        failures.append("the check passed a tree with wrong includes")
    for wrong in ["engine/core/Clock.h:3: engine/core includes engine/data/Table.h from the higher folder engine/data",
                  "gamedata/Rules.cpp:3: gamedata includes app/Start.h of app, which is not below it",
                  "check-layers: 2 include(s) against the graph"]:
        if wrong not in out:
            failures.append("not reported: " + wrong)
    named = {line.split(":")[0] for line in run.stdout.splitlines() if not line.startswith("check-layers:")}
    if named != {"engine/core/Clock.h", "gamedata/Rules.cpp"}:
        failures.append("files named: " + ", ".join(sorted(named)))
    for failure in failures:
        print(failure)
    if failures:
        print(out)
        return 1
    print("the layer check names the two wrong includes of the fixture")
    return 0


if __name__ == "__main__":
    sys.exit(main())
