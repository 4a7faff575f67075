#!/usr/bin/env bash
# Kills `nvd import --force` at random moments while it replaces a large document, then
# counts what each kill left beside the document and whether the document, or else its
# newest backup, passes `nvd check`. The runs write two versions of the document in turn (one
# project renamed), so that `nvd tree` tells whether a document that passes is the version it
# replaced or the new one. WHEN is "any" (a moment anywhere in the run, reading the folder
# included) or "writing" (a moment after the new file was created, seen in /proc).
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
# The second version: the same files, the first project under another name.
cp -al "$work/notes" "$work/notes-B"
mv "$work/notes-B/P1" "$work/notes-B/Q1"
mv "$work/notes" "$work/notes-A"
doc="$work/out/notes.nvd"
mkdir -p "$work/out"
for v in B A; do
  "$nvd" import --force "$work/notes-$v" "$doc" >/dev/null
  "$nvd" tree "$doc" >"$work/$v.tree"
done
current=A
# The version the document $1 holds when it passes check: A, B, or "-".
version_of() {
  local tree
  "$nvd" check "$1" >/dev/null 2>&1 && tree=$("$nvd" tree "$1" 2>/dev/null) || { echo -; return; }
  for v in A B; do [ "$tree" = "$(cat "$work/$v.tree")" ] && { echo $v; return; }; done
  echo -
}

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

start=$(now); "$nvd" import --force "$work/notes-A" "$doc" & pid=$!
wait_for_new_file "$pid" || true; created=$(now); wait "$pid"; end=$(now)
if [ "$when" = writing ]; then span=$(( (end - created) / 1000 )); else span=$(( (end - start) / 1000 )); fi
echo "document $(stat -c %s "$doc") bytes, one save $(( (end - start) / 1000 )) us," \
  "$(( (end - created) / 1000 )) us of it from the new file on; kills $when, over $span us"
left=0; killed=0; docok=0; backupok=0; neither=0; replaced=0; written=0; other=0
for t in $(seq 1 "$trials"); do
  [ "$current" = A ] && next=B || next=A
  "$nvd" import --force "$work/notes-$next" "$doc" 2>/dev/null &
  pid=$!
  [ "$when" = writing ] && { wait_for_new_file "$pid" || true; }
  sleep "$(awk -v s="$span" -v r="$RANDOM" 'BEGIN { printf "%.6f", s * (r / 32768) / 1e6 }')"
  kill -9 "$pid" 2>/dev/null || true
  # 128 + 9: ended by the kill (a run that had ended by itself is no kill during the save).
  status=0
  wait "$pid" 2>/dev/null || status=$?
  [ "$status" -eq 137 ] && killed=$((killed + 1))
  n=$(find "$work/out" -name '.notes.nvd.*.tmp' | wc -l)
  left=$((left + n))
  v=$(version_of "$doc")
  if [ "$v" != - ]; then
    docok=$((docok + 1))
    if [ "$v" = "$current" ]; then replaced=$((replaced + 1)); else written=$((written + 1)); fi
  elif "$nvd" check "$doc" >/dev/null 2>&1; then
    docok=$((docok + 1)) other=$((other + 1))
  else
    newest=$(ls "$work/out"/notes.backup-*.nvd 2>/dev/null | sort | tail -1)
    v=$([ -n "$newest" ] && version_of "$newest" || echo -)
    if [ "$v" != - ]; then
      backupok=$((backupok + 1))
    else
      neither=$((neither + 1))
    fi
  fi
  [ "$v" != - ] && current=$v
done
"$nvd" import --force "$work/notes-A" "$doc"
after=$(find "$work/out" -name '.notes.nvd.*.tmp' | wc -l)
echo "trials $trials, killed during the save $killed, temporary files seen after a kill $left," \
  "left after the next save $after"
echo "document passes check $docok (the version it replaced $replaced, the new one $written," \
  "neither $other), newest backup passes check $backupok, neither $neither"
echo "backups kept: $(ls "$work/out" | grep -c '\.backup-')"
