#!/usr/bin/env bash
# The scene viewer left open while the scene is made: paused, it shows each
# change to the viewed file, to an image beside it and to its section in the
# run folder's data/demo.ini, and stays paused at the scene time it had. A
# damaged scene keeps the one shown and says why. A file outside the run
# folder's data/ is not watched, and --no-watch watches nothing.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=nonexistent
width=640 height=360
pack="$build/bin/kelm-pack"

said() { grep -qF -- "$1" "$work/stderr.txt"; }
wait_for_said() { poll_facts "$fact_limit" said "$1" || fail "not said: $1"; }
view() {
  "$kelm" --view-scene "$@" --windowed --width $width --height $height >"$work/stdout.txt" 2>"$work/stderr.txt" &
  kelm_pid=$!
  win="$(wait_for_window '^Kelm: ' 60)" || fail "the viewer's window did not appear"
  wait_for_fact "scene view ready" || fail "the viewer did not start"
}
quit() {
  xdotool key --window "$win" Escape
  wait_for_exit 60 || fail "ESC did not end the viewer"
  [ "$exit_status" -eq 0 ] || [ "$exit_status" -eq 3 ] || fail "the viewer ended with status $exit_status"
}

for member in arena.kelm demo.ini CREDITS_ALL.png; do
  "$pack" extract data/data.rar "data/$member" -o "$work/$member" >/dev/null || fail "cannot extract $member"
done
image="$(cd data/example && ls *.png | head -n 1)"

view data/example.kelm
said "Reload: watching " || fail "nothing is watched"
key space
wait_for_fact "scene view: .*paused" || fail "space did not pause the viewer"
wait_for_frames 2
paused_at="$(fact_time)"

cp "$work/CREDITS_ALL.png" "data/example/$image"
wait_for_said "Reload: read $work/data/example/$image again"
printf 'not a scene' >data/example.kelm.part && mv data/example.kelm.part data/example.kelm
wait_for_said "; the scene shown stays"
said "Reload: data/example.kelm: not a scene file that can be read" || fail "the damage is not named"
cp "$work/arena.kelm" data/example.kelm.part && mv data/example.kelm.part data/example.kelm
wait_for_said "Reload: shows example.kelm as it is now"
# The settings copied out are no change; a colour of the viewed section is.
cp "$work/demo.ini" data/demo.ini
awk '/^\[/{s=$0} {print} s=="[ARENA]" && !done {print "AMBIENT_COLOR=255 40 40"; done=1}' "$work/demo.ini" \
  >data/demo.ini.part
grep -q "AMBIENT_COLOR=255 40 40" data/demo.ini.part || fail "no [ARENA] section in demo.ini"
mv data/demo.ini.part data/demo.ini
wait_for_said "Reload: [ARENA] applies again"
wait_for_frames 2
[ "$(fact_time)" = "$paused_at" ] || fail "the viewer moved from $paused_at s to $(fact_time) s over the reloads"
quit

# Outside the run folder's data/: shown, not watched.
mkdir -p "$work/elsewhere"
cp "$work/arena.kelm" "$work/elsewhere/arena.kelm"
view "$work/elsewhere/arena.kelm"
said "Reload: $work/elsewhere/arena.kelm lies outside $work/data/" || fail "the file outside data/ is not said to be unwatched"
quit

view data/example.kelm --no-watch
quit
grep -q "^Reload:" "$work/stderr.txt" && fail "--no-watch watched: $(grep '^Reload:' "$work/stderr.txt" | head -1)"
echo "view_scene_reload: ok"
