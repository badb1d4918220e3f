#!/usr/bin/env bash
# A run killed with -9 while it loads leaves its extracted copies behind. The
# next run removes them, says so, reads the archive's copies instead (which it
# deletes again) and ends with status 0; so does a temporary file that a save
# cut short left. A file of the user's is never touched.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=dummy
printf 'mine' > data/user-notes.txt
"$kelm" --no-dialog --windowed --width 320 --height 180 --end 3 >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
# The settings file lies extracted, its journal beside it, from before the
# loading phase to its end.
extracted() { [ -f data/demo.ini ] && ls data | grep -q '^extracted-.*\.journal$'; }
poll_facts 60 extracted || fail "the settings file was never extracted"
kill -9 "$kelm_pid"
wait_for_exit 10 || fail "the killed program is still there"
[ -f data/demo.ini ] || fail "the killed run left no copy; the test shows nothing"
ls data | grep -q '^extracted-.*\.journal$' || fail "the killed run left no journal"
printf 'half a save' > data/demosynch.dat.tmp-Xy12Zw

"$kelm" --no-dialog --windowed --width 320 --height 180 --end 1 --verbose >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
wait_for_exit 90 || fail "the complete run did not end"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
grep -qx "data/demo.ini: removed the copy that a run which did not finish had extracted" "$work/stderr.txt" ||
  fail "the stale copy was not named"
grep -qx "data/demosynch.dat.tmp-Xy12Zw: removed what an interrupted save left" "$work/stderr.txt" ||
  fail "the interrupted save was not named"
# Removed before anything was read: the settings were taken from the archive
# (extracted, so deleted again; a loose file would have stayed).
# The killed run may have left more than one copy: the last removal counts.
[ "$(grep -n 'removed the copy' "$work/stderr.txt" | tail -n 1 | cut -d: -f1)" -lt \
  "$(grep -n -m 1 'Protected Access: data/demo.ini --- VALID' "$work/stderr.txt" | cut -d: -f1)" ] ||
  fail "the settings were read before the clean-up"
[ "$(cat data/user-notes.txt)" = mine ] || fail "the user's file was touched"
rm data/user-notes.txt
left="$(leftover_data_files)"
[ -z "$left" ] || fail "files left in data/: $left"
echo "killed_while_loading: ok"
