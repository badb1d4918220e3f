#!/usr/bin/env bash
# An image that cannot be loaded stops the loading phase: the demo does not
# run, the reason names the file, and the program ends with status 1.
source "$(dirname "$0")/lib/common.bash"

printf 'not an image' > data/CREDITS_KUVO.png
"$kelm" --no-dialog --windowed --width 320 --height 180 >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
wait_for_exit 60 || fail "the program did not end"
[ "$exit_status" -eq 1 ] || fail "exit status $exit_status, not 1"
grep -q "^data/CREDITS_KUVO.png: not an image that can be decoded$" "$work/stderr.txt" || fail "the damaged image is not named"
grep -q "failed to load" "$work/stderr.txt" || fail "no word that loading failed"
[ -f data/CREDITS_KUVO.png ] || fail "the loose file was removed"
rm data/CREDITS_KUVO.png
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/: $left"
echo "missing_image: ok"
