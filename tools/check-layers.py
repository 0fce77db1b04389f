#!/usr/bin/env python3
"""Fails on any #include that goes against the library graph.

The graph is written once, in src/CMakeLists.txt: every thornvale_library()
names the libraries it rests on after DEPS. Inside a library, folders are
layers too where a set(<LIBRARY>_LAYERS ...) orders them, lowest first ("."
is the library's own top folder). A file may include headers of its own
library (its folder and the folders below it) and of the libraries below
it, nothing else. Crossings between folders still to be mended are listed
in FOLDER_LAYER_DEBTS as "file>header"; the check fails on one that no
longer occurs, so the list only shrinks.

With --tests, the tests are checked too: a test under tests/<library>/ may
include what its library may, plus the test scaffolding (tests/support),
the test driver (tests/driver, the real start-up) and the platform (the
Linux implementations the tests run on). Test headers of a library's tests
count as that library's. tests/app, tests/driver, tests/fuzz, tests/support,
the tests' main, the fuzz targets and the driver tests (*DriverTest.cpp,
which run the whole program) sit on top of everything.

Usage: check-layers.py [SOURCE_ROOT] [--graph CMAKELISTS] [--tests TESTS_ROOT]
"""
import os
import re
import sys

SOURCE_ENDINGS = (".h", ".cpp", ".hpp", ".inc")
# Test folders that are no library of their own, and what they stand for.
TEST_FOLDERS = {"soundoutput": "sound"}
TEST_TOP = {"app", "driver", "fuzz", "support", "tools", "."}
TEST_ALWAYS = {"support", "driver", "platform"}


def read_graph(cmake_path):
    text = open(cmake_path, encoding="utf-8").read()
    # Drop comments so that a word in one never counts as a dependency.
    text = re.sub(r"#[^\n]*", "", text)
    deps = {}
    for call in re.finditer(r"thornvale_library\(\s*(\w+)(.*?)\)", text, re.S):
        name, body = call.group(1), call.group(2)
        found = re.search(r"\bDEPS\b(.*)", body, re.S)
        words = found.group(1).split() if found else []
        deps[name] = [w for w in words if re.fullmatch(r"[a-z_]+", w)]
    for name in deps:
        deps[name] = [d for d in deps[name] if d in deps]
    layers = {}
    for found in re.finditer(r"set\(\s*([A-Z]+)_LAYERS\s+([^)]*)\)", text):
        layers[found.group(1).lower()] = found.group(2).split()
    debts = set()
    found = re.search(r"set\(\s*FOLDER_LAYER_DEBTS\s+([^)]*)\)", text)
    if found:
        debts = set(found.group(1).split())
    return deps, layers, debts


def closure(deps):
    below = {}

    def visit(name, path):
        if name in below:
            return below[name]
        if name in path:
            sys.exit("check-layers: the graph has a cycle through " + " -> ".join(path + [name]))
        found = set()
        for d in deps.get(name, []):
            found.add(d)
            found |= visit(d, path + [name])
        below[name] = found
        return found

    for name in deps:
        visit(name, [])
    return below


def unit_of(relative, deps, layers):
    """The library of a path under src/ and its folder layer (None when the
    library has no folder layers)."""
    parts = relative.split("/")
    if parts[0] not in deps:
        return None, None
    if parts[0] not in layers:
        return parts[0], None
    return parts[0], parts[1] if len(parts) > 2 else "."


def source_files(root):
    for folder, _, files in os.walk(root):
        for file in sorted(files):
            if file.endswith(SOURCE_ENDINGS):
                path = os.path.join(folder, file)
                yield path, os.path.relpath(path, root).replace(os.sep, "/")


def includes(path):
    for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
        found = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
        if found and "/" in found.group(1):  # no "/": a neighbour in the same folder
            yield number, found.group(1)


def check_sources(root, deps, layers, debts, below, problems):
    checked = 0
    used_debts = set()
    for path, relative in source_files(root):
        lib, layer = unit_of(relative, deps, layers)
        if lib is None:
            problems.append(f"{relative}: not in any library of the graph")
            continue
        if layer is not None and layer not in layers[lib]:
            problems.append(f"{relative}: folder {lib}/{layer} is not among the layers of {lib}")
            continue
        checked += 1
        for number, target in includes(path):
            tlib, tlayer = unit_of(target, deps, layers)
            if tlib is None:
                problems.append(f"{relative}:{number}: includes {target}, which belongs to no library")
            elif tlib == lib:
                order = layers.get(lib)
                if order and tlayer in order and order.index(tlayer) > order.index(layer):
                    debt = f"{relative}>{target}"
                    if debt in debts:
                        used_debts.add(debt)
                    else:
                        problems.append(f"{relative}:{number}: {lib}/{layer} includes {target} from the higher "
                                        f"folder {lib}/{tlayer}")
            elif tlib not in below.get(lib, set()):
                problems.append(f"{relative}:{number}: {lib} includes {target} of {tlib}, which is not below it")
    for debt in sorted(debts - used_debts):
        problems.append(f"FOLDER_LAYER_DEBTS: {debt} no longer occurs; drop it from the list")
    return checked


def check_tests(tests_root, deps, layers, below, problems):
    checked = 0
    everything = set(deps) | TEST_ALWAYS | (TEST_TOP - {"."})
    for path, relative in source_files(tests_root):
        parts = relative.split("/")
        if parts[0] == "fixtures":
            continue
        folder = parts[0] if len(parts) > 1 else "."
        lib = TEST_FOLDERS.get(folder, folder)
        # Fuzz targets and driver tests run the whole program.
        if lib in TEST_TOP or relative.endswith(("FuzzTarget.cpp", "DriverTest.cpp")):
            allowed = everything
        elif lib in deps:
            allowed = {lib} | below.get(lib, set()) | TEST_ALWAYS
        else:
            problems.append(f"tests/{relative}: tests of no library of the graph")
            continue
        checked += 1
        for number, target in includes(path):
            tparts = target.split("/")
            tlib = TEST_FOLDERS.get(tparts[0], tparts[0])
            if tlib not in everything:
                problems.append(f"tests/{relative}:{number}: includes {target}, which belongs to no library")
            elif tlib not in allowed:
                problems.append(f"tests/{relative}:{number}: a test of {lib} includes {target} of {tlib}, "
                                f"which is not below it")
    return checked


def main():
    args = sys.argv[1:]
    options = {}
    for name in ("--graph", "--tests"):
        if name in args:
            at = args.index(name)
            options[name] = args[at + 1]
            del args[at:at + 2]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    root = os.path.abspath(root)
    graph = options.get("--graph") or os.path.join(root, "CMakeLists.txt")
    deps, layers, debts = read_graph(graph)
    below = closure(deps)
    problems = []
    checked = check_sources(root, deps, layers, debts, below, problems)
    if "--tests" in options:
        checked += check_tests(os.path.abspath(options["--tests"]), deps, layers, below, problems)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-layers: {len(problems)} include(s) against the graph")
        return 1
    print(f"check-layers: {checked} files follow the graph")
    return 0


if __name__ == "__main__":
    sys.exit(main())
