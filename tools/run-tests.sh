#!/usr/bin/env bash
# Checks the code's layout, builds everything with warnings as errors and runs
# every test headless: once as a Release build, the programs users get (and the
# optimiser's warnings: a variable it sees used uninitialised and the like), and
# once as a Debug build under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (skip that with TESSARY_NO_SANITIZE=1).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
tools/check-format.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

run() { # build folder, build type, extra cmake options...
  local dir=$1 type=$2; shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DTESSARY_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

run build/release Release
if [ "${TESSARY_NO_SANITIZE:-0}" != 1 ]; then
  # Leaks of the libraries below us that are theirs, not ours, are named in tools/lsan.supp.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0
  run build/sanitize Debug -DTESSARY_SANITIZE=ON
fi
