#!/usr/bin/env bash
# A killed editing session loses nothing: a key inserted into "Postprocessor:
# invert colors" is in the run's recovery file within a second, before the
# run is killed with SIGKILL. The next run names that file on its notice line
# and WORKSPACE > restore loads it as one undo step; saved with Control+S,
# the sync file holds the key.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" SDL_DISKAUDIODELAY=0
width=960 height=540
start() {
  "$kelm" -editor --no-dialog --windowed --width $width --height $height --verbose >"$work/stdout.txt" 2>"$work/stderr.txt" &
  kelm_pid=$!
  win="$(wait_for_window '^Kelm$' 60)" || fail "the editor window did not appear"
  wait_for_editor
}
invert_keys() {
  "$build/bin/kelm-sync" dump "$1" | awk '/^controller /{on = ($0 == "controller \"Postprocessor: invert colors\"")} on && /^key /{n++} END{print n + 0}'
}

start
key Pause
# The controllers panel's row 5: "Postprocessor: invert colors", one key at 0 s.
at 0.375 0.95; at 0.375 0.84; press 1; release 1
at 0.5 0.23; press 2; release 2
recovery=""
for _ in $(seq 1 300); do
  recovery="$(ls editor | grep '^unsaved-' | head -n 1 || true)"
  if [ -n "$recovery" ] && [ "$(invert_keys "editor/$recovery" 2>/dev/null)" = 2 ]; then break; fi
  recovery=""
  sleep 0.1
done
[ -n "$recovery" ] || fail "no recovery file with the new key in editor/"
kill -KILL "$kelm_pid"
wait_for_exit 20 || fail "the killed editor did not end"
[ -f "editor/$recovery" ] || fail "the recovery file went with the killed run"

start
width=960 height=540
# WORKSPACE's last row, "restore" (rows: save, -, undo, -, reset, -, help, -, restore).
at 0.05 0.95; at 0.05 "$(awk 'BEGIN{print 0.95 - 8.5 / 50}')"; press 1; release 1
key ctrl+s
for _ in $(seq 1 300); do [ -f data/demosynch.dat ] && break; sleep 0.1; done
[ -f data/demosynch.dat ] || fail "Control+S wrote no data/demosynch.dat"
[ "$(invert_keys data/demosynch.dat)" = 2 ] || fail "the restored key is not in the saved file"
xdotool key --window "$win" Escape
wait_for_exit 20 || fail "ESC did not end the editor"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after ESC"
[ -f "editor/$recovery" ] || fail "restoring deleted the killed run's file"
echo "editor_restore: ok ($recovery)"
