#!/usr/bin/env bash
# Times nvd tree of a document of many 1 KB pages against cat of the same file, in one run, and
# counts the system calls of the tree read with strace -c.
#
#   bench/cfb/tree_vs_cat.sh [NVD] [ITEMS]
#
# NVD defaults to build/release/tools/nvd/nvd, ITEMS to 100000 (in folders of 1000).
set -euo pipefail
cd "$(dirname "$0")/../.."
nvd=$(realpath "${1:-build/release/tools/nvd/nvd}")
items=${2:-100000}

work=$(mktemp -d "${TMPDIR:-/tmp}/nvd-tree-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work/notes" "$items" <<'PY'
import os, random, sys
root, items = sys.argv[1], int(sys.argv[2])
random.seed(7)
words = "note plan idea call buy read fix write meet check send draft list test".split()
for i in range(items):
    folder = os.path.join(root, "project%02d" % (i // 10000), "folder%03d" % (i // 1000))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "note%06d.txt" % i), "w") as f:
        f.write(" ".join(random.choice(words) for _ in range(200))[:1000] + "\n")
PY
"$nvd" import "$work/notes" "$work/doc.nvd" >/dev/null
rm -rf "$work/notes"
cat "$work/doc.nvd" >/dev/null  # in the page cache for both

best() {  # the least wall time of five runs, in seconds
  python3 - "$@" <<'PY'
import subprocess, sys, time
times = []
for _ in range(5):
    start = time.perf_counter()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
    times.append(time.perf_counter() - start)
print("%.4f" % min(times))
PY
}

t_cat=$(best cat "$work/doc.nvd")
t_tree=$(best "$nvd" tree "$work/doc.nvd")
printf 'document      %d items, %d bytes\n' "$items" "$(stat -c %s "$work/doc.nvd")"
printf 'cat           %s s\n' "$t_cat"
printf 'nvd tree      %s s   ratio %.1f (target at most 10)\n' "$t_tree" \
  "$(echo "$t_tree / $t_cat" | bc -l)"
if command -v strace >/dev/null; then
  strace -c -f -o "$work/strace.txt" "$nvd" tree "$work/doc.nvd" >/dev/null
  grep -E 'pread64|read$|total' "$work/strace.txt" | sed 's/^/strace  /'
fi
