#!/usr/bin/env bash
# Installs what is missing, builds Norvane in Release and starts it; arguments go to the program.
# With --install [PREFIX] it instead installs Norvane, nvd and its PDF module, the menu entry, the
# icon and the document type into PREFIX (default ~/.local) and registers them with the desktop.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

if [[ "${1:-}" == "--install" ]]; then
  prefix=${2:-$HOME/.local}
  [[ -f build/release/build.ninja ]] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build build/release --target norvane nvd -j "$(nproc)"
  cmake --install build/release --prefix "$prefix"
  update-mime-database "$prefix/share/mime" 2>/dev/null || true
  update-desktop-database "$prefix/share/applications" 2>/dev/null || true
  echo "norvane: installed into $prefix"
  exit 0
fi

if [[ ! -f build/release/build.ninja ]]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build/release --target norvane -j "$(nproc)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "norvane: no display found (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session" >&2
  exit 1
fi
exec build/release/app/norvane "$@"
