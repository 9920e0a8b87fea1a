#!/usr/bin/env bash
# Builds Tessary and Pigmora and starts Tessary on a sample library in the
# program's directory (made the first time, never overwritten).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)"
build/release/tools/MakeSampleLibrary build/release/bin
exec build/release/bin/Tessary
