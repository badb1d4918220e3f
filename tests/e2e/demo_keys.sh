#!/usr/bin/env bash
# The real program with its data pack: F11 writes screenshots, PAUSE holds the
# picture still, ESC ends the run with status 0 and no extracted file left.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
"$kelm" --no-dialog --windowed --width 640 --height 360 --start 27 --verbose >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!

win="$(wait_for_window '^Kelm$' 60)" || fail "the demo window did not appear"
wait_for_frame_loop

expected=$((18 + 640 * 360 * 3))
shot() {  # presses F11 and waits until screenshot_$1.tga is written whole
  xdotool key --window "$win" F11
  local size=0
  # A busy machine under the sanitizers can take seconds for one frame.
  for _ in $(seq 1 600); do
    size=$(stat -c %s "screenshot_$1.tga" 2>/dev/null || echo 0)
    [ "$size" -eq "$expected" ] && return 0
    sleep 0.1
  done
  fail "F11 did not write screenshot_$1.tga whole ($size of $expected bytes)"
}
shot 0
header=$(head -c 18 screenshot_0.tga | od -An -tu1 -w18 | tr -s ' ' | sed 's/^ //;s/ $//')
[ "$header" = "0 0 2 0 0 0 0 0 0 0 0 0 128 2 104 1 24 0" ] || fail "TGA header is $header"

key Pause
paused_at="$(fact_time)"
shot 1
# Frames go on while paused, at the time where the pause began.
wait_for_frames 20
shot 2
cmp -s screenshot_1.tga screenshot_2.tga || fail "the picture moved while paused"
[ "$(fact_time)" = "$paused_at" ] || fail "the time moved on from $paused_at s to $(fact_time) s while paused"
key Pause
wait_for_time "$(awk -v t="$paused_at" 'BEGIN{print t + 0.5}')"

xdotool key --window "$win" Escape
wait_for_exit 20 || fail "ESC did not end the demo"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after ESC"
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/: $left"
[ -s "$work/audio.raw" ] || fail "no sound reached the audio device"
grep -q "Protected Access: data/demo.ini --- VALID" "$work/stderr.txt" || fail "the settings file was not found"
echo "demo_keys: ok"
