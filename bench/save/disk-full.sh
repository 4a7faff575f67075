#!/usr/bin/env bash
# On a small tmpfs of each size, replaces a small document by a larger one with
# `nvd import --force`: the save either succeeds or says that the disk is full, and the old
# document stays byte for byte with nothing left beside it. Needs root (mount).
# Usage: disk-full.sh [NVD]
set -euo pipefail
nvd=$(realpath "${1:-build/release/tools/nvd/nvd}")
work=$(mktemp -d)
mnt="$work/mnt"
trap 'umount "$mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/small/P" "$work/large" "$mnt"
echo "a small page" > "$work/small/P/a.txt"
for i in $(seq 1 60); do head -c 3000 /dev/urandom | base64 > "$work/large/p$i.txt"; done
"$nvd" import "$work/small" "$work/small.nvd"
"$nvd" import "$work/large" "$work/large.nvd"
echo "old document $(stat -c %s "$work/small.nvd") bytes, new $(stat -c %s "$work/large.nvd") bytes"
saved=0; full=0; other=0; changed=0; left=0; sizes=0
for kb in $(seq 16 8 400); do
  sizes=$((sizes + 1))
  mount -t tmpfs -o size=${kb}k tmpfs "$mnt"
  if cp "$work/small.nvd" "$mnt/notes.nvd" 2>/dev/null; then
    if out=$("$nvd" import --force "$work/large" "$mnt/notes.nvd" 2>&1); then
      saved=$((saved + 1))
    else
      if grep -q "the disk is full" <<<"$out"; then full=$((full + 1)); else other=$((other + 1)); echo "$kb KB: $out"; fi
      cmp -s "$work/small.nvd" "$mnt/notes.nvd" || changed=$((changed + 1))
      [ "$kb" = 64 ] && echo "at $kb KB: $out"
    fi
    left=$((left + $(ls -A "$mnt" | grep -vc -e '^notes.nvd$' -e '^notes.backup-' || true)))
  fi
  umount "$mnt"
done
echo "sizes $sizes: saved $saved, said the disk is full $full, other message $other," \
  "old document changed $changed, files left beside it $left"
