#!/usr/bin/env bash
# A tap pass in the real program: record mode on, five taps of the space bar
# on "Overlay: Fade Out" around 30 s, record mode off, saved with Control+S.
# Against a save made before the pass, the dump of the sync file gains five
# key lines and loses or changes none: the taps split their segment and
# leave every other key, and every other controller, as it was.
source "$(dirname "$0")/lib/common.bash"

# The disk driver at its own pace, so the music plays in real time for the taps.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
width=960 height=540
"$kelm" -editor --no-dialog --windowed --width $width --height $height --start 28 --verbose \
  >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
win="$(wait_for_window '^Kelm$' 60)" || fail "the demo window did not appear"
wait_for_editor

# Control+S, then the saved file once it differs from $1 (or appears).
save_as() {
  key ctrl+s
  for _ in $(seq 1 300); do
    if [ -f data/demosynch.dat ] && ! cmp -s data/demosynch.dat "$2"; then break; fi
    sleep 0.1
  done
  cp data/demosynch.dat "$work/$1.dat" 2>/dev/null || fail "Control+S wrote no data/demosynch.dat"
}

: >"$work/none.dat"
save_as before "$work/none.dat"
record=(0.976 0.89)
at "${record[@]}"; press 1; release 1
for _ in 1 2 3 4 5; do key space; done
at "${record[@]}"; press 1; release 1
save_as after "$work/before.dat"
kill -0 "$kelm_pid" 2>/dev/null || fail "the editor ended during the session"
xdotool key --window "$win" Escape
wait_for_exit 20 || fail "ESC did not end the editor"

"$build/bin/kelm-sync" dump "$work/before.dat" >"$work/before.txt" || fail "kelm-sync cannot read the first save"
"$build/bin/kelm-sync" dump "$work/after.dat" >"$work/after.txt" || fail "kelm-sync cannot read the second save"
diff "$work/before.txt" "$work/after.txt" >"$work/diff.txt" || true
changed="$(grep -c '^<' "$work/diff.txt" || true)"
added="$(grep -c '^>' "$work/diff.txt" || true)"
[ "$changed" -eq 0 ] || fail "the pass changed or removed $changed lines: $(grep '^[<>]' "$work/diff.txt" | head -n 12)"
[ "$added" -eq 5 ] || fail "the pass added $added lines, not 5: $(grep '^>' "$work/diff.txt")"
# The new lines are keys of value 0 in "Overlay: Fade Out", between 28 s and 50.6 s.
awk '/^controller /{name=$0} /^key /{print name "|" $0}' "$work/after.txt" >"$work/after-keys.txt"
grep '^>' "$work/diff.txt" | sed 's/^> //' | while read -r line; do
  grep -qxF "controller \"Overlay: Fade Out\"|$line" "$work/after-keys.txt" || fail "a new line outside the fade: $line"
  awk -v l="$line" 'BEGIN{split(l, f, " "); exit !(f[2] > 28 && f[2] < 50.6 && f[3] == 0)}' ||
    fail "a new key not at value 0 between 28 s and 50.6 s: $line"
done
echo "editor_tap_pass: ok ($(grep '^>' "$work/diff.txt" | awk '{printf "%s ", $3}'))"
