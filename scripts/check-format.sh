#!/usr/bin/env bash
# Fails when a C++ source of the repository differs from the layout of its .clang-format.
# Generated tables keep their layout between "// clang-format off" and "// clang-format on".
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
if [[ ${#files[@]} -eq 0 ]]; then
  echo "check-format: no sources found" >&2
  exit 1
fi
clang-format --dry-run -Werror "${files[@]}"
echo "check-format: ${#files[@]} files follow .clang-format"
