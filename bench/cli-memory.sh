#!/usr/bin/env bash
# Peak resident memory (the system's own count, /usr/bin/time -f %M) of
# tessary-cli's export (JSON and folder) and import (JSON) of one library.
# The library is made with GenerateLibrary when it is not there yet.
#   bench/cli-memory.sh [build folder] [templates]
# e.g. bench/cli-memory.sh build/bench 100000; the scratch files go to a
# temporary folder beside the library and are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
count=${2:-100000}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target tessary-cli GenerateLibrary >/dev/null
cli="$build/bin/tessary-cli"
[ -x "$cli" ] || cli=$(find "$build" -name tessary-cli -type f -perm -u+x | head -n 1)
mkdir -p "$build/bench-data"
library="$build/bench-data/cli-$count.mdb"
[ -f "$library" ] || "$build/tools/GenerateLibrary" "$library" "$count" >/dev/null
scratch=$(mktemp -d "$build/bench-data/cli-memory.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Peak resident memory of one run in MB; the run must succeed.
peak() {
  /usr/bin/time -f %M -o "$scratch/peak" "$@" >/dev/null
  echo $(( $(cat "$scratch/peak") / 1024 ))
}

printf '%s templates, library %s MB\n' "$count" $(( $(stat -c %s "$library") / 1048576 ))
printf 'export JSON    %6s MB peak\n' "$(peak "$cli" --library "$library" export "$scratch/all.json")"
printf '  (the file: %s MB)\n' $(( $(stat -c %s "$scratch/all.json") / 1048576 ))
printf 'export folder  %6s MB peak\n' "$(peak "$cli" --library "$library" export --format folder "$scratch/folder")"
rm -rf "$scratch/folder"
"$cli" --library "$scratch/copy.mdb" create
printf 'import JSON    %6s MB peak\n' "$(peak "$cli" --library "$scratch/copy.mdb" import "$scratch/all.json")"
