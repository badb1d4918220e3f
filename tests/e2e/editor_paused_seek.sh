#!/usr/bin/env bash
# Paused, the editor shows the picture at the time it is set to: a Tab + click
# at 81 s gives the frame that a fresh capture at 81 s gives, and one at 141 s
# (the underwater section, whose layers had not run yet) is not black and is
# the frame a fresh capture there gives. The
# layers' picture is taken with F11 while F5 hides the editor. Played into
# the end of the timeline, the editor stays, paused at 240 s, until ESC ends
# it at once.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
width=640 height=360
"$kelm" -editor --verbose --no-dialog --windowed --width $width --height $height --start 100 \
  >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
win="$(wait_for_window '^Kelm$' 60)" || fail "the demo window did not appear"
wait_for_editor
frame_bytes=$((18 + width * height * 3))
# screenshot N: F11, then waits until screenshot_N.tga is whole.
screenshot() {
  xdotool key --window "$win" F11
  for _ in $(seq 1 600); do
    [ "$(stat -c %s "screenshot_$1.tga" 2>/dev/null || echo 0)" -eq "$frame_bytes" ] && return 0
    sleep 0.1
  done
  fail "no screenshot_$1.tga"
}
# A click with Tab held puts the play position there; the frame drawn after
# it shows the new time.
seek() { key_down Tab; at "$1" 0.7; press 1; release 1; key_up Tab; }

# The layers' picture: F11 while F5 holds the editor back, after a frame or
# two drawn without it.
layers_screenshot() {
  key_down F5
  wait_for_frames 2
  screenshot "$1"
  key_up F5
}

key Pause
# x = pixel / 640 of the 240 s soundtrack: 216 is 81 s, 376 is 141 s.
seek 0.3375
layers_screenshot 0
seek 0.5875
layers_screenshot 1
"$build/bin/kelm-framecheck" --not-black screenshot_1.tga >/dev/null 2>&1 || fail "the paused picture at 141 s is black"

seek "$(awk 'BEGIN{printf "%.5f", 238.5/240}')"
key Pause  # play
# Into the end: the editor holds there, frames go on at 240 s. (A frame a
# fraction of a millisecond before the end shows as 240.000 s too; the next
# one is held.)
wait_for_time 240
wait_for_frames 2
kill -0 "$kelm_pid" 2>/dev/null || fail "the editor ended at the end of the timeline"
screenshot 2
wait_for_frames 20
screenshot 3
cmp -s screenshot_2.tga screenshot_3.tga || fail "the picture moves on after the end of the timeline"
[ "$(fact_time)" = 240.000 ] || fail "the time moved on past the end to $(fact_time) s"
xdotool key --window "$win" Escape
wait_for_exit 20 || fail "ESC did not end the editor at the end of the timeline"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after ESC"

# like_fresh SECONDS SCREENSHOT: the paused picture against a run started there.
like_fresh() {
  SDL_AUDIODRIVER=nonexistent "$kelm" --capture "$work/fresh_$1" --fps 25 --start "$1" --end "$1" --width $width \
    --height $height >"$work/capture.txt" 2>&1 || fail "the fresh capture at $1 s failed"
  "$build/bin/kelm-framecheck" "$work/fresh_$1/frame_000000.png" "$2" >"$work/check.txt" 2>&1 || {
    cp "$2" "$build/e2e-paused-seek-$1.tga"
    cat "$work/check.txt" >&2
    fail "the paused picture at $1 s is unlike a fresh one (kept as $build/e2e-paused-seek-$1.tga)"
  }
}
like_fresh 81 screenshot_0.tga
# Under water, seeked into from before its span: the ripples on the surface
# go by the side of it the camera is on at 141 s, not by the last frame drawn.
like_fresh 141 screenshot_1.tga
echo "editor_paused_seek: ok"
