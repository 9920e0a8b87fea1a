#!/usr/bin/env bash
# Builds the benchmark (Release), runs it headless, prints the table with the
# floors and ratios, and draws the scaling plot with gnuplot. Generated
# libraries are kept in the build folder, so only the first run makes them.
#   bench/run-bench.sh [build folder] [TessaryBench options, e.g. --sizes 1000,32766 --runs 7]
# The plot goes to <build folder>/scaling.png, or to $PLOT when it is set.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
[ $# -gt 0 ] && shift
tools/install-deps.sh
if ! command -v gnuplot >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends gnuplot-nox
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target TessaryBench GenerateLibrary SqliteFloor
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
# The cycles run on a display server when Xvfb is there, so that what it keeps
# for the windows counts too.
if command -v Xvfb >/dev/null && [ -z "${TESSARY_BENCH_DISPLAY:-}" ]; then
  Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  sleep 1
  export TESSARY_BENCH_DISPLAY=:97
fi
data="$build/scaling.dat"
rm -f "$data"
"$build/bench/TessaryBench" --data "$build/bench-data" --generator "$build/tools/GenerateLibrary" \
  --floor "$build/bench/SqliteFloor" --plot-data "$data" "$@"

plot=${PLOT:-$build/scaling.png}
if [ "$(grep -vc '^#' "$data" || true)" -lt 2 ]; then
  echo "(no plot: it needs two library sizes or more)"
  exit 0
fi
clock="processor time"
[ "${TESSARY_BENCH_CLOCK:-}" = wall ] && clock="time on the wall"
gnuplot <<EOF
set terminal pngcairo size 900,560 font "DejaVu Sans,10"
set output "$plot"
set title "Tessary against library size ($clock, median)"
set logscale xy
set xlabel "templates in the library"
set ylabel "milliseconds"
set format x "%.0f"
set xrange [700:1400000]
set xtics (1000, 10000, 100000, 1000000)
set grid xtics ytics mytics
set key top left box opaque
plot "$data" using 1:2 with linespoints lw 2 pt 7 lc rgb "#1f77b4" title "keystroke, all match: Tessary", \
     "$data" using 1:3 with linespoints lw 1 dt 2 pt 6 lc rgb "#1f77b4" title "keystroke, all match: grep -i -F", \
     "$data" using 1:4 with linespoints lw 2 pt 5 lc rgb "#2ca02c" title "keystroke, 1 % match: Tessary", \
     "$data" using 1:5 with linespoints lw 1 dt 2 pt 4 lc rgb "#2ca02c" title "keystroke, 1 % match: grep -i -F", \
     "$data" using 1:6 with linespoints lw 2 pt 9 lc rgb "#d62728" title "save: after the wait to the list", \
     "$data" using 1:7 with linespoints lw 2 pt 11 lc rgb "#9467bd" title "list read (numbers, descriptions)", \
     "$data" using 1:8 with linespoints lw 1 dt 2 pt 10 lc rgb "#9467bd" title "list read: the engine alone"
EOF
echo "Plot: $plot"
