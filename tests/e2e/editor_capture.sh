#!/usr/bin/env bash
# Capture mode with -editor: the editor is drawn over the demo in every frame
# (so the frames differ from the plain demo's), the run needs no input, ends
# by itself with status 0 and leaves nothing behind in data/ or editor/.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=nonexistent
for mode in plain editor; do
  flag=""
  [ "$mode" = editor ] && flag="-editor"
  "$kelm" $flag --capture "$work/$mode" --fps 10 --start 30 --end 30.3 --width 320 --height 180 --verbose \
    >"$work/stdout.txt" 2>"$work/stderr.txt" &
  kelm_pid=$!
  wait_for_exit 120 || fail "$mode capture did not finish"
  [ "$exit_status" -eq 0 ] || fail "$mode capture ended with status $exit_status"
done
count=$(find "$work/editor" -name 'frame_*.png' | wc -l)
[ "$count" -eq "$(find "$work/plain" -name 'frame_*.png' | wc -l)" ] || fail "the editor run captured $count frames"
[ "$count" -ge 3 ] || fail "captured $count frames"
for f in "$work"/editor/frame_*.png; do
  cmp -s "$f" "$work/plain/${f##*/}" && fail "${f##*/} shows no editor"
done
grep -q "Loading Texture: ..//editor//button-play.png" "$work/stderr.txt" || fail "the editor's buttons were not loaded"
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/: $left"
[ -z "$(ls editor | grep '^--' || true)" ] || fail "undo snapshots left in editor/"
echo "editor_capture: ok ($count frames)"
