#!/usr/bin/env bash
# The costs of opening large documents, side by side in one run: nvd tree, check and export
# against cat of the same file, the same tree of 1 KB and of 1 MB pages, the encrypted
# document against the plain one, and the peak memory of tree (pages left in the file), of
# check (every page read) and of import, against the sizes they handle.
#
#   bench/nvd/open_costs.sh [NVD [BEFORE]]
#
# NVD defaults to build/release/tools/nvd/nvd. BEFORE, another nvd (an earlier build), is
# measured on the same documents and its times are printed beside; the documents of 1 KB and
# of 1 MB pages are also written by BEFORE, so that its ratio of the two is that of its own
# file layout. ITEMS (default 100000)
# sets the largest document; BIG_PAGES=0 leaves out the 1 GB document of 1 MB pages.
# WINDOW (default build/release/bench/window/nv_window_open_bench, skipped when missing)
# opens the same documents in the main window: on $DISPLAY when it is set, else offscreen.
set -euo pipefail
cd "$(dirname "$0")/../.."
nvd=$(realpath "${1:-build/release/tools/nvd/nvd}")
window=${WINDOW:-build/release/bench/window/nv_window_open_bench}
[ -x "$window" ] && window=$(realpath "$window") || window=
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
before=${2:+$(realpath "$2")}
items=${ITEMS:-100000}
big_pages=${BIG_PAGES:-1}

