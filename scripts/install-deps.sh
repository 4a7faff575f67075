#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "test", testing) Norvane needs.
# Quiet and quick when everything is already there.
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libssl-dev
                libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev libsodium-dev)
test_packages=(clang libclang-rt-14-dev clang-format clang-tidy python3 python3-olefile libgsf-bin pandoc
               desktop-file-utils shared-mime-info xdg-utils libglib2.0-bin dpkg-dev libglib2.0-0)
# pdftotext and pdfimages read the PDF that printing and export write.
test_packages+=(poppler-utils)
# Search: Unicode case folding; ripgrep is the yardstick of its benchmark.
build_packages+=(libicu-dev)
test_packages+=(ripgrep)
# The reference reader and writer of RTF for the interop test of pages.
test_packages+=(libreoffice-writer-nogui)
# A private session bus for the test of the desktop's appearance preference.
test_packages+=(dbus-daemon)

packages=("${build_packages[@]}")
if [[ "${1:-}" == "test" ]]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "norvane: installing ${missing[*]} needs root or sudo" >&2; exit 1; }
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
