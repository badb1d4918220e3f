#!/usr/bin/env bash
# Typed edits in the real window, where a key comes down before its
# character: the controllers panel finds "brightness" as it is typed; Enter
# on a key opens its time and value, and what is typed replaces them; M
# names a marker with what is typed after it. Saved with Control+S, the sync
# file differs from the one saved before in that key's line alone.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=dummy
width=960 height=540
"$kelm" -editor --no-dialog --windowed --width $width --height $height --verbose >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
win="$(wait_for_window '^Kelm$' 60)" || fail "the editor window did not appear"
wait_for_editor
key Pause

# saved: Control+S, and the dump of the sync file once it is written anew.
saved() {
  rm -f data/demosynch.dat
  key ctrl+s
  for _ in $(seq 1 300); do [ -s data/demosynch.dat ] && break; sleep 0.1; done
  [ -s data/demosynch.dat ] || fail "Control+S wrote no data/demosynch.dat"
  "$build/bin/kelm-sync" dump data/demosynch.dat >"$1" || fail "the saved file does not read back"
}
typed() { local k; for k in "$@"; do key "$k"; done; }

saved "$work/before.txt"
# The controllers panel open under the mouse; typing finds the one row.
at 0.375 0.95
typed b r i g h t n e s s Return
# Its first key after the one at 0 s, and the entry line for it.
at 0.5 0.6
typed Home Right Return
typed 3 1 period 5 space 0 period 0 3 Return
typed m d r o p Return
saved "$work/after.txt"
changes="$(diff "$work/before.txt" "$work/after.txt" | grep '^[<>]' || true)"
expected='< key 40.0139999 0.0120000001 linear zerozero
> key 31.5 0.0299999993 linear zerozero'
[ "$changes" = "$expected" ] || fail "the typed entry changed other than the one key: $changes"
awk '/^controller /{on = ($0 == "controller \"Postprocessor: brightness\"")} on && /^key 31.5 /{found = 1} END{exit !found}' \
  "$work/after.txt" || fail "the key was not typed into Postprocessor: brightness"
grep -qx '40.014 drop' editor/markers.txt || fail "the marker is not named drop at 40.014 s: $(cat editor/markers.txt)"

xdotool key --window "$win" Escape
wait_for_exit 20 || fail "ESC did not end the editor"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after ESC"
echo "editor_entry: ok"
