# Shared steps of the end-to-end scripts: a private copy of the run folder,
# waiting for windows, and checks that end the script with a clear message.
set -euo pipefail

build="$(cd "${1:?usage: script BUILD_DIR}" && pwd)"
kelm="$build/bin/kelm"
work="$(mktemp -d)"
cleanup() {
  if [ -n "${kelm_pid:-}" ] && kill -0 "$kelm_pid" 2>/dev/null; then kill "$kelm_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The program's standard error is shown without the frame lines of its facts.
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/stderr.txt" ] && grep -v '^fact: frame ' "$work/stderr.txt" | tail -n 20 >&2
  exit 1
}

[ -x "$kelm" ] || fail "no program at $kelm"
[ -f "$build/run/data/data.rar" ] || fail "no data pack at $build/run/data/data.rar"
cp -r "$build/run/." "$work/"
cd "$work"
# The tests run on the data pack as built: what the program itself writes in
# a run folder (an author's save, editor snapshots and recovery files,
# screenshots, journals and temporary files of a run that died) stays out of
# the copy, so runs of the demo from build/run cannot change what they see.
rm -f kelm-run.pid data/demosynch.dat data/*.journal data/*.extract-* data/*.tmp-* editor/*.dat editor/*.tmp-* screenshot_*.tga

# Waits up to $2 seconds for a visible window whose name matches $1; prints its id.
wait_for_window() {
  local pattern="$1" limit="${2:-30}" id=""
  for _ in $(seq 1 $((limit * 10))); do
    id="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)"
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    if [ -n "${kelm_pid:-}" ] && ! kill -0 "$kelm_pid" 2>/dev/null; then return 1; fi
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for the program to end; sets exit_status.
wait_for_exit() {
  local limit="${1:-30}"
  for _ in $(seq 1 $((limit * 10))); do
    if ! kill -0 "$kelm_pid" 2>/dev/null; then
      set +e; wait "$kelm_pid"; exit_status=$?; set -e
      kelm_pid=""
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Files in data/ other than the archive, the music and the dialog's loose artwork.
# The import example (example.kelm, its textures in example/) lies loose beside
# the archive by design.
leftover_data_files() {
  find data -maxdepth 1 -type f ! -name data.rar ! -name dialog.png ! -name icon.png ! -name music.ogg \
    ! -name example.kelm -printf '%f\n'
}

# Facts: with KELM_FACTS set the program writes lines on standard error
# that say what it has done ("fact: frame loop started at 27.000 s", "fact:
# editor ready at ...", "fact: dialog drawn", and after every frame "fact:
# frame N at T s", with "after input ..." and the messages taken before it
# was drawn). The steps below send input and wait until a frame drawn after
# it is on record, so that no script sleeps to wait for the program. They
# read the log in $fact_log: start the program with its standard error in
# $work/stderr.txt.
export KELM_FACTS=1
fact_log="$work/stderr.txt"
# Seconds to wait for one fact; a loaded machine under the sanitizers can be
# ten times slower than a quiet one, and a wait ends as soon as the fact is there.
fact_limit="${fact_limit:-120}"

# The number of whole lines in the log: facts after it are new.
fact_mark() { if [ -f "$fact_log" ]; then wc -l <"$fact_log"; else echo 0; fi; }
# new_facts MARK: the fact lines after line MARK of the log.
new_facts() { tail -n +"$(($1 + 1))" "$fact_log" 2>/dev/null | grep '^fact: ' || true; }
program_gone() { [ -n "${kelm_pid:-}" ] && ! kill -0 "$kelm_pid" 2>/dev/null; }

# poll_facts LIMIT COMMAND...: runs COMMAND every tenth of a second until it
# succeeds (0), or LIMIT seconds pass or the program ends (1).
poll_facts() {
  local limit="$1" i
  shift
  for ((i = 0; i < limit * 10; ++i)); do
    "$@" && return 0
    if program_gone; then "$@"; return; fi
    sleep 0.1
  done
  return 1
}
fact_matches_after() { new_facts "$1" | grep -Eq "$2"; }
# fact_count_after MARK REGEX: how often REGEX occurs in the facts after MARK.
fact_count_after() { new_facts "$1" | grep -Eo "$2" | wc -l; }
fact_count_reaches() { [ "$(fact_count_after "$1" "$2")" -ge "$3" ]; }

# wait_for_fact REGEX [LIMIT] [MARK]: waits for a fact line (after line MARK
# of the log, 0 by default) that begins with the extended regular expression.
wait_for_fact() { poll_facts "${2:-$fact_limit}" fact_matches_after "${3:-0}" "^fact: ($1)"; }

# Waits until the demo's frame loop runs: loading is over, input is taken.
wait_for_frame_loop() {
  wait_for_fact "frame loop started at " || fail "the frame loop did not start"
}

# Waits until the editor has started and drawn its first frame: clicks may
# follow (the loading phase moves the mouse itself, so they must wait for it).
wait_for_editor() {
  wait_for_fact "editor ready at " || fail "the editor did not start"
  kill -0 "$kelm_pid" 2>/dev/null || fail "the demo ended early"
}

# Waits until the display dialog has drawn itself: it takes clicks from then on.
wait_for_dialog() { wait_for_fact "dialog drawn" || fail "the display dialog was not drawn"; }

# wait_for_frames N: waits until N more frames have been drawn.
wait_for_frames() {
  local mark
  mark="$(fact_mark)"
  poll_facts "$fact_limit" fact_count_reaches "$mark" '^fact: frame ' "$1" || fail "$1 more frames were not drawn"
}

# The demo time of the last frame on record.
fact_time() { grep '^fact: frame ' "$fact_log" | tail -n 1 | sed 's/.* at \([-0-9.]*\) s.*/\1/'; }
time_reached() { awk -v t="$(fact_time)" -v s="$1" 'BEGIN{exit !(t != "" && t + 0 >= s + 0)}'; }
# wait_for_time SECONDS [LIMIT]: waits until a frame at demo time SECONDS or later is drawn.
wait_for_time() {
  poll_facts "${2:-$fact_limit}" time_reached "$1" || fail "the demo did not reach $1 s (at $(fact_time) s)"
}

