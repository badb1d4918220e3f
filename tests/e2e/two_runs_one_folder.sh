#!/usr/bin/env bash
# One run folder, one writer. While an editor runs, a second editor and a
# demo in the same folder refuse, naming its pid, with status 1, and write
# nothing there; the editor's snapshots carry its pid. Once it has closed,
# the folder is free again. Two demos started together both play: the second
# waits for the first's loading.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=dummy
width=640 height=360
"$kelm" -editor --no-dialog --windowed --width $width --height $height --verbose >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
editor_pid=$kelm_pid
win="$(wait_for_window '^Kelm$' 120)" || fail "the editor's window did not appear"
wait_for_editor
# An edit: a key inserted with a middle click in the key band.
at 0.5 0.23
press 2; release 2
wait_for_snapshot || fail "no undo snapshot was written for the edit"
ls editor | grep -q -- "^--1--.*-pid$editor_pid\.dat$" || fail "the snapshot does not carry the editor's pid: $(ls editor | grep '^--')"
before="$(ls -R data editor | sort)"

refused() {
  local what="$1"; shift
  set +e
  timeout 120 "$@" >"$work/second.out" 2>"$work/second.err"
  local status=$?
  set -e
  [ "$status" -eq 1 ] || fail "$what beside the editor ended with status $status, not 1: $(cat "$work/second.err")"
  grep -q "^kelm: another run (pid $editor_pid) is using the run folder .*: an editor, which keeps it until it closes" "$work/second.err" ||
    fail "$what did not name the editor's pid: $(cat "$work/second.err")"
  [ "$(wc -l <"$work/second.err")" -eq 1 ] || fail "$what said more than one line: $(cat "$work/second.err")"
  kill -0 "$editor_pid" 2>/dev/null || fail "the editor ended when $what was started"
}
refused "a second editor" "$kelm" -editor --no-dialog --windowed --width 320 --height 180
refused "a demo" "$kelm" --capture "$work/frames" --fps 10 --start 30 --end 30
refused "a clean-up" "$kelm" -editor --clean-leftovers
[ "$(ls -R data editor | sort)" = "$before" ] || fail "the refused runs changed the folder"
[ ! -e "$work/frames" ] || fail "the refused capture made its folder"

xdotool key --window "$win" Escape
wait_for_exit 30 || fail "ESC did not end the editor"
[ "$exit_status" -eq 0 ] || fail "the editor ended with status $exit_status"
[ ! -e kelm-run.pid ] || fail "the editor left its pid file"
grep -q "unsaved edits written to editor/unsaved-.*-pid$editor_pid\.dat" "$work/stderr.txt" ||
  fail "the recovery file does not carry the editor's pid"

# The folder is free again.
"$kelm" --capture "$work/frames" --fps 10 --start 30 --end 30 >"$work/stdout.txt" 2>"$work/stderr.txt" ||
  fail "a capture after the editor closed failed"

# Two demos at once: the second waits for the first's loading.
for n in 1 2; do
  "$kelm" --capture "$work/pair$n" --fps 10 --start 30 --end 30.5 >"$work/pair$n.out" 2>"$work/pair$n.err" &
  eval "pair$n=\$!"
done
for n in 1 2; do
  set +e; wait "$(eval echo "\$pair$n")"; status=$?; set -e
  if [ "$status" -eq 0 ]; then
    [ "$(ls "$work/pair$n" | wc -l)" -eq 6 ] || fail "demo $n of the pair wrote $(ls "$work/pair$n" | wc -l) frames"
  else
    fail "demo $n of the pair ended with status $status: $(cat "$work/pair$n.err")"
  fi
done
left="$(leftover_data_files)"
[ -z "$left" ] || fail "files left in data/: $left"
echo "two_runs_one_folder: ok"
