#!/usr/bin/env bash
# Times nvd import and nvd export to .txt of a folder of small files against cp -r and cat of
# the same files, side by side in one run, and prints the ratios.
#
#   bench/nvd/run.sh [NVD] [FILES]
#
# NVD defaults to build/h-nvd/tools/nvd/nvd, FILES to 100000 (in folders of 1000).
set -euo pipefail
cd "$(dirname "$0")/../.."
nvd=$(realpath "${1:-build/h-nvd/tools/nvd/nvd}")
files=${2:-100000}
per_folder=1000

work=$(mktemp -d "${TMPDIR:-/tmp}/nvd-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A folder tree of small notes: project folders holding folders of files of 100 to 400 bytes.
python3 - "$work/notes" "$files" "$per_folder" <<'PY'
import os, random, sys
root, files, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(7)
words = "note plan idea call buy read fix write meet check send draft list test".split()
for i in range(files):
    folder = os.path.join(root, "project%02d" % (i // (per * 10)), "folder%03d" % (i // per))
    os.makedirs(folder, exist_ok=True)
    text = " ".join(random.choice(words) for _ in range(random.randint(20, 80))) + "\n"
    with open(os.path.join(folder, "note%06d.txt" % i), "w") as f:
        f.write(text)
PY
sync

seconds() {  # runs the command, prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

cat_files() { find "$work/copy" -type f -print0 | sort -z | xargs -0 cat > "$work/cat.txt"; }

t_cp=$(seconds cp -r "$work/notes" "$work/copy")
t_import=$(seconds "$nvd" import "$work/notes" "$work/notes.nvd")
t_cat=$(seconds cat_files)
t_export=$(seconds "$nvd" export "$work/notes.nvd" "$work/export.txt")

printf 'files             %d\n' "$files"
printf 'cp -r             %.3f s\n' "$t_cp"
printf 'nvd import        %.3f s   ratio %.2f (target at most 3)\n' "$t_import" \
  "$(echo "$t_import / $t_cp" | bc -l)"
printf 'cat               %.3f s\n' "$t_cat"
printf 'nvd export .txt   %.3f s   ratio %.2f (target at most 3)\n' "$t_export" \
  "$(echo "$t_export / $t_cat" | bc -l)"
printf 'document          %d bytes; export %d bytes; cat %d bytes\n' \
  "$(stat -c %s "$work/notes.nvd")" "$(stat -c %s "$work/export.txt")" "$(stat -c %s "$work/cat.txt")"