# Input steps: each sends its input and returns once a frame drawn after the
# program took it is on record.
# inputs_taken MARK WHAT REGEX...: waits until each REGEX matches a fact after MARK.
all_facts_after() {
  local mark="$1" pattern
  shift
  for pattern in "$@"; do fact_matches_after "$mark" "$pattern" || return 1; done
}
inputs_taken() {
  local mark="$1" what="$2"
  shift 2
  poll_facts "$fact_limit" all_facts_after "$mark" "$@" || fail "the program did not take $what"
}
# The mouse position of the last mouse message taken, as "X,Y" in client pixels.
last_mouse_position() { grep -Eo ' 0x20[0-9a]@[-0-9]+,[-0-9]+' "$fact_log" 2>/dev/null | tail -n 1 | sed 's/.*@//'; }

# Mouse steps in the editor's window $win of $width x $height pixels. Positions
# are in the unit square (origin bottom left); the window is 16:9, so the
# viewport fills it. A move to where the program last saw the mouse sends
# nothing and waits for nothing.
at() {
  local x y mark
  x="$(awk -v x="$1" -v w="$width" 'BEGIN{printf "%d", x*w}')"
  y="$(awk -v y="$2" -v h="$height" 'BEGIN{printf "%d", (1-y)*h}')"
  [ "$(last_mouse_position)" = "$x,$y" ] && return 0
  mark="$(fact_mark)"
  xdotool mousemove --window "$win" "$x" "$y"
  inputs_taken "$mark" "the mouse at $x,$y" " 0x20[0-9a]@$x,$y( |$)"
}
# press BUTTON, release BUTTON: xdotool's buttons (1 left, 2 middle, 3 right,
# 4 and 5 the wheel, which has no release).
button_message() {
  case "$1:$2" in
    1:down) echo 0x201 ;; 1:up) echo 0x202 ;; 2:down) echo 0x207 ;; 2:up) echo 0x208 ;;
    3:down) echo 0x204 ;; 3:up) echo 0x205 ;; [45]:down) echo 0x20a ;; *) echo "" ;;
  esac
}
press() {
  local mark message
  message="$(button_message "$1" down)"
  mark="$(fact_mark)"
  xdotool mousedown "$1"
  [ -z "$message" ] || inputs_taken "$mark" "button $1 down" " $message@"
}
release() {
  local mark message
  message="$(button_message "$1" up)"
  mark="$(fact_mark)"
  xdotool mouseup "$1"
  [ -z "$message" ] || inputs_taken "$mark" "button $1 up" " $message@"
}

# The virtual key of one of xdotool's key names, as the facts write it.
virtual_key() {
  case "$1" in
    [a-zA-Z0-9]) printf '0x%x' "'$(echo "$1" | tr a-z A-Z)" ;;
    F[1-9] | F1[0-2]) printf '0x%x' $((0x6f + ${1#F})) ;;
    ctrl | Control_L | Control_R) echo 0x11 ;;
    shift | Shift_L | Shift_R) echo 0x10 ;;
    alt | Alt_L | Alt_R) echo 0x12 ;;
    BackSpace) echo 0x8 ;; Tab) echo 0x9 ;; Return) echo 0xd ;; Pause) echo 0x13 ;; Escape) echo 0x1b ;;
    space) echo 0x20 ;; Prior | Page_Up) echo 0x21 ;; Next | Page_Down) echo 0x22 ;; End) echo 0x23 ;;
    Home) echo 0x24 ;; Left) echo 0x25 ;; Up) echo 0x26 ;; Right) echo 0x27 ;; Down) echo 0x28 ;;
    Insert) echo 0x2d ;; Delete) echo 0x2e ;; period) echo 0xbe ;; comma) echo 0xbc ;; minus) echo 0xbd ;;
    *) fail "no virtual key known for the key name $1 (tests/e2e/lib/common.bash)" ;;
  esac
}
# key_patterns MESSAGE KEYS: one pattern per key of "ctrl+v".
key_patterns() {
  local name
  for name in $(echo "$2" | tr '+' ' '); do echo " $1:$(virtual_key "$name")( |$)"; done
}

# Keys in the window $win, in xdotool's names ("g", "ctrl+v", "Pause", "F5").
# key KEYS: pressed and released; key_down KEY, key_up KEY: one half of it.
# Each waits until the program took every key message it sent. (Not for ESC,
# which ends the program: send that and wait_for_exit.)
key_step() {
  local mark patterns
  mapfile -t patterns < <(key_patterns "$2" "$3")
  [ "${#patterns[@]}" -eq "$(echo "$3" | tr '+' '\n' | wc -l)" ] || exit 1
  mark="$(fact_mark)"
  xdotool "$1" --window "$win" "$3"
  inputs_taken "$mark" "the key $3" "${patterns[@]}"
}
key() { key_step key 0x101 "$1"; }
key_down() { key_step keydown 0x100 "$1"; }
key_up() { key_step keyup 0x101 "$1"; }

# Waits up to 30 s for an undo snapshot in editor/: the editor takes the click
# at its next frame, which on a busy machine under the sanitizers can be late.
wait_for_snapshot() {
  for _ in $(seq 1 300); do
    ls editor | grep -q '^--' && return 0
    sleep 0.1
  done
  return 1
}
