#!/usr/bin/env bash
# Copy and paste in the real program, on the beat grid of the shipped
# settings: with snapping on, two keys inserted on quarter beats, copied, and
# pasted a bar later at the play position; the paste undone and saved, then
# redone and saved again. The first save holds the two keys, the second the
# four, the pasted ones a bar (four beats of the settings' tempo) after the
# copied ones; no undo or redo snapshot is left in editor/.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" SDL_DISKAUDIODELAY=0
width=960 height=540
"$build/bin/kelm-pack" extract data/data.rar data/demo.ini -o "$work/demo.ini" >/dev/null ||
  fail "cannot read the settings from the archive"
bpm="$(awk -F= '/^\[/{s=$0} s=="[EDITOR]" && $1=="BPM"{print $2}' "$work/demo.ini")"
[ -n "$bpm" ] || fail "the shipped settings give no BPM in [EDITOR]"
quarter="$(awk -v b="$bpm" 'BEGIN{printf "%.9f", 15 / b}')"

"$kelm" -editor --no-dialog --windowed --width $width --height $height --verbose >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
win="$(wait_for_window '^Kelm$' 60)" || fail "the demo window did not appear"
wait_for_editor

# x of a time in the view from 118 s to 126 s, at the middle of its pixel.
xof() { awk -v t="$1" -v w=$width 'BEGIN{printf "%.6f", (int((t - 118) / 8 * w) + 0.5) / w}'; }
# The workspace panel's first row saves; the sync file is written whole
# under a temporary name and renamed, so a new one is complete.
written_since_stamp() { [ -f data/demosynch.dat ] && [ data/demosynch.dat -nt "$work/stamp" ]; }
save() {
  at 0.05 0.95; at 0.05 0.94; press 1; release 1
  poll_facts 60 written_since_stamp || fail "save $1 wrote no data/demosynch.dat"
  cp data/demosynch.dat "$work/$1.dat"
  touch "$work/stamp"
}
touch "$work/stamp"

key Pause
# The controllers panel's row 5: "Postprocessor: invert colors", one key at 0 s.
at 0.375 0.95; at 0.375 0.84; press 1; release 1
key g
# Zoom to 118..126 s: quarter beats 12 px apart, so keys snap to them.
at "$(awk 'BEGIN{print 118 / 240}')" 0.1; press 1; at "$(awk 'BEGIN{print 126 / 240}')" 0.1; release 1
first="$(awk -v q="$quarter" 'BEGIN{printf "%.6f", 1190 * q}')"
second="$(awk -v q="$quarter" 'BEGIN{printf "%.6f", 1202 * q}')"
pasteAt="$(awk -v q="$quarter" 'BEGIN{printf "%.6f", 1206 * q}')"
for t in "$first" "$second"; do at "$(xof "$t")" 0.21; press 2; release 2; done
at "$(xof "$first")" 0.23; press 1; release 1
key_down ctrl
at "$(xof "$second")" 0.23; press 1; release 1
key c
key_up ctrl
# The play position a bar after the first key, then the paste there.
key_down Tab; at "$(xof "$pasteAt")" 0.7; press 1; release 1; key_up Tab
key ctrl+v
key ctrl+z
save undone
key ctrl+y
save redone
kill -0 "$kelm_pid" 2>/dev/null || fail "the editor ended during the session"
xdotool key --window "$win" Escape
wait_for_exit 20 || fail "ESC did not end the editor"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after ESC"

keys_of() {
  "$build/bin/kelm-sync" dump "$work/$1.dat" >"$work/$1.txt" || fail "kelm-sync cannot read save $1"
  awk '/^controller /{on = ($0 == "controller \"Postprocessor: invert colors\"")} on && /^key /{print $2}' "$work/$1.txt"
}
near() { awk -v a="$1" -v b="$2" 'BEGIN{d = a - b; exit !(d < 0.002 && d > -0.002)}'; }
undone=($(keys_of undone))
redone=($(keys_of redone))
[ "${#undone[@]}" -eq 3 ] || fail "after undo the controller has keys ${undone[*]}, not 0 s and two new ones"
near "${undone[1]}" "$first" && near "${undone[2]}" "$second" ||
  fail "the inserted keys lie at ${undone[1]} and ${undone[2]} s, not on the quarter beats $first and $second"
[ "${#redone[@]}" -eq 5 ] || fail "after redo the controller has keys ${redone[*]}, not five"
bar="$(awk -v q="$quarter" 'BEGIN{printf "%.6f", 16 * q}')"
near "${redone[3]}" "$(awk -v a="${undone[1]}" -v b="$bar" 'BEGIN{print a + b}')" &&
  near "${redone[4]}" "$(awk -v a="${undone[2]}" -v b="$bar" 'BEGIN{print a + b}')" ||
  fail "the pasted keys lie at ${redone[3]} and ${redone[4]} s, not a bar ($bar s) after ${undone[1]} and ${undone[2]}"
left="$(ls editor | grep -E '^(redo)?--' || true)"
[ -z "$left" ] || fail "snapshots left in editor/: $left"
echo "editor_copy_paste: ok (copied ${undone[1]} and ${undone[2]} s, pasted at ${redone[3]} and ${redone[4]} s)"
