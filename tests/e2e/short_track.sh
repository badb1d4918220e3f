#!/usr/bin/env bash
# A music file cut short ends long before the timeline: the demo says so once
# and goes on on its own clock to the end, with status 0.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
head -c 40000 data/music.ogg > "$work/cut.ogg"
mv "$work/cut.ogg" data/music.ogg
"$kelm" --no-dialog --windowed --width 320 --height 180 --end 5 >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
wait_for_exit 90 || fail "the demo did not end"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
[ "$(grep -c '^Music: the track ended at [0-9.]* s, before the demo.s end at 5.00 s; the demo goes on on its own clock$' \
  "$work/stderr.txt")" -eq 1 ] || fail "no single line on the short track"
echo "short_track: ok"
