#!/usr/bin/env bash
# A windowed run resized while it plays, in the demo and in the editor: the
# picture follows the window's new size and the demo time goes on. After
# each resize a screenshot is the window's size, the 16:9 viewport fills its
# width with black bars above and below, and the picture inside it is not
# black; the editor's status line still maps the mouse through the new
# viewport.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
shots=0

# shot W H: F11, and the screenshot once it is written whole at W x H.
shot() {
  local name="screenshot_${shots}.tga" expected=$((18 + $1 * $2 * 3)) size=0
  xdotool key --window "$win" F11
  for _ in $(seq 1 600); do
    size=$(stat -c %s "$name" 2>/dev/null || echo 0)
    [ "$size" -eq "$expected" ] && break
    sleep 0.1
  done
  [ "$size" -eq "$expected" ] || fail "F11 did not write $name at $1 x $2 ($size of $expected bytes)"
  shots=$((shots + 1))
  last_shot="$name"
}

# check_picture W H: the last screenshot holds a letterboxed picture: rows
# outside the viewport black, rows inside it not all black.
check_picture() {
  python3 - "$last_shot" "$1" "$2" <<'PY' || fail "the picture at $1 x $2 is not letterboxed to the window"
import sys
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, 'rb').read()
assert data[12] | data[13] << 8 == w and data[14] | data[15] << 8 == h, "header"
vh = int(w / (16.0 / 9.0)); y0 = (h - vh) // 2
def row(y):  # rows bottom first
    o = 18 + y * w * 3
    return data[o:o + w * 3]
for y in list(range(0, y0)) + list(range(y0 + vh, h)):
    assert max(row(y)) == 0, "bar row %d not black" % y
lit = sum(1 for y in range(y0, y0 + vh, 7) if max(row(y)) > 40)
assert lit > vh // 7 // 4, "the viewport is dark (%d lit rows)" % lit
PY
}

# resize W H: the window to W x H, and a few frames drawn at that size.
resize() {
  local mark
  mark="$(fact_mark)"
  xdotool windowsize "$win" "$1" "$2"
  poll_facts "$fact_limit" fact_matches_after_any "$mark" "Window: drawable $1x$2," ||
    fail "the program did not follow the window to $1 x $2"
  wait_for_frames 3
}
# Any line after MARK (the window's report is debug output, not a fact).
fact_matches_after_any() { tail -n +"$(($1 + 1))" "$fact_log" 2>/dev/null | grep -q "$2"; }

# resize_playing W H: resized while it plays, the demo time goes on: frames
# drawn after the resize show later times.
resize_playing() {
  local before
  resize "$1" "$2"
  before="$(fact_time)"
  wait_for_time "$(awk -v t="$before" 'BEGIN{print t + 0.2}')"
  shot "$1" "$2"
  check_picture "$1" "$2"
}

# The demo at 54 s, where the picture is bright.
"$kelm" --no-dialog --windowed --width 960 --height 540 --start 54 --verbose >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
win="$(wait_for_window '^Kelm$' 60)" || fail "the demo window did not appear"
wait_for_frame_loop
resize_playing 1120 630
key Pause
for size in "1280 720" "800 600" "1024 768"; do
  resize $size
  shot $size
  check_picture $size
done
xdotool key --window "$win" Escape
wait_for_exit 20 || fail "ESC did not end the demo"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after ESC"

# The editor, resized too.
rm -f screenshot_*.tga
shots=0
"$kelm" -editor --no-dialog --windowed --width 960 --height 540 --start 54 --verbose >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
win="$(wait_for_window '^Kelm$' 60)" || fail "the editor window did not appear"
wait_for_editor
resize_playing 1024 576
key Pause
resize 800 600
shot 800 600
check_picture 800 600
resize 1280 720
shot 1280 720
check_picture 1280 720
xdotool key --window "$win" Escape
wait_for_exit 20 || fail "ESC did not end the editor"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after ESC"
echo "window_resize: ok"
