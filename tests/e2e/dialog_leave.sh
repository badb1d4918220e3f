#!/usr/bin/env bash
# "Leave" in the display dialog ends the program before any demo window opens;
# Escape in the dialog does nothing.
source "$(dirname "$0")/lib/common.bash"

# Verbose, so that any data access would show.
KELM_VERBOSE=1 "$kelm" >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
win="$(wait_for_window '^Orbweave$' 30)" || fail "the display dialog did not appear"
wait_for_dialog
mark="$(fact_mark)"
xdotool key --window "$win" Escape
wait_for_fact "dialog took key up 0x1b" "$fact_limit" "$mark" || fail "the dialog did not take Escape"
# Still there after it: the dialog goes on to take a key it ignores.
mark="$(fact_mark)"
xdotool key --window "$win" shift
wait_for_fact "dialog took key up " "$fact_limit" "$mark" || fail "Escape closed the dialog"

eval "$(xdotool getwindowgeometry --shell "$win")"
# "Leave" lies at 158,153 with size 48 x 13 dialog units (1.5 x 1.625 pixels each).
# On a busy machine the dialog may not take events yet when its window shows;
# a click it missed is given again (a second one on Leave changes nothing).
left=""
for _ in $(seq 1 10); do
  xdotool mousemove --window "$win" $((158 * 3 / 2 + 36)) $((153 * 13 / 8 + 10)) click 1 2>/dev/null || true
  if wait_for_exit 3; then left=yes; break; fi
done
[ -n "$left" ] || fail "Leave did not end the program"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Leave"
if xdotool search --name '^Kelm$' >/dev/null 2>&1; then fail "a demo window was opened"; fi
grep -q "Protected Access" "$work/stderr.txt" && fail "data was opened after Leave"
echo "dialog_leave: ok"
