#!/usr/bin/env bash
# On a small tmpfs filled to leave a given free space (0 bytes up to more than the new document
# needs), replaces a small document by a larger one with `nvd import --force`, plain and
# encrypted: the save either succeeds or says in one line that the disk is full, and the old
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
printf 'pass phrase\n' > "$work/pass"
encrypt=(--encrypt --pass-phrase-file "$work/pass")
"$nvd" import "$work/small" "$work/small.nvd"
"$nvd" import "${encrypt[@]}" "$work/small" "$work/small-e.nvd"
"$nvd" import "$work/large" "$work/large.nvd"
echo "old document $(stat -c %s "$work/small.nvd") bytes, new $(stat -c %s "$work/large.nvd") bytes"
saved=0; full=0; other=0; extra=0; changed=0; left=0; trials=0
for kind in plain encrypted; do
  for free_kb in 0 4 8 16 32 64 128 192 256 320 400 600; do
    trials=$((trials + 1))
    mount -t tmpfs -o size=1m tmpfs "$mnt"
    old="$work/small.nvd"; args=()
    if [ "$kind" = encrypted ]; then old="$work/small-e.nvd"; args=("${encrypt[@]}"); fi
    cp "$old" "$mnt/notes.nvd"
    # Fill the rest, then give back the free space asked for.
    dd if=/dev/zero of="$mnt/.fill" bs=4k 2>/dev/null || true
    truncate -s "-${free_kb}k" "$mnt/.fill" 2>/dev/null || rm -f "$mnt/.fill"
    avail=$(df -k --output=avail "$mnt" | tail -1 | tr -d ' ')
    if out=$("$nvd" import --force "${args[@]}" "$work/large" "$mnt/notes.nvd" 2>&1); then
      saved=$((saved + 1)); result=saved
    else
      if grep -q "the disk is full" <<<"$out"; then full=$((full + 1)); result="disk full";
      else other=$((other + 1)); result=other; fi
      cmp -s "$old" "$mnt/notes.nvd" || changed=$((changed + 1))
      [ "$(wc -l <<<"$out")" -gt 1 ] && extra=$((extra + 1))
    fi
    n=$(ls -A "$mnt" | grep -vc -e '^notes.nvd$' -e '^notes.backup-' -e '^\.fill$' || true)
    left=$((left + n))
    printf '%-9s %4s KB free: %-9s %s\n' "$kind" "$avail" "$result" "${out:-}"
    umount "$mnt"
  done
done
echo "trials $trials: saved $saved, said the disk is full $full, other message $other," \
  "more than one line $extra, old document changed $changed, files left beside it $left"
