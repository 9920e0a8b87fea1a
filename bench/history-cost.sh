#!/usr/bin/env bash
# What the history costs: builds HistoryCost (Release) and runs it on a library
# of 100,000 templates each changed 10 times, beside the same library without
# history (bench/HistoryCost.cpp says what it measures). The libraries are made
# anew in <build folder>/bench-data and removed at the end.
#   bench/history-cost.sh [build folder] [HistoryCost options, e.g. --templates 10000 --saves 41]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
[ $# -gt 0 ] && shift
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target HistoryCost >/dev/null
mkdir -p "$build/bench-data"
"$build/bench/HistoryCost" "$build/bench-data" "$@"
