#!/usr/bin/env bash
# The dialog's default ("Go" on 1920 x 1080 full screen) on a 1920 x 1200 screen
# that keeps its mode: a borderless 1920 x 1080 window at the top-left corner,
# an F11 screenshot of that size, and the whole picture in it.
source "$(dirname "$0")/lib/reference_frames.bash"
source "$(dirname "$0")/lib/common.bash"

read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
[ "$screen_w" = 1920 ] && [ "$screen_h" = 1200 ] || fail "needs a 1920 x 1200 screen, not ${screen_w} x ${screen_h}"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" SDL_DISKAUDIODELAY=0
"$kelm" --start 30 >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
dialog="$(wait_for_window '^Orbweave$' 30)" || fail "the display dialog did not appear"
wait_for_dialog
# "Go" lies at 106,153 with size 48 x 13 dialog units (1.5 x 1.625 pixels each).
xdotool mousemove --window "$dialog" $((106 * 3 / 2 + 36)) $((153 * 13 / 8 + 10)) click 1
win="$(wait_for_window '^Kelm$' 60)" || fail "the demo window did not appear"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$X" = 0 ] && [ "$Y" = 0 ] || fail "the window is at $X,$Y"
[ "$WIDTH" = 1920 ] && [ "$HEIGHT" = 1080 ] || fail "the window is ${WIDTH} x ${HEIGHT}"
grep -q "full screen 1920x1080 refused" "$work/stderr.txt" || fail "no word of the refused mode change"

wait_for_frame_loop
expected=$((18 + 1920 * 1080 * 3))
xdotool key --window "$win" F11
size=0
# A 1920 x 1080 frame under the sanitizers on a busy machine can take seconds.
for _ in $(seq 1 600); do
  size=$(stat -c %s screenshot_0.tga 2>/dev/null || echo 0)
  [ "$size" -eq "$expected" ] && break
  sleep 0.1
done
[ "$size" -eq "$expected" ] || fail "screenshot_0.tga has $size bytes, not $expected (1920 x 1080)"
header=$(head -c 18 screenshot_0.tga | od -An -tu1 -w18 | tr -s ' ' | sed 's/^ //;s/ $//')
[ "$header" = "0 0 2 0 0 0 0 0 0 0 0 0 128 7 56 4 24 0" ] || fail "TGA header is $header"
xdotool key --window "$win" Escape
wait_for_exit 20 || fail "ESC did not end the demo"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after ESC"

# The same window in capture mode, at a time of the picture check: shrunk to
# the reference's size the frame matches it, so nothing is cut off, moved or
# stretched. Rendering at four times the size rounds edges differently, hence
# the wider tolerance; a picture 60 rows off is far beyond it.
t="${reference_times[0]}"
"$kelm" --no-dialog --fullscreen --width 1920 --height 1080 --capture "$work/frames" --fps 25 --start "$t" --end "$t" \
  >"$work/stdout.txt" 2>"$work/stderr.txt" || fail "the full-screen capture failed"
"$build/bin/kelm-framecheck" --fit --tolerance 16 "$reference_dir/$(reference_name "$t")" "$work/frames/frame_000000.png" ||
  fail "the full-screen frame at $t s is unlike its reference"
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/: $left"
echo "fullscreen: ok"
