#!/usr/bin/env bash
# Wall and processor time (user + system), the median of a few runs, of
# tessary-cli's search in the texts at 100,000 templates, beside sqlite3 running
# a LIKE on the Template column of the same file (the floor: the same scan with
# nothing decoded), and of its folder export of 60,000 templates: into a new
# folder, and again over that export with nothing changed.
# The libraries are made with GenerateLibrary when they are not there yet.
#   bench/cli-speed.sh [build folder] [runs]
# e.g. bench/cli-speed.sh build/bench 3; the scratch files go to a temporary
# folder beside the libraries and are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${2:-3}
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing: apt install sqlite3" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target tessary-cli GenerateLibrary >/dev/null
cli="$build/bin/tessary-cli"
[ -x "$cli" ] || cli=$(find "$build" -name tessary-cli -type f -perm -u+x | head -n 1)
mkdir -p "$build/bench-data"
library() { # templates: the library's path, made once
  local path="$build/bench-data/cli-$1.mdb"
  [ -f "$path" ] || "$build/tools/GenerateLibrary" "$path" "$1" >/dev/null
  echo "$path"
}
search_library=$(library 100000)
export_library=$(library 60000)
scratch=$(mktemp -d "$build/bench-data/cli-speed.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Times one run of a command into $scratch/times: "wall cpu" in seconds.
timed() {
  /usr/bin/time -f '%e %U %S' -o "$scratch/time" "$@" >/dev/null
  awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$scratch/time" >>"$scratch/times"
}
# Prints the medians of $scratch/times, with the slowest wall time, and empties it.
report() { # label
  local wall cpu slowest
  wall=$(cut -d' ' -f1 "$scratch/times" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  slowest=$(cut -d' ' -f1 "$scratch/times" | sort -g | tail -n 1)
  cpu=$(cut -d' ' -f2 "$scratch/times" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf '%-50s %7s s wall (slowest %s) %6s s processor\n' "$1" "$wall" "$slowest" "$cpu"
  : >"$scratch/times"
}
: >"$scratch/times"

printf '%s, %s runs each, median; load average before: %s\n' "$(nproc) cores" "$runs" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'search --text: %s templates, library %s MB\n' 100000 $(($(stat -c %s "$search_library") / 1048576))
for term in "weekly offers" "Über uns" "no such text anywhere"; do
  found=$("$cli" --library "$search_library" search --text "$term" | wc -l)
  for ((i = 0; i < runs; i++)); do timed "$cli" --library "$search_library" search --text "$term"; done
  report "  tessary-cli \"$term\" ($found found)"
  sql="SELECT Template_Number, Description FROM Kovell WHERE Template LIKE '%$term%' ORDER BY Template_Number"
  for ((i = 0; i < runs; i++)); do timed sqlite3 -readonly "$search_library" "$sql"; done
  report "  sqlite3 LIKE \"$term\""
done

printf 'export --format folder: %s templates\n' 60000
# Each run into a folder of its own; they go at the end (on a busy disk, removing
# many thousands of files takes longer than writing them).
for ((i = 0; i < runs; i++)); do timed "$cli" --library "$export_library" export --format folder "$scratch/site$i"; done
report "  into a new folder"
for ((i = 0; i < runs; i++)); do timed "$cli" --library "$export_library" export --format folder "$scratch/site0"; done
report "  over itself, nothing changed"
printf 'load average after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
