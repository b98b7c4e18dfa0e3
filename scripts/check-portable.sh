#!/usr/bin/env bash
# The parts of the platform that every operating system shares must build with nothing but the
# C++ standard library and our own headers: the core, the canvas and fonts, the sound data
# checks and the controls (but for a file named for one system: *_win32.cpp).
# Each file is preprocessed with the include tree shown (-H), and every header one of our files
# includes directly must be ours or the standard library's: no X11, cairo, Pango, ATK, SDL, and
# no POSIX or C library header (those belong in system/ or a backend).
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=${CXX:-c++}
std_dir=$(dirname "$(echo '#include <vector>' | "$cxx" -std=c++20 -x c++ -H -E - 2>&1 >/dev/null |
  sed -n 's/^\. //p' | head -1)")
status=0
for f in platform/core/*.cpp platform/draw/*.cpp platform/sound/*.cpp platform/controls/*.cpp; do
  case "$f" in *_win32.cpp) continue ;; esac  # a file for one system says which in its name
  "$cxx" -std=c++20 -I. -x c++ -H -E "$f" -o /dev/null 2>&1 >/dev/null |
    python3 -c '
import sys, os
source, std_dir, root = sys.argv[1], sys.argv[2], os.getcwd()
ours = lambda p: os.path.realpath(p).startswith(root + "/")
stack = [(0, True, source)]  # (depth, ours, path) of the headers open now
bad = 0
for line in sys.stdin:
    dots = len(line) - len(line.lstrip("."))
    if dots == 0 or not line[dots:].startswith(" "):
        if "error" in line: print(line.rstrip(), file=sys.stderr)  # a header not found at all
        continue
    path = line[dots + 1:].strip()
    while stack[-1][0] >= dots: stack.pop()
    parent = stack[-1]
    if parent[1] and not ours(path) and not os.path.realpath(path).startswith(std_dir):
        print(f"{parent[2]} includes {path}: not the C++ standard library", file=sys.stderr)
        bad = 1
    stack.append((dots, ours(path), path))
sys.exit(bad)
' "$f" "$(realpath "$std_dir")" || status=1
done
[ "$status" = 0 ] && echo "check-portable: core, canvas, sound checks and controls use the standard library only"

# The folders of the platform stand in layers: none includes from a folder that (through any
# others) includes from it, and the platform includes nothing of the run time or the program.
python3 - <<'PY' || status=1
import os, re, sys
include = re.compile(r'^\s*#\s*include\s+"((?:platform|runtime|program)/[^"]+)"', re.M)
edges = {}  # (from folder, to folder) -> a file that makes the edge
bad = 0
for root, _, files in os.walk("platform"):
    for name in files:
        if not name.endswith((".h", ".cpp")):
            continue
        path = os.path.join(root, name)
        for target in include.findall(open(path, encoding="utf-8").read()):
            if not target.startswith("platform/"):
                print(f"{path} includes {target}: the platform is below the run time", file=sys.stderr)
                bad = 1
                continue
            to = os.path.dirname(target)
            if to != root:
                edges.setdefault((root, to), path)
graph = {}
for a, b in edges:
    graph.setdefault(a, set()).add(b)
# Folders that reach each other: Tarjan's strongly connected components.
index, low, stack, on, comps = {}, {}, [], set(), []
def visit(v):
    index[v] = low[v] = len(index)
    stack.append(v); on.add(v)
    for w in graph.get(v, ()):
        if w not in index:
            visit(w); low[v] = min(low[v], low[w])
        elif w in on:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        comp = set()
        while True:
            w = stack.pop(); on.discard(w); comp.add(w)
            if w == v: break
        if len(comp) > 1: comps.append(comp)
for v in sorted(graph):
    if v not in index: visit(v)
for comp in comps:
    print("folders that include from each other: " + ", ".join(sorted(comp)), file=sys.stderr)
    for (a, b), path in sorted(edges.items()):
        if a in comp and b in comp:
            print(f"  {a} -> {b} ({path})", file=sys.stderr)
    bad = 1
if not bad:
    print("check-portable: the platform's folders stand in layers, below the run time")
sys.exit(bad)
PY
exit "$status"
