#!/usr/bin/env bash
# An editing session in the real program: choose a controller in the panel,
# insert a key with a middle click in the key band, drag it later in time,
# save from the workspace panel and quit with ESC. The saved sync file then
# holds the new key, and no undo snapshot is left in editor/.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" SDL_DISKAUDIODELAY=0
width=960 height=540
[ ! -e data/demosynch.dat ] || fail "a loose sync file is there before the session"
"$kelm" -editor --no-dialog --windowed --width $width --height $height --verbose >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!

win="$(wait_for_window '^Kelm$' 60)" || fail "the demo window did not appear"
wait_for_editor

# The controllers panel: its title opens it, row 5 is "Postprocessor: invert colors".
at 0.375 0.95
at 0.375 0.84
press 1; release 1
# A key in the key band at half the timeline (120 s), then dragged to 0.6 (144 s).
at 0.5 0.23
press 2; release 2
press 1
at 0.55 0.23
at 0.6 0.23
release 1
wait_for_snapshot || fail "no undo snapshot was written for the edits"
# The workspace panel: its first row is "save".
at 0.05 0.95
at 0.05 0.94
press 1; release 1
saved() { [ -f data/demosynch.dat ]; }
poll_facts 60 saved || fail "save wrote no data/demosynch.dat"
kill -0 "$kelm_pid" 2>/dev/null || fail "the editor ended during the session"

xdotool key --window "$win" Escape
wait_for_exit 20 || fail "ESC did not end the editor"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after ESC"

[ -f data/demosynch.dat ] || fail "save wrote no data/demosynch.dat"
"$build/bin/kelm-sync" dump data/demosynch.dat >"$work/dump.txt" || fail "kelm-sync cannot read the saved file"
keys="$(awk '/^controller /{on = ($0 == "controller \"Postprocessor: invert colors\"")} on && /^key /{print $2}' "$work/dump.txt")"
[ "$(echo "$keys" | wc -l)" -eq 2 ] || fail "invert colors has keys: $(echo $keys)"
moved="$(echo "$keys" | tail -n 1)"
awk -v t="$moved" 'BEGIN{exit !(t > 143 && t < 145)}' || fail "the new key lies at $moved s, not near 144 s"
other="$(awk '/^controller "Postprocessor: saturation"/{on=1; next} /^controller /{on=0} on' "$work/dump.txt" | wc -l)"
[ "$other" -eq 13 ] || fail "saturation has $other keys after saving, not its 13"
left="$(ls editor | grep '^--' || true)"
[ -z "$left" ] || fail "undo snapshots left in editor/: $left"
echo "editor_session: ok (new key at $moved s)"
