#!/usr/bin/env bash
# Unsaved edits survive the end of an editing session: a key inserted with a
# middle click and never saved is written to one recovery file in editor/,
# named on standard error, when the author quits with ESC, when the timeline
# runs out and when the terminal closes (SIGHUP, status 1). The sync file stays unwritten and no undo snapshot is left.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" SDL_DISKAUDIODELAY=0
width=960 height=540

# One session: start the editor with extra options, insert a key into
# "Postprocessor: invert colors", then run $1 to end it.
session() {
  local ending="$1"; shift
  "$kelm" -editor --no-dialog --windowed --width $width --height $height --verbose "$@" \
    >"$work/stdout.txt" 2>"$work/stderr.txt" &
  kelm_pid=$!
  win="$(wait_for_window '^Kelm$' 60)" || fail "the demo window did not appear"
  wait_for_editor
  at 0.375 0.95
  at 0.375 0.84
  press 1; release 1
  at 0.5 0.23
  press 2; release 2
  wait_for_snapshot || fail "no undo snapshot was written for the edit"
  "$ending"
  wait_for_exit 60 || fail "the editor did not end"
  # A signal stops the run before its end: status 1, and said so.
  local expected=0
  [ "$ending" != hang_up ] || expected=1
  [ "$exit_status" -eq "$expected" ] || fail "exit status $exit_status"
  [ "$ending" != hang_up ] || grep -qx "kelm: stopped by SIGHUP" "$work/stderr.txt" || fail "the hang-up was not named"
}

escape() { xdotool key --window "$win" Escape; }
# The run ends at --end 230 s: a seek to just before it (Tab + click at
# 229.75 s of the 240 s soundtrack) lets the timeline run out within a frame
# or two, however long the steps before took. The release may come after
# the end, so it is sent without waiting for it.
run_out() {
  key_down Tab
  at "$(awk 'BEGIN{printf "%.6f", (int(229.75 / 240 * 960) + 0.5) / 960}')" 0.7
  press 1
  xdotool mouseup 1 keyup Tab 2>/dev/null || true
}
hang_up() { kill -HUP "$kelm_pid"; }

# The session's recovery file: the one named on standard error, alone in editor/.
check_recovery() {
  local how="$1" named files keys
  named="$(sed -n 's/^Editor: unsaved edits written to \(editor\/unsaved-[^;]*\.dat\);.*/\1/p' "$work/stderr.txt")"
  [ -n "$named" ] || fail "$how: no recovery file named on standard error"
  files="$(ls editor | grep '^unsaved-' || true)"
  [ "editor/$files" = "$named" ] || fail "$how: recovery files in editor/: $files, named: $named"
  [ ! -e data/demosynch.dat ] || fail "$how: the sync file was written without a save"
  left="$(ls editor | grep '^--' || true)"
  [ -z "$left" ] || fail "$how: undo snapshots left in editor/: $left"
  "$build/bin/kelm-sync" dump "$named" >"$work/dump.txt" || fail "$how: kelm-sync cannot read $named"
  keys="$(awk '/^controller /{on = ($0 == "controller \"Postprocessor: invert colors\"")} on && /^key /{print $2}' "$work/dump.txt")"
  [ "$(echo "$keys" | wc -l)" -eq 2 ] || fail "$how: invert colors has keys: $(echo $keys)"
  rm -f "$named"
}

[ ! -e data/demosynch.dat ] || fail "a loose sync file is there before the session"
session escape
check_recovery "ESC"
session run_out --end 230
check_recovery "end of the timeline"
session hang_up
check_recovery "SIGHUP"
echo "editor_recovery: ok"
