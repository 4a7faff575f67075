#!/usr/bin/env bash
# Installs what is missing, builds Norvane in Release and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

if [[ ! -f build/release/build.ninja ]]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build/release --target norvane -j "$(nproc)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "norvane: no display found (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session" >&2
  exit 1
fi
exec build/release/app/norvane "$@"
