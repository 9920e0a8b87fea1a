#!/usr/bin/env bash
# Builds what the sample run needs (Tessary, Pigmora, Calc and the sample
# maker) and starts Tessary on a sample library in the program's directory
# (made the first time, never overwritten).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh build
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" --target Tessary Pigmora Calc MakeSampleLibrary
build/release/tools/MakeSampleLibrary build/release/bin
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo
  echo "Tessary, Pigmora and Calc are built in build/release/bin, with the sample library."
  echo "There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so Tessary"
  echo "is not started. On a desktop, start it with:  build/release/bin/Tessary"
  exit 0
fi
exec build/release/bin/Tessary
