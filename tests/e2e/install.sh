#!/usr/bin/env bash
# Installed into a fresh prefix, the program runs from any folder: started
# from an empty one with a fresh home, the editor reads the installed data,
# saves into the user's run folder (~/.local/share/kelm), and the next start
# reads that save back: a second session adds a key to the first one's.
# Nothing is written into the prefix. The installed data/ holds only what the
# data pack makes.
source "$(dirname "$0")/lib/common.bash"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.txt" 2>&1 || { cat "$work/install.txt" >&2; fail "install failed"; }
for program in kelm kelm-pack kelm-sync kelm-assets; do
  [ -x "$prefix/bin/$program" ] || fail "no $program in $prefix/bin"
  [ -f "$prefix/share/man/man1/$program.1.gz" ] || fail "no manual page of $program"
done
[ -f "$prefix/share/doc/kelm/README.md" ] || fail "no README installed"
[ -f "$prefix/share/applications/kelm.desktop" ] || fail "no desktop entry installed"
installed="$prefix/share/kelm"
for f in data/data.rar data/music.ogg data/icon.png data/dialog.png data/example.kelm editor/soundtrack.wav; do
  [ -f "$installed/$f" ] || fail "no $f in the installed data"
done
stray="$(cd "$installed" && leftover_data_files)"
[ -z "$stray" ] || fail "files installed in data/ that the data pack does not make: $stray"

listing() { find "$prefix" -printf '%P %y %s %T@ %m\n' | sort; }
listing >"$work/prefix-before.txt"
mkdir "$work/home" "$work/empty"
user="$work/home/.local/share/kelm"
unset XDG_DATA_HOME
export HOME="$work/home" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" SDL_DISKAUDIODELAY=0
width=960 height=540

# One editing session from the empty folder: a key into "Postprocessor:
# invert colors" with a middle click at $1 of the timeline, then save and ESC.
session() {
  local x="$1" mark
  rm -f "$work/stderr.txt"
  (cd "$work/empty" && exec "$prefix/bin/kelm" -editor --no-dialog --windowed --width $width --height $height \
    --verbose) >"$work/stdout.txt" 2>"$work/stderr.txt" &
  kelm_pid=$!
  win="$(wait_for_window '^Kelm$' 60)" || fail "the demo window did not appear"
  wait_for_editor
  at 0.375 0.95
  at 0.375 0.84
  press 1; release 1
  at "$x" 0.23
  press 2; release 2
  poll_facts 60 snapshot_there || fail "no undo snapshot in the user's editor/ for the edit"
  mark="$(stat -c %i "$user/data/demosynch.dat" 2>/dev/null || echo none)"
  at 0.05 0.95
  at 0.05 0.94
  press 1; release 1
  poll_facts 60 saved_since "$mark" || fail "save wrote no $user/data/demosynch.dat"
  xdotool key --window "$win" Escape
  wait_for_exit 30 || fail "ESC did not end the editor"
  [ "$exit_status" -eq 0 ] || fail "exit status $exit_status after ESC"
}
snapshot_there() { ls "$user/editor" 2>/dev/null | grep -q '^--'; }
saved_since() { [ -f "$user/data/demosynch.dat" ] && [ "$(stat -c %i "$user/data/demosynch.dat")" != "$1" ]; }
invert_keys() {
  "$prefix/bin/kelm-sync" dump "$user/data/demosynch.dat" >"$work/dump.txt" || fail "kelm-sync cannot read the save"
  awk '/^controller /{on = ($0 == "controller \"Postprocessor: invert colors\"")} on && /^key /{n++} END{print n + 0}' \
    "$work/dump.txt"
}

session 0.5
grep -q "made the run folder $user" "$work/stderr.txt" || fail "the user's run folder was not said to be made"
[ "$(invert_keys)" -eq 2 ] || fail "the first save holds $(invert_keys) keys of invert colors, not 2"
session 0.7
[ "$(invert_keys)" -eq 3 ] || fail "the second session did not start from the first one's save: $(invert_keys) keys"
[ -z "$(ls -A "$work/empty")" ] || fail "the editor wrote into the folder it started in: $(ls -A "$work/empty")"
left="$(ls "$user/editor" | grep '^--' || true)"
[ -z "$left" ] || fail "undo snapshots left in the user's editor/: $left"
[ -z "$(cd "$user" && find data -name '*.journal' -o -name '*.extract-*')" ] || fail "extraction leftovers in $user/data"

listing >"$work/prefix-after.txt"
diff "$work/prefix-before.txt" "$work/prefix-after.txt" >"$work/diff.txt" ||
  { cat "$work/diff.txt" >&2; fail "the runs changed the installed prefix"; }
echo "install: ok"
