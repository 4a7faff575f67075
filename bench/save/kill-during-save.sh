#!/usr/bin/env bash
# Kills `nvd import --force` at random moments while it replaces a large document, then
# counts what each kill left beside the document and whether the document, or else its
# newest backup, passes `nvd check`. Usage: kill-during-save.sh [NVD] [TRIALS]
set -euo pipefail
nvd=${1:-build/release/tools/nvd/nvd}
trials=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/notes"
for p in $(seq 1 40); do
  mkdir -p "$work/notes/P$p"
  for i in $(seq 1 50); do head -c 20000 /dev/urandom | base64 > "$work/notes/P$p/i$i.txt"; done
done
doc="$work/out/notes.nvd"
mkdir -p "$work/out"
"$nvd" import "$work/notes" "$doc"
start=$(date +%s%N); "$nvd" import --force "$work/notes" "$doc"; end=$(date +%s%N)
span=$(( (end - start) / 1000 ))  # microseconds
echo "document $(stat -c %s "$doc") bytes, one save ${span} us"
left=0; killed=0; docok=0; backupok=0; neither=0
for t in $(seq 1 "$trials"); do
  "$nvd" import --force "$work/notes" "$doc" 2>/dev/null &
  pid=$!
  sleep "$(awk -v s="$span" -v r="$RANDOM" 'BEGIN { printf "%.6f", s * (r / 32768) / 1e6 }')"
  kill -9 "$pid" 2>/dev/null && killed=$((killed + 1)) || true
  wait "$pid" 2>/dev/null || true
  n=$(find "$work/out" -name '.notes.nvd.*.tmp' | wc -l)
  left=$((left + n))
  if "$nvd" check "$doc" >/dev/null 2>&1; then
    docok=$((docok + 1))
  else
    newest=$(ls "$work/out"/notes.backup-*.nvd 2>/dev/null | sort | tail -1)
    if [ -n "$newest" ] && "$nvd" check "$newest" >/dev/null 2>&1; then
      backupok=$((backupok + 1))
    else
      neither=$((neither + 1))
    fi
  fi
done
"$nvd" import --force "$work/notes" "$doc"
after=$(find "$work/out" -name '.notes.nvd.*.tmp' | wc -l)
echo "trials $trials, killed during the save $killed, temporary files seen after a kill $left," \
  "left after the next save $after"
echo "document passes check $docok, newest backup passes check $backupok, neither $neither"
echo "backups kept: $(ls "$work/out" | grep -c '\.backup-')"
