#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source of the program and its
# libraries that the build in $1 compiled (tests, benchmarks and fuzz targets aside), and fails
# on any finding.
set -euo pipefail
build=${1:?usage: check-tidy.sh BUILD-DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
folders="app|cipher|document|editor|platform|search|settings|storage|tools"
sources="^${root}/(${folders})/(?!.*(_test|Test|Fuzz|testing/)).*\\.cpp$"
headers="^${root}/(${folders})/"
status=0
"$runner" -p "$build" -j "$(nproc)" -quiet -header-filter="$headers" "$sources" >"$log" 2>&1 ||
  status=$?
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E -A3 "(warning|error):" || true)
if [[ -n "$findings" || $status -ne 0 ]]; then
  echo "${findings:-$(tail -20 "$log")}" >&2
  echo "check-tidy: clang-tidy found problems" >&2
  exit 1
fi
echo "check-tidy: no findings"
