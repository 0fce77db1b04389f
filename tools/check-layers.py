#!/usr/bin/env python3
"""Fails on any #include that goes against the library graph.

The graph is written once, in src/CMakeLists.txt: every thornvale_library()
names the libraries it rests on after DEPS, and ENGINE_LAYERS orders the
engine's folders, lowest first. A file may include headers of its own
library (or engine folder) and of those below it, nothing else.

Usage: check-layers.py [SOURCE_ROOT] [--graph CMAKELISTS]
"""
import os
import re
import sys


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
    layers = re.search(r"set\(\s*ENGINE_LAYERS\s+([^)]*)\)", text)
    engine_layers = layers.group(1).split() if layers else []
    return deps, engine_layers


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


def unit_of(relative, deps, engine_layers):
    """The library (and engine folder) a path under src/ belongs to."""
    parts = relative.split("/")
    if parts[0] == "engine" and len(parts) > 2 and parts[1] in engine_layers:
        return "engine", parts[1]
    if parts[0] == "platform":
        return "platform", None
    if parts[0] in deps:
        return parts[0], None
    return None, None


def main():
    args = sys.argv[1:]
    graph = None
    if "--graph" in args:
        at = args.index("--graph")
        graph = args[at + 1]
        del args[at:at + 2]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    root = os.path.abspath(root)
    graph = graph or os.path.join(root, "CMakeLists.txt")
    deps, engine_layers = read_graph(graph)
    below = closure(deps)
    problems = []
    checked = 0
    for folder, _, files in os.walk(root):
        for file in sorted(files):
            if not file.endswith((".h", ".cpp", ".hpp", ".inc")):
                continue
            path = os.path.join(folder, file)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            lib, layer = unit_of(relative, deps, engine_layers)
            if lib is None:
                problems.append(f"{relative}: not in any library of the graph")
                continue
            checked += 1
            for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                include = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                if not include:
                    continue
                target = include.group(1)
                if "/" not in target:
                    continue  # a neighbour in the same folder
                tlib, tlayer = unit_of(target, deps, engine_layers)
                if tlib is None:
                    problems.append(f"{relative}:{number}: includes {target}, which belongs to no library")
                elif tlib == lib:
                    if layer and tlayer and engine_layers.index(tlayer) > engine_layers.index(layer):
                        problems.append(f"{relative}:{number}: engine/{layer} includes {target} from the higher "
                                        f"folder engine/{tlayer}")
                elif tlib not in below.get(lib, set()):
                    problems.append(f"{relative}:{number}: {lib} includes {target} of {tlib}, which is not below it")
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-layers: {len(problems)} include(s) against the graph")
        return 1
    print(f"check-layers: {checked} files follow the graph")
    return 0


if __name__ == "__main__":
    sys.exit(main())