work=$(mktemp -d "${TMPDIR:-/tmp}/nvd-open-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'bench pass phrase\n' > "$work/pass"

# A folder of `count` notes of `size` bytes each, in project folders of 10000 and folders of
# 1000 (so every item has its page and the tree has the window's shape of folders).
notes() {  # folder count size
  python3 - "$@" <<'PY'
import os, random, sys
root, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(7)
words = "note plan idea call buy read fix write meet check send draft list test".split()
line = " ".join(random.choice(words) for _ in range(400))
for i in range(count):
    folder = os.path.join(root, "project%02d" % (i // 10000), "folder%03d" % (i // 1000))
    os.makedirs(folder, exist_ok=True)
    text = (line * (size // len(line) + 1))[: size - 1] + "\n"
    with open(os.path.join(folder, "note%06d.txt" % i), "w") as f:
        f.write(text)
PY
}

best() {  # the least wall time of three runs of the command, in seconds
  python3 - "$@" <<'PY'
import subprocess, sys, time
times = []
for _ in range(3):
    start = time.perf_counter()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    times.append(time.perf_counter() - start)
print("%.4f" % min(times))
PY
}

peak_kb() {  # the peak resident memory of the command, in KiB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

ratio() { echo "$1 / $2" | bc -l; }
size_of() { stat -c %s "$1"; }

# The documents.
notes "$work/n1k" 1000 1024
notes "$work/n10k" 10000 1024
notes "$work/nbig" "$items" 1024
"$nvd" import "$work/n1k" "$work/d1k.nvd" >/dev/null
[ -z "$before" ] || "$before" import "$work/n1k" "$work/d1k-before.nvd" >/dev/null
"$nvd" import "$work/n10k" "$work/d10k.nvd" >/dev/null
import_kb=$(peak_kb "$nvd" import "$work/nbig" "$work/dbig.nvd")
text_bytes=$(du -sb --apparent-size "$work/nbig" | cut -f1)
"$nvd" import --encrypt --pass-phrase-file "$work/pass" "$work/nbig" "$work/dbig-enc.nvd" >/dev/null
rm -rf "$work/n1k" "$work/n10k" "$work/nbig"
if [ "$big_pages" = 1 ]; then
  notes "$work/n1m" 1000 1048576
  "$nvd" import "$work/n1m" "$work/d1m.nvd" >/dev/null
  [ -z "$before" ] || "$before" import "$work/n1m" "$work/d1m-before.nvd" >/dev/null
  rm -rf "$work/n1m"
fi
cat "$work"/*.nvd >/dev/null  # in the page cache for every reader

pass=(--pass-phrase-file "$work/pass")
row() {  # label, then the command with NVD standing for the nvd measured
  local label=$1; shift
  local now then
  now=$(best "${@/NVD/$nvd}")
  if [ -n "$before" ]; then
    then=$(best "${@/NVD/$before}")
    printf '%-34s %8.4f s   before %8.4f s   %.1fx faster\n' "$label" "$now" "$then" \
      "$(ratio "$then" "$now")"
  else
    printf '%-34s %8.4f s\n' "$label" "$now"
  fi
  eval "t_$(echo "$label" | tr 'A-Z' 'a-z' | tr -c 'a-z0-9\n' '_' | tr -d '\n')=$now"
}

big=$work/dbig.nvd
printf 'document    %d items, %d bytes (%d encrypted)\n' "$items" "$(size_of "$big")" \
  "$(size_of "$work/dbig-enc.nvd")"
row "cat" cat "$big"
row "nvd tree" NVD tree "$big"
row "nvd check" NVD check "$big"
row "nvd export .txt" NVD export "$big" "$work/out.txt"
row "nvd tree, encrypted" NVD tree "${pass[@]}" "$work/dbig-enc.nvd"
row "nvd export .txt, encrypted" NVD export "${pass[@]}" "$work/dbig-enc.nvd" "$work/out-enc.txt"
row "nvd tree, 1000 items" NVD tree "$work/d1k.nvd"
row "nvd tree, 10000 items" NVD tree "$work/d10k.nvd"
if [ "$big_pages" = 1 ]; then
  row "nvd tree, 1000 items of 1 MB" NVD tree "$work/d1m.nvd"
fi

echo
printf 'nvd tree / cat                     %5.1f   (target at most 10)\n' "$(ratio "$t_nvd_tree" "$t_cat")"
printf 'nvd check / cat                    %5.1f   (target at most 15)\n' "$(ratio "$t_nvd_check" "$t_cat")"
printf 'tree, encrypted / plain            %5.2f   (target at most 1.5)\n' \
  "$(ratio "$t_nvd_tree__encrypted" "$t_nvd_tree")"
printf 'export, encrypted / plain          %5.2f   (target at most 1.5)\n' \
  "$(ratio "$t_nvd_export__txt__encrypted" "$t_nvd_export__txt")"
if [ "$big_pages" = 1 ]; then
  printf 'tree, 1 MB pages / 1 KB pages      %5.2f   (target at most 2; %d against %d bytes)\n' \
    "$(ratio "$t_nvd_tree__1000_items_of_1_mb" "$t_nvd_tree__1000_items")" \
    "$(size_of "$work/d1m.nvd")" "$(size_of "$work/d1k.nvd")"
  if [ -n "$before" ]; then
    b1m=$(best "$before" tree "$work/d1m-before.nvd")
    b1k=$(best "$before" tree "$work/d1k-before.nvd")
    printf 'before, on files it wrote          %5.2f   (%s s against %s s; %d against %d bytes)\n' \
      "$(ratio "$b1m" "$b1k")" "$b1m" "$b1k" "$(size_of "$work/d1m-before.nvd")" \
      "$(size_of "$work/d1k-before.nvd")"
  fi
fi
printf 'tree per item, %d / 1000        %5.2f   (the process start included)\n' "$items" \
  "$(echo "($t_nvd_tree / $items) / ($t_nvd_tree__1000_items / 1000)" | bc -l)"

echo
file_kb=$(( $(size_of "$big") / 1024 ))
tree_kb=$(peak_kb "$nvd" tree "$big")
check_kb=$(peak_kb "$nvd" check "$big")
printf 'peak memory, nvd tree              %7d KiB = %.2f x the file (target well below 1)\n' \
  "$tree_kb" "$(ratio "$tree_kb" "$file_kb")"
printf 'peak memory, nvd check             %7d KiB = %.2f x the file (every page read; target at most 1.5)\n' \
  "$check_kb" "$(ratio "$check_kb" "$file_kb")"
printf 'peak memory, nvd import            %7d KiB = %.2f x the text (target at most 2)\n' \
  "$import_kb" "$(ratio "$import_kb" "$((text_bytes / 1024))")"
if [ -n "$before" ]; then
  printf 'before: tree %d KiB, check %d KiB\n' "$(peak_kb "$before" tree "$big")" \
    "$(peak_kb "$before" check "$big")"
fi

if command -v strace >/dev/null; then
  echo
  docs=("$big" "$work/d1k.nvd")
  [ "$big_pages" = 1 ] && docs+=("$work/d1m.nvd")
  for doc in "${docs[@]}"; do
    strace -c -o "$work/strace.txt" "$nvd" tree "$doc" >/dev/null
    printf 'system calls of nvd tree %-12s %s\n' "$(basename "$doc")" \
      "$(awk '$NF=="pread64"{p=$4} $NF=="total"{t=$4} END{print p" pread64, "t" in all"}' \
        "$work/strace.txt")"
  done
fi

[ -n "$window" ] || exit 0
# The window: the least of three opens of each document, each a run of its own.
window_best() {  # document [--read-pages]: the milestones of the run that was usable soonest
  local best= line
  for _ in 1 2 3; do
    line=$("$window" "$@" 2>/dev/null | grep usable_ms)
    if [ -z "$best" ] || [ "$(usable "$line")" -lt "$(usable "$best")" ]; then best=$line; fi
  done
  echo "$best"
}
usable() { sed 's/.*usable_ms=\([0-9]*\).*/\1/' <<<"$1"; }
field() { sed "s/.*$1=\\([0-9]*\\).*/\\1/" <<<"$2"; }
echo
w_big=$(window_best "$big"); echo "window, $items items        $w_big"
w_1k=$(window_best "$work/d1k.nvd"); echo "window, 1000 items         $w_1k"
if [ "$big_pages" = 1 ]; then
  w_1m=$(window_best "$work/d1m.nvd"); echo "window, 1000 items of 1 MB $w_1m"
fi
t_tree_now=$(best "$nvd" tree "$big")
for line in "$w_big" "$w_1k" ${w_1m:+"$w_1m"}; do
  if [ "$(field drawn_ms "$line")" -ge "$(field read_began_ms "$line")" ]; then
    echo "the window was drawn only after the read began: $line"
  fi
done
printf 'window usable / nvd tree, %d items %5.2f   (target at most 1.5; tree %.3f s now)\n' \
  "$items" "$(echo "$(usable "$w_big") / 1000 / $t_tree_now" | bc -l)" "$t_tree_now"
printf 'window read / nvd tree, %d items   %5.2f   (the read alone, without the start of Qt)\n' \
  "$items" "$(echo "($(field read_ended_ms "$w_big") - $(field read_began_ms "$w_big")) / 1000 / $t_tree_now" | bc -l)"
if [ "$big_pages" = 1 ]; then
  printf 'window usable, 1 MB pages / 1 KB   %5.2f   (target at most 2)\n' \
    "$(echo "$(usable "$w_1m") / $(usable "$w_1k")" | bc -l)"
fi
unread_kb=$(/usr/bin/time -f %M "$window" "$big" 2>&1 >/dev/null | tail -1)
read_kb=$(/usr/bin/time -f %M "$window" "$big" --read-pages 2>&1 >/dev/null | tail -1)
empty_kb=$(/usr/bin/time -f %M "$window" "$work/d1k.nvd" 2>&1 >/dev/null | tail -1)
printf 'peak memory, window                %7d KiB = %.2f x the file (pages unread)\n' \
  "$unread_kb" "$(ratio "$unread_kb" "$file_kb")"
printf 'peak memory, window, pages read    %7d KiB = %.2f x the file (target at most 1.5)\n' \
  "$read_kb" "$(ratio "$read_kb" "$file_kb")"
printf 'peak memory, window of 1000 items  %7d KiB (what the window costs with next to no document)\n' \
  "$empty_kb"
