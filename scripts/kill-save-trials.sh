#!/usr/bin/env bash
# Kills `nvd import --force` with SIGKILL at random moments while it replaces a large document
# (kept with backups, as File > Save keeps them), and after each kill checks with `nvd check`
# that the document, or else its newest backup, opens whole, and that it is the version it
# replaced or the one being written (told apart by `nvd tree`). Prints one line per trial and
# the counts; status 0 when nothing was lost.
#
#   scripts/kill-save-trials.sh NVD [TRIALS] [PROJECTS] [ITEMS] [PAGE-KIB]
#
# NVD is the built nvd (build/release/tools/nvd/nvd); the document is PROJECTS x ITEMS pages of
# PAGE-KIB KiB each (20 x 100 x 20 KiB by default, about 40 MB). Work goes to a folder under
# $TMPDIR (or /tmp), removed at the end.
set -euo pipefail
nvd=$(realpath "${1:?usage: kill-save-trials.sh NVD [TRIALS] [PROJECTS] [ITEMS] [PAGE-KIB]}")
trials=${2:-100}
projects=${3:-20}
items=${4:-100}
pageKib=${5:-20}
work=$(mktemp -d "${TMPDIR:-/tmp}/nv-kill-trials.XXXXXX")
trap 'rm -rf "$work"' EXIT
doc=$work/docs/notes.nvd
mkdir -p "$work/docs"

# Two versions of the folder tree, A and B: their project names tell them apart.
for version in A B; do
  awk -v root="$work/$version" -v version="$version" -v projects="$projects" -v items="$items" \
    -v bytes=$((pageKib * 1024)) 'BEGIN {
      srand(version == "A" ? 1 : 2)
      for (p = 0; p < projects; ++p) {
        folder = sprintf("%s/%s project %02d", root, version, p)
        system("mkdir -p \"" folder "\"")
        for (i = 0; i < items; ++i) {
          file = sprintf("%s/item %03d.txt", folder, i)
          text = ""
          while (length(text) < bytes) {
            line = ""
            for (w = 0; w < 12; ++w) line = line sprintf("%c%c%c%c ", 97 + int(rand() * 26),
              97 + int(rand() * 26), 97 + int(rand() * 26), 97 + int(rand() * 26))
            text = text line "\n"
          }
          printf "%s", text > file
          close(file)
        }
      }
    }'
done

# The tree each version gives, as `nvd tree` prints it.
"$nvd" import "$work/A" "$work/tree-A.nvd" >/dev/null
"$nvd" import "$work/B" "$work/tree-B.nvd" >/dev/null
"$nvd" tree "$work/tree-A.nvd" >"$work/A.tree"
"$nvd" tree "$work/tree-B.nvd" >"$work/B.tree"
size=$(stat -c %s "$work/tree-A.nvd")
rm -f "$work/tree-A.nvd" "$work/tree-B.nvd"

# The version the document at $1 holds when it opens whole: A, B, or "-".
version_of() {
  local tree
  if ! "$nvd" check "$1" >/dev/null 2>&1; then
    echo -
  elif ! tree=$("$nvd" tree "$1" 2>/dev/null); then
    echo -
  elif [[ $tree == "$(cat "$work/A.tree")" ]]; then
    echo A
  elif [[ $tree == "$(cat "$work/B.tree")" ]]; then
    echo B
  else
    echo -
  fi
}

"$nvd" import "$work/A" "$doc" >/dev/null
current=A
# A whole save's time, in milliseconds, measured on three saves.
total=0
for run in 1 2 3; do
  start=$(date +%s%N)
  "$nvd" import --force "$work/$current" "$doc" >/dev/null
  total=$((total + ($(date +%s%N) - start) / 1000000))
done
saveMs=$((total / 3))
echo "document: $size bytes; a save takes about $saveMs ms; kills at random in 0..$saveMs ms"

kept=0 replaced=0 fromBackup=0 finished=0 lost=0 leftovers=0
for ((trial = 1; trial <= trials; ++trial)); do
  [[ $current == A ]] && next=B || next=A
  delayMs=$(((RANDOM * 32768 + RANDOM) % (saveMs + 1)))
  "$nvd" import --force "$work/$next" "$doc" >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%03d' $((delayMs / 1000)) $((delayMs % 1000)))"
  kill -KILL "$pid" 2>/dev/null || true
  status=0
  wait "$pid" 2>/dev/null || status=$?
  # 128 + 9: the kill ended it; anything else: the save had ended by itself.
  if ((status == 137)); then killed=yes; else killed=no finished=$((finished + 1)); fi

  now=$([[ -e $doc ]] && version_of "$doc" || echo -)
  newest=$(find "$work/docs" -maxdepth 1 -name 'notes.backup-*.nvd' | sort | tail -1)
  temporaries=$(find "$work/docs" -maxdepth 1 -name '.notes.nvd.*.tmp' | wc -l)
  leftovers=$((leftovers + temporaries))
  outcome=
  if [[ $now == "$current" ]]; then
    kept=$((kept + 1)) outcome="document whole, old version"
  elif [[ $now == "$next" ]]; then
    replaced=$((replaced + 1)) outcome="document whole, new version"
  elif [[ -n $newest ]] && [[ $(version_of "$newest") =~ ^[AB]$ ]]; then
    fromBackup=$((fromBackup + 1)) outcome="document not whole; newest backup opens"
    cp "$newest" "$doc"
    now=$(version_of "$doc")
  else
    lost=$((lost + 1)) outcome="LOST: neither the document nor its newest backup opens"
    "$nvd" import --force "$work/$current" "$doc" >/dev/null
    now=$current
  fi
  current=$now
  printf 'trial %3d: kill at %4d ms (%s), %s; %d temporary file(s) left\n' "$trial" "$delayMs" \
    "$([[ $killed == yes ]] && echo killed || echo already done)" "$outcome" "$temporaries"
done

backups=$(find "$work/docs" -maxdepth 1 -name 'notes.backup-*.nvd' | wc -l)
echo "trials: $trials; killed during the save: $((trials - finished)); finished before the kill: $finished"
echo "document whole with the old version: $kept; with the new version: $replaced"
echo "document not whole, newest backup opened: $fromBackup; lost: $lost"
echo "temporary files seen after kills: $leftovers; backups at the end: $backups"
[[ $lost -eq 0 ]]
