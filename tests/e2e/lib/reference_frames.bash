# The picture check: frames at a few chosen times of the timeline, captured at
# 480 x 270, against the PNGs kept in tests/e2e/reference/. Capture mode drives
# the clock with a counter of its own, so the same build gives the same frames;
# kelm-framecheck allows for the rounding of another GL driver.
reference_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/reference"
reference_times=(30 53 80 91 105 225)
reference_width=480
reference_height=270

# One frame in every entry of the schedule as well, at the times the contact
# sheet shows.
source "$(dirname "${BASH_SOURCE[0]}")/schedule_frames.bash"
read_schedule_times || return 1
for reference_seconds in "${entry_seconds[@]}"; do
  [[ " ${reference_times[*]} " == *" $reference_seconds "* ]] || reference_times+=("$reference_seconds")
done
unset reference_seconds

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

# capture_reference_frames KELM OUT_DIR SECONDS..., from a run folder: the
# frames at those times as OUT_DIR/at_Ns.png, a few at once. Each run gets a
# copy of data/ and editor/ of its own (linked, not copied byte by byte), since
# a run extracts files into data/ and deletes them again; a run that leaves
# data/ otherwise than it found it fails. Returns non-zero when any run failed.
capture_reference_frames() {
  local kelm="$1" out="$2"
  shift 2
  local run="$PWD" jobs="${REFERENCE_JOBS:-4}" failed=0 t
  local -a running=()
  one() {
    local seconds="$1" copy before after
    local status=0
    copy="$(mktemp -d)"
    cp -al "$run/data" "$run/editor" "$copy/" 2>/dev/null || cp -r "$run/data" "$run/editor" "$copy/"
    before="$(cd "$copy" && ls -A data)"
    if ! (cd "$copy" && capture_reference_frame "$kelm" "$seconds" "$out/$(reference_name "$seconds")"); then
      status=1
    fi
    after="$(cd "$copy" && ls -A data)"
    rm -rf "$copy"
    if [ "$status" -eq 0 ] && [ "$before" != "$after" ]; then
      echo "capture at $seconds s left data/ changed: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | tr '\n' ' ')" >&2
      status=1
    fi
    return "$status"
  }
  for t in "$@"; do
    while [ "${#running[@]}" -ge "$jobs" ]; do
      wait -n || failed=1
      running=($(jobs -pr))
    done
    one "$t" &
    running=($(jobs -pr))
  done
  while [ "$(jobs -pr | wc -l)" -gt 0 ]; do wait -n || failed=1; done
  return "$failed"
}

# The editor over the demo at one time: its panels, transport buttons,
# readouts, and the timeline with the waveform and the first controller's
# keys and curve. Captured like the others, with -editor in front.
editor_reference_times=(54)
editor_reference_name() { echo "editor_at_${1}s.png"; }

# make_editor_program KELM DIR: a program in DIR that runs KELM in editor mode.
# The pointer is parked in the screen's corner first: the loading phase puts
# it at the window's origin, and the editor's status line shows where it went,
# so every capture starts from the same place whatever ran before.
make_editor_program() {
  printf '#!/bin/sh\nxdotool mousemove 0 0 >/dev/null 2>&1\nexec "%s" -editor "$@"\n' "$1" >"$2/kelm-editor"
  chmod +x "$2/kelm-editor"
  echo "$2/kelm-editor"
}
