#!/usr/bin/env bash
# Draws which target links what (docs/link-graph.png): the program's own targets and the system
# libraries they link, without the tests, fuzzers and benchmarks. Needs graphviz's dot.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_IGNORE_TARGETS "make-assets;lanshaji-request;probe")
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
OPTIONS
cmake -S . -B "$dir" -DBUILD_TESTING=OFF --graphviz="$dir/graph.dot" >/dev/null
dot -Tpng -Grankdir=LR "$dir/graph.dot" -o docs/link-graph.png
echo "docs/link-graph.png"
