#!/usr/bin/env bash
# A wrong archive password: every file the demo needs from the archive is
# named with the reason, the run says once that it could not play the demo as
# packed, and it ends with a non-zero status, in play mode as in capture mode.
# The password is never printed.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=dummy KELM_ARCHIVE_PASSWORD=not-this-one
for mode in play capture; do
  options=(--no-dialog --windowed --width 320 --height 180 --end 2)
  [ "$mode" = capture ] && options+=(--capture "$work/frames" --fps 1)
  "$kelm" "${options[@]}" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  kelm_pid=$!
  wait_for_exit 90 || fail "$mode: the program did not end"
  [ "$exit_status" -eq 1 ] || fail "$mode: exit status $exit_status, not 1"
  grep -qx "data/demo.ini: archive data/data.rar: wrong password" "$work/stderr.txt" ||
    fail "$mode: the settings file is not named with the reason"
  grep -qx "data/demosynch.dat: archive data/data.rar: wrong password" "$work/stderr.txt" ||
    fail "$mode: the sync file is not named with the reason"
  [ "$(grep -c 'the demo did not play as packed$' "$work/stderr.txt")" -eq 1 ] || fail "$mode: no single word at the end"
  ! grep -q "not-this-one" "$work/stderr.txt" "$work/stdout.txt" || fail "$mode: the password was printed"
  # Quiet by default: no debug lines among the failures.
  ! grep -q "^Protected Access: " "$work/stderr.txt" || fail "$mode: debug output without --verbose"
done
left="$(leftover_data_files)"
[ -z "$left" ] || fail "files left in data/: $left"
echo "wrong_password: ok"
