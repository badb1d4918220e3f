#!/usr/bin/env bash
# Without a display the dialog cannot be shown: the program says so and ends
# with status 1 instead of waiting for a click on a window nobody sees.
source "$(dirname "$0")/lib/common.bash"

# A display number with no server behind it.
unset DISPLAY
export DISPLAY=":$((60000 + RANDOM % 1000))"
KELM_VERBOSE=1 "$kelm" >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
wait_for_exit 20 || fail "the program kept running without a display"
[ "$exit_status" -eq 1 ] || fail "exit status $exit_status, not 1"
grep -q "the display dialog cannot be shown: no display answers: $DISPLAY" "$work/stderr.txt" ||
  fail "no word of the missing display"
grep -q "Protected Access" "$work/stderr.txt" && fail "data was opened without a display"
echo "no_display: ok"
