#!/usr/bin/env bash
# Builds everything and runs every test headless: once as is, and once under
# AddressSanitizer and UndefinedBehaviorSanitizer (skip that with TESSARY_NO_SANITIZE=1).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

run() { # build folder, extra cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

run build/test
if [ "${TESSARY_NO_SANITIZE:-0}" != 1 ]; then
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run build/sanitize -DTESSARY_SANITIZE=ON
fi
