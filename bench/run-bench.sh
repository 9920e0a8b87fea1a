#!/usr/bin/env bash
# Builds the benchmark (Release) and runs it headless. Generated libraries are
# kept in the build folder, so only the first run makes them.
#   bench/run-bench.sh [build folder] [TessaryBench options, e.g. --sizes 1000,32766 --runs 7]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
[ $# -gt 0 ] && shift
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target TessaryBench GenerateLibrary
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
"$build/bench/TessaryBench" --data "$build/bench-data" --generator "$build/tools/GenerateLibrary" "$@"
