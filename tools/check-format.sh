#!/usr/bin/env bash
# Checks that every C++ file keeps the layout .clang-format describes; lists the
# files that do not. tools/check-format.sh --fix lays them out instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf 'Not laid out as .clang-format says (tools/check-format.sh --fix lays them out):\n' >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "layout: ${#files[@]} files as .clang-format says"
