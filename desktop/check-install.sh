#!/usr/bin/env bash
# Installs the build $1 into a scratch prefix and checks what the desktop finds there: the
# programs, nvd's PDF module, the help file, a valid menu entry, the icon, and the document
# type of a .nvd file ($2) by its name and by its content, with Norvane as the program that
# opens it.
set -euo pipefail
build=$1 sample=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/norvane bin/nvd lib/norvane/nvd-pdf.so share/norvane/Norvane.html \
         share/applications/norvane.desktop share/icons/hicolor/scalable/apps/norvane.svg \
         share/mime/packages/norvane.xml; do
  [[ -f "$prefix/$f" ]] || fail "missing $f"
done
[[ ! -e "$prefix/bin/Norvane.html" ]] || fail "the help file is in bin/, not in share/norvane"
"$prefix/bin/nvd" --version >/dev/null || fail "the installed nvd does not run"
# nvd starts without Qt and loads it from its PDF module, found beside it, for a PDF export.
[[ "$(readelf -d "$prefix/bin/nvd")" != *libQt* ]] || fail "the installed nvd links Qt"
"$prefix/bin/nvd" export "$sample" "$prefix/sample.pdf" || fail "the installed nvd cannot write PDF"
[[ "$(head -c 5 "$prefix/sample.pdf")" == %PDF- ]] || fail "the installed nvd's PDF is no PDF"
rm "$prefix/sample.pdf"

# The Debian package holds what the install put in place, under /usr.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  cpack -G DEB -B "$prefix/deb" --config "$build/CPackConfig.cmake" >/dev/null
  diff <(cd "$prefix" && find bin lib share -type f | sort) \
       <(dpkg-deb -c "$prefix"/deb/*.deb | awk '{print $6}' | grep -v '/$' | sed 's|^\./usr/||' | sort) ||
    fail "the Debian package differs from the install"
  rm -rf "$prefix/deb"
fi

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/norvane.desktop" || fail "invalid menu entry"
fi
if ! command -v update-mime-database >/dev/null || ! command -v xdg-mime >/dev/null; then
  echo "check-install: shared-mime-info or xdg-utils missing; document type not checked"
  exit 0
fi
update-mime-database "$prefix/share/mime" 2>/dev/null
update-desktop-database "$prefix/share/applications" 2>/dev/null || true

export XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$prefix/home" XDG_CONFIG_HOME="$prefix/home"
export XDG_CURRENT_DESKTOP=GNOME
mkdir -p "$prefix/home" "$prefix/files"
cp "$sample" "$prefix/files/notes.nvd"
cp "$sample" "$prefix/files/no-extension"
for f in notes.nvd no-extension; do
  type=$(xdg-mime query filetype "$prefix/files/$f")
  [[ "$type" == application/x-norvane ]] || fail "$f is $type, not application/x-norvane"
done
app=$(xdg-mime query default application/x-norvane)
[[ "$app" == norvane.desktop ]] || fail "a document opens with '$app', not norvane.desktop"
echo "check-install: installed files, menu entry and document type are in place"
