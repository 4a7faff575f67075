#!/usr/bin/env bash
# Kills `nvd import --force` at random moments while it replaces a large document, then
# counts what each kill left beside the document and whether the document, or else its
# newest backup, passes `nvd check`. WHEN is "any" (a moment anywhere in the run, reading the
# folder included) or "writing" (a moment after the new file was created, seen in /proc).
# Usage: kill-during-save.sh [NVD] [TRIALS] [WHEN]
set -euo pipefail
nvd=${1:-build/release/tools/nvd/nvd}
trials=${2:-100}
when=${3:-any}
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

now() { date +%s%N; }
# Waits until process $1 holds the new file (unnamed, or a hidden temporary) open.
wait_for_new_file() {
  local fd
  while kill -0 "$1" 2>/dev/null; do
    for fd in /proc/"$1"/fd/*; do
      case $(readlink "$fd" 2>/dev/null) in "$work/out/#"* | "$work/out/.notes.nvd."*) return 0 ;; esac
    done
  done
  return 1
}

start=$(now); "$nvd" import --force "$work/notes" "$doc" & pid=$!
wait_for_new_file "$pid" || true; created=$(now); wait "$pid"; end=$(now)
if [ "$when" = writing ]; then span=$(( (end - created) / 1000 )); else span=$(( (end - start) / 1000 )); fi
echo "document $(stat -c %s "$doc") bytes, one save $(( (end - start) / 1000 )) us," \
  "$(( (end - created) / 1000 )) us of it from the new file on; kills $when, over $span us"
left=0; killed=0; docok=0; backupok=0; neither=0
for t in $(seq 1 "$trials"); do
  "$nvd" import --force "$work/notes" "$doc" 2>/dev/null &
  pid=$!
  [ "$when" = writing ] && { wait_for_new_file "$pid" || true; }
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
