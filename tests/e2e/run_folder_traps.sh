#!/usr/bin/env bash
# A run folder laid with traps: a FIFO at data/demosynch.dat, a dangling link
# at data/demo.ini and a link to /dev/zero at an image's path. The demo neither
# hangs on the pipe nor writes through a link: each is refused with a line that
# names it and why, the demo plays without them and ends with status 3.
source "$(dirname "$0")/lib/common.bash"

mkdir -p "$work/elsewhere"
mkfifo data/demosynch.dat
ln -s "$work/elsewhere/settings.ini" data/demo.ini
ln -s /dev/zero data/noise.jpg
export SDL_AUDIODRIVER=dummy
"$kelm" --no-dialog --windowed --width 320 --height 180 --end 2 >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
wait_for_exit 90 || fail "the program hung"
[ "$exit_status" -eq 3 ] || fail "exit status $exit_status, not 3"
grep -qx "data/demosynch.dat: a FIFO (named pipe), not a regular file; refused" "$work/stderr.txt" ||
  fail "the FIFO is not named"
grep -qx "data/demo.ini: a symbolic link, not a regular file; refused" "$work/stderr.txt" ||
  fail "the dangling link is not named"
grep -qx "data/noise.jpg: a symbolic link, not a regular file; refused" "$work/stderr.txt" ||
  fail "the link to /dev/zero is not named"
grep -qx "Kelm: 3 failures named above (files missing, damaged, refused or not written, settings refused); the demo did not play as packed" \
  "$work/stderr.txt" || fail "no word at the end"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "something was written through the link: $(ls "$work/elsewhere")"
[ -p data/demosynch.dat ] && [ -L data/demo.ini ] && [ -L data/noise.jpg ] || fail "a trap was removed"
rm data/demosynch.dat data/demo.ini data/noise.jpg
left="$(leftover_data_files)"
[ -z "$left" ] || fail "files left in data/: $left"
echo "run_folder_traps: ok"
