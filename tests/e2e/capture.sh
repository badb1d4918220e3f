#!/usr/bin/env bash
# Capture mode writes one PNG per frame at a fixed step, needs no sound device,
# and leaves no extracted file behind; frames at chosen times look like the
# reference pictures kept in tests/e2e/reference/.
source "$(dirname "$0")/lib/reference_frames.bash"
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=nonexistent
"$kelm" --capture "$work/frames" --fps 10 --start 30 --end 31 --width 320 --height 180 \
  >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
wait_for_exit 120 || fail "capture did not finish"
[ "$exit_status" -eq 0 ] || fail "capture ended with status $exit_status"
count=$(find "$work/frames" -name 'frame_*.png' | wc -l)
# 30.0 s to 31.0 s at 10 frames a second, both ends drawn, nothing past the end.
[ "$count" -eq 11 ] || fail "captured $count frames from 30 s to 31 s at 10 a second"
[ -s "$work/frames/frame_000000.png" ] || fail "no first frame"
[ "$(head -c 8 "$work/frames/frame_000005.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
  fail "frame_000005.png is not a PNG"
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/: $left"
grep -q "capture:" "$work/stderr.txt" || fail "no progress shown"

# From the start of the timeline to 10 s at one frame a second: 0 s to 10 s.
"$kelm" --capture "$work/seconds" --fps 1 --start 0 --end 10 --width 320 --height 180 >"$work/seconds.txt" 2>&1 ||
  fail "capture at one frame a second failed: $(tail -n 5 "$work/seconds.txt")"
count=$(find "$work/seconds" -name 'frame_*.png' | wc -l)
[ "$count" -eq 11 ] || fail "captured $count frames from 0 s to 10 s at 1 a second"

# The picture check. A failing frame is kept in the build folder to look at;
# scripts/update-reference-frames.sh makes new references when the look changes on purpose.
check="$build/bin/kelm-framecheck"
[ -x "$check" ] || fail "no frame checker at $check"
kept="$build/e2e-frames"
rm -rf "$kept"
mkdir -p "$work/references"
capture_reference_frames "$kelm" "$work/references" "${reference_times[@]}" 2>"$work/capture-errors.txt" ||
  { cat "$work/capture-errors.txt" >&2; fail "the picture check's captures failed"; }
different=""
# check_reference_frame CAPTURED NAME: a captured frame against reference/NAME.
check_reference_frame() {
  [ -f "$reference_dir/$2" ] || fail "no reference picture $reference_dir/$2"
  [ -s "$1" ] || fail "no frame for $2"
  if ! "$check" "$reference_dir/$2" "$1" >>"$work/check.txt" 2>&1; then
    mkdir -p "$kept"
    cp "$1" "$kept/$2"
    different="$different $2"
  fi
}
for t in "${reference_times[@]}"; do check_reference_frame "$work/references/$(reference_name "$t")" "$(reference_name "$t")"; done
# The editor's frames one at a time: its program moves the shared pointer.
editor_kelm="$(make_editor_program "$kelm" "$work")"
for t in "${editor_reference_times[@]}"; do
  name="$(editor_reference_name "$t")"
  capture_reference_frame "$editor_kelm" "$t" "$work/$name" || fail "no frame at $t s for $name"
  check_reference_frame "$work/$name" "$name"
done
[ -z "$different" ] || { cat "$work/check.txt" >&2; fail "frames unlike their references (kept in $kept):$different"; }
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/ by the picture check: $left"
echo "capture: ok"
