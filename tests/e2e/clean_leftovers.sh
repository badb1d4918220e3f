#!/usr/bin/env bash
# `kelm -editor --clean-leftovers` removes the undo and redo snapshots earlier
# runs left in editor/, old names and new, names each one, keeps every
# recovery file and anything else, opens no window and ends with status 0.
source "$(dirname "$0")/lib/common.bash"

snapshots=("--1--2026-03-01!10-00-00-pid5.dat" "--2--2026-03-01!10-00-01-pid5.dat"
  "redo--1--2026-03-01!10-00-01-pid5.dat" "--7--2025-01-01!00-00-00.dat")
kept=("unsaved-2026-03-01!10-00-02-pid5.dat" "unsaved-2025-01-01!00-00-00.dat" "notes--1--2026.dat")
for f in "${snapshots[@]}" "${kept[@]}"; do printf 'x' >"editor/$f"; done
DISPLAY= "$kelm" -editor --clean-leftovers >"$work/stdout.txt" 2>"$work/stderr.txt" || fail "status $?"
for f in "${snapshots[@]}"; do
  [ ! -e "editor/$f" ] || fail "editor/$f is still there"
  grep -qxF "Editor: removed editor/$f" "$work/stderr.txt" || fail "editor/$f was not named"
done
for f in "${kept[@]}"; do [ -e "editor/$f" ] || fail "editor/$f was removed"; done
[ -e editor/soundtrack.wav ] || fail "the soundtrack was removed"
grep -qxF "Editor: removed 4 snapshots of earlier runs from editor/; kept 2 recovery files of unsaved edits" \
  "$work/stderr.txt" || fail "no summary"
[ "$(wc -l <"$work/stderr.txt")" -eq 5 ] || fail "more than the five lines: $(cat "$work/stderr.txt")"
echo "clean_leftovers: ok"
