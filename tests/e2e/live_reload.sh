#!/usr/bin/env bash
# At the editor, what another program changes in data/ shows without a
# restart, while the editor stays where it was: paused at 96 s (the credits),
# the author replaces an overlay's image, and the layers' picture then equals
# a fresh capture at 96 s with the new image. A damaged image keeps the old
# one and says why; an image written in two parts 100 ms apart is read once,
# whole; the credits' scene file replaced and a colour of their section in
# data/demo.ini changed are taken, and the picture after all of it is again
# a fresh start's. The sync file written by another program over an unsaved
# edit is offered and not taken: the edit goes to the recovery file at ESC.
# With --no-watch nothing is watched.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" SDL_DISKAUDIODELAY=0
width=640 height=360
frame_bytes=$((18 + width * height * 3))
pack="$build/bin/kelm-pack"

# Waits for a line of standard error that holds $1 (a fixed string).
said() { grep -qF -- "$1" "$work/stderr.txt"; }
wait_for_said() { poll_facts "$fact_limit" said "$1" || fail "not said: $1"; }
# screenshot: F11, then waits until the next screenshot_N.tga is whole.
shot=0
screenshot() {
  xdotool key --window "$win" F11
  for _ in $(seq 1 600); do
    [ "$(stat -c %s "screenshot_$shot.tga" 2>/dev/null || echo 0)" -eq "$frame_bytes" ] && { shot=$((shot + 1)); return 0; }
    sleep 0.1
  done
  fail "no screenshot_$shot.tga"
}
# The layers' picture as $1: F11 while F5 holds the editor back, after a
# frame or two drawn without it.
layers_screenshot() {
  key_down F5
  wait_for_frames 2
  screenshot
  key_up F5
  cp "screenshot_$((shot - 1)).tga" "$work/$1.tga"
}
# The demo time of the frames drawn since: 96 s, paused.
still_at_96() {
  wait_for_frames 2
  [ "$(fact_time)" = "96.000" ] || fail "$1: the demo is at $(fact_time) s, not paused at 96 s"
}
# A fresh capture at 96 s with the files as they are now, against $1: in a
# copy of the run folder, which the editor holds meanwhile.
fresh_alike() {
  rm -rf "$work/fresh" "$work/copy"
  mkdir "$work/copy"
  cp -r data editor "$work/copy/"
  rm -f "$work/copy"/data/*.journal "$work/copy"/data/*.extract-*
  (cd "$work/copy" && SDL_AUDIODRIVER=nonexistent "$kelm" --capture "$work/fresh" --fps 25 --start 96 --end 96 \
    --width $width --height $height) >"$work/capture.txt" 2>&1 ||
    { cat "$work/capture.txt" >&2; fail "the fresh capture at 96 s failed"; }
  "$build/bin/kelm-framecheck" "$work/fresh/frame_000000.png" "$work/$1.tga" >"$work/check.txt" 2>&1 || {
    cp "$work/$1.tga" "$build/e2e-live-reload-$1.tga"
    cat "$work/check.txt" >&2
    fail "$1: unlike a fresh capture at 96 s (kept as $build/e2e-live-reload-$1.tga)"
  }
}

for member in CREDITS_ALL.png credits.kelm arena.kelm demo.ini demosynch.dat; do
  "$pack" extract data/data.rar "data/$member" -o "$work/$member" >/dev/null || fail "cannot extract $member"
done

"$kelm" -editor --verbose --no-dialog --windowed --width $width --height $height --start 95 \
  >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
win="$(wait_for_window '^Kelm$' 60)" || fail "the demo window did not appear"
wait_for_editor
said "Reload: watching " || fail "nothing is watched"

# Paused with the Pause key, then Tab + click at x = 256 / 640 of the 240 s
# soundtrack: 96 s.
key Pause
key_down Tab; at 0.4 0.7; press 1; release 1; key_up Tab
still_at_96 "the seek"
layers_screenshot before

# Another image where the credits' overlay was, in place of the archive's.
cp "$work/CREDITS_ALL.png" data/CREDITS_ZEMBLA.png
wait_for_said "Reload: read data/CREDITS_ZEMBLA.png again"
layers_screenshot image
cmp -s "$work/before.tga" "$work/image.tga" && fail "the replaced image does not show"
fresh_alike image

# A damaged image keeps the one it had, and says why.
printf 'not a png' >data/CREDITS_KUVO.png
wait_for_said "Reload: data/CREDITS_KUVO.png: not an image that can be decoded; the picture it had stays"
# Removed again, the archive's image comes back (a fresh start would not run with the damaged one).
rm data/CREDITS_KUVO.png
wait_for_said "Reload: read data/CREDITS_KUVO.png again"
# Written in two parts 100 ms apart: read once, whole.
half=$(($(stat -c %s "$work/CREDITS_ALL.png") / 2))  # the 100 ms below are the writer's, not a wait
{ head -c "$half" "$work/CREDITS_ALL.png"; sleep 0.1; tail -c "+$((half + 1))" "$work/CREDITS_ALL.png"; } \
  >data/CREDITS_TARVEN.png
wait_for_said "Reload: read data/CREDITS_TARVEN.png again"
grep -q "CREDITS_TARVEN.png: not an image" "$work/stderr.txt" && fail "the half-written image was read"
[ "$(grep -c "^Reload: .*data/CREDITS_TARVEN.png" "$work/stderr.txt")" -eq 1 ] || fail "the two-part image was read more than once"

# The credits' scene, replaced by another.
cp "$work/arena.kelm" data/credits.kelm
wait_for_said "Reload: credits shows data/credits.kelm as it is now"
# The settings copied out are no change; a colour of the credits' section is.
cp "$work/demo.ini" data/demo.ini.part && mv data/demo.ini.part data/demo.ini
awk '/^\[/{s=$0} {print} s=="[credits]" && !done {print "AMBIENT_COLOR=255 40 40"; done=1}' "$work/demo.ini" \
  >data/demo.ini.part
grep -q "AMBIENT_COLOR=255 40 40" data/demo.ini.part || fail "no [credits] section in demo.ini"
mv data/demo.ini.part data/demo.ini
wait_for_said "Reload: credits: its settings apply again"
still_at_96 "after the reloads"
layers_screenshot changed
cmp -s "$work/image.tga" "$work/changed.tga" && fail "the new scene and colour do not show"
fresh_alike changed

# An unsaved edit: a key in "Postprocessor: invert colors".
at 0.375 0.95; at 0.375 0.84; press 1; release 1
at 0.5 0.23; press 2; release 2
wait_for_snapshot || fail "no undo snapshot was written for the edit"
# Another program writes the sync file: offered, not taken.
"$build/bin/kelm-sync" dump "$work/demosynch.dat" | sed '0,/^key 0 1$/s//key 0 0.5/' >"$work/sync.txt"
"$build/bin/kelm-sync" build "$work/sync.txt" "$work/theirs.dat" >/dev/null || fail "kelm-sync build failed"
mv "$work/theirs.dat" data/demosynch.dat
wait_for_said "Reload: the sync file changed on disk: R to read it"
xdotool key --window "$win" Escape
wait_for_exit 30 || fail "ESC did not end the editor"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after ESC"
# Had the file been taken, nothing would be unsaved; what is kept is the editor's own.
named="$(sed -n 's/^Editor: unsaved edits written to \(editor\/unsaved-[^;]*\.dat\);.*/\1/p' "$work/stderr.txt")"
[ -n "$named" ] || fail "the edit was not kept as unsaved: the sync file was taken over it"
"$build/bin/kelm-sync" dump "$named" | grep -A1 '^controller "Overlay: Fade Out"' | grep -q '^key 0 1$' ||
  fail "$named holds the other program's curves"
rm -f "$named"

# --no-watch: the same editor, nothing watched.
"$kelm" -editor --verbose --no-watch --no-dialog --windowed --width $width --height $height --start 95 \
  >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
win="$(wait_for_window '^Kelm$' 60)" || fail "the demo window did not appear with --no-watch"
wait_for_editor
cp "$work/CREDITS_ALL.png" data/CREDITS_KUVO.png
xdotool key --window "$win" Escape
wait_for_exit 30 || fail "ESC did not end the editor with --no-watch"
grep -q "^Reload:" "$work/stderr.txt" && fail "--no-watch watched: $(grep '^Reload:' "$work/stderr.txt" | head -1)"
echo "live_reload: ok"
