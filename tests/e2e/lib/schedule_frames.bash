# One frame in every entry of the demo's schedule, at the times listed in
# schedule_times.txt: what the contact sheet lays out and what
# tests/e2e/schedule_frames.sh checks. All of them come from one capture run
# at one frame a second, so the data pack is loaded once.
# The build writes the list into its folder (from the composition's schedule
# and capture_seconds.txt beside this file): the folder is $build where the
# sourcing script set it, else the end-to-end scripts' argument.
schedule_times_file="$(cd "${build:-${1:?usage: script BUILD_DIR}}" && pwd)/schedule_times.txt"
schedule_width=320
schedule_height=180

# Fills entry_names, entry_ranges ("START-END ms") and entry_seconds, one
# element per schedule entry in schedule order.
read_schedule_times() {
  entry_names=()
  entry_ranges=()
  entry_seconds=()
  local number name start end seconds
  [ -f "$schedule_times_file" ] || { echo "no $schedule_times_file: build first" >&2; return 1; }
  while read -r number name start end seconds; do
    case "$number" in '' | '#'*) continue ;; esac
    [[ "$seconds" =~ ^[0-9]+$ ]] || { echo "schedule_times.txt: \"$seconds\" is no whole second" >&2; return 1; }
    entry_names+=("$name")
    entry_ranges+=("$start-$end ms")
    entry_seconds+=("$seconds")
  done <"$schedule_times_file"
  [ "${#entry_names[@]}" -gt 0 ] || { echo "schedule_times.txt lists no entry" >&2; return 1; }
}

# entry_frame_name N: the file name of entry N's frame (N from 1).
entry_frame_name() { printf 'entry_%02d.png' "$1"; }

# capture_schedule_frames KELM OUT_DIR, from a run folder, after
# read_schedule_times: writes OUT_DIR/entry_NN.png for every entry it could
# capture (a missing file means no frame at that time).
capture_schedule_frames() {
  local kelm="$1" out="$2" first last dir i frame
  first="$(printf '%s\n' "${entry_seconds[@]}" | sort -n | head -n 1)"
  last="$(printf '%s\n' "${entry_seconds[@]}" | sort -n | tail -n 1)"
  dir="$(mktemp -d)"
  mkdir -p "$out"
  if ! SDL_AUDIODRIVER=nonexistent "$kelm" --capture "$dir/frames" --fps 1 --start "$first" --end "$last" \
      --width "$schedule_width" --height "$schedule_height" >"$dir/log.txt" 2>&1; then
    echo "capture from $first s to $last s failed:" >&2
    tail -n 20 "$dir/log.txt" >&2
    rm -rf "$dir"
    return 1
  fi
  # Frame k of the run shows second first + k.
  for i in "${!entry_seconds[@]}"; do
    frame="$(printf '%s/frames/frame_%06d.png' "$dir" $((entry_seconds[i] - first)))"
    [ -s "$frame" ] && cp "$frame" "$out/$(entry_frame_name $((i + 1)))"
  done
  rm -rf "$dir"
}
