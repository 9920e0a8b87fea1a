#!/usr/bin/env bash
# The library on a PostgreSQL server beside the library file, and the
# concurrency run, on a private server that flushes to the disk as one in use
# does (started here, removed afterwards).
#   bench/run-server-bench.sh [build folder] [--sizes 1000,10000,100000] [--runs 5] [--seconds 60]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
[ $# -gt 0 ] && shift
sizes=1000,10000,100000 runs=5 seconds=60
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
tools/install-deps.sh test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target ServerBench GenerateLibrary
state=$(mktemp)
trap 'tests/server/test-server.sh stop "$state"' EXIT
DURABLE=1 tests/server/test-server.sh start "$state"
server=$(head -1 "$state")
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/ServerBench" --server "$server" --data "$build/bench-data" --generator "$build/tools/GenerateLibrary" \
  --sizes "$sizes" --runs "$runs"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/ServerBench" --server "$server" --concurrency "$seconds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
