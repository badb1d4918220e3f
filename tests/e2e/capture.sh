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
# 30.000 s to 31.000 s at 10 frames a second, both ends drawn, and the frame that steps past the end.
[ "$count" -ge 11 ] && [ "$count" -le 13 ] || fail "captured $count frames"
[ -s "$work/frames/frame_000000.png" ] || fail "no first frame"
[ "$(head -c 8 "$work/frames/frame_000005.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
  fail "frame_000005.png is not a PNG"
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/: $left"
grep -q "capture:" "$work/stderr.txt" || fail "no progress shown"

# The picture check. A failing frame is kept in the build folder to look at;
# scripts/update-reference-frames.sh makes new references when the look changes on purpose.
check="$build/bin/kelm-framecheck"
[ -x "$check" ] || fail "no frame checker at $check"
kept="$build/e2e-frames"
rm -rf "$kept"
different=""
# check_reference_frame PROGRAM SECONDS NAME: the frame at that time against reference/NAME.
check_reference_frame() {
  [ -f "$reference_dir/$3" ] || fail "no reference picture $reference_dir/$3"
  capture_reference_frame "$1" "$2" "$work/$3" || fail "no frame at $2 s for $3"
  if ! "$check" "$reference_dir/$3" "$work/$3" >>"$work/check.txt" 2>&1; then
    mkdir -p "$kept"
    cp "$work/$3" "$kept/$3"
    different="$different $3"
  fi
}
for t in "${reference_times[@]}"; do check_reference_frame "$kelm" "$t" "$(reference_name "$t")"; done
editor_kelm="$(make_editor_program "$kelm" "$work")"
for t in "${editor_reference_times[@]}"; do check_reference_frame "$editor_kelm" "$t" "$(editor_reference_name "$t")"; done
[ -z "$different" ] || { cat "$work/check.txt" >&2; fail "frames unlike their references (kept in $kept):$different"; }
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/ by the picture check: $left"
echo "capture: ok"
