# The picture check: frames at a few chosen times of the timeline, captured at
# 480 x 270, against the PNGs kept in tests/e2e/reference/. Capture mode drives
# the clock with a counter of its own, so the same build gives the same frames;
# kelm-framecheck allows for the rounding of another GL driver.
reference_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/reference"
reference_times=(30 53 80 91 105 225)
reference_width=480
reference_height=270

reference_name() { echo "at_${1}s.png"; }

# capture_reference_frame KELM SECONDS OUT.png, from a run folder: the frame
# drawn at that time of the timeline.
capture_reference_frame() {
  local kelm="$1" seconds="$2" out="$3" dir
  dir="$(mktemp -d)"
  if ! SDL_AUDIODRIVER=nonexistent "$kelm" --capture "$dir/frames" --fps 25 --start "$seconds" --end "$seconds" \
      --width "$reference_width" --height "$reference_height" >"$dir/log.txt" 2>&1 ||
      [ ! -s "$dir/frames/frame_000000.png" ]; then
    echo "capture at $seconds s failed:" >&2
    tail -n 20 "$dir/log.txt" >&2
    rm -rf "$dir"
    return 1
  fi
  cp "$dir/frames/frame_000000.png" "$out"
  rm -rf "$dir"
}
