#!/usr/bin/env bash
# One frame in every entry of the schedule (at the times in the build's schedule_times.txt):
# each shows something, and each differs from the frame of the entry before,
# so no section of the demo is black or stuck on the picture of the last one.
source "$(dirname "$0")/lib/schedule_frames.bash"
source "$(dirname "$0")/lib/common.bash"

check="$build/bin/kelm-framecheck"
[ -x "$check" ] || fail "no frame checker at $check"
read_schedule_times || fail "cannot read $schedule_times_file"
capture_schedule_frames "$kelm" "$work/frames" || fail "no frames captured"
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/: $left"

failed=()
for i in "${!entry_names[@]}"; do
  n=$((i + 1))
  label="entry $n ${entry_names[i]} (${entry_ranges[i]}) at ${entry_seconds[i]} s"
  frame="$work/frames/$(entry_frame_name "$n")"
  problem=""
  if [ ! -s "$frame" ]; then
    problem="no frame captured"
  elif ! "$check" --not-black "$frame" >"$work/black.txt" 2>&1; then
    problem="black: $(sed 's/^kelm-framecheck: [^ ]* is black: //' "$work/black.txt")"
  elif [ "$n" -gt 1 ]; then
    before="$work/frames/$(entry_frame_name $((n - 1)))"
    if [ -s "$before" ] && "$check" "$before" "$frame" >"$work/alike.txt" 2>&1; then
      problem="alike the frame of entry $((n - 1)) ${entry_names[i - 1]} at ${entry_seconds[i - 1]} s ($(sed 's/^.*: alike (//; s/)$//' "$work/alike.txt"))"
    fi
  fi
  if [ -z "$problem" ]; then
    echo "ok      $label"
  else
    echo "FAILED  $label: $problem"
    failed+=("$n")
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  kept="$build/e2e-schedule-frames"
  rm -rf "$kept"
  cp -r "$work/frames" "$kept"
  echo "frames kept in $kept"
fi
[ "${#failed[@]}" -eq 0 ] || fail "entries ${failed[*]} show nothing or the picture of the entry before"
echo "schedule frames: ok (${#entry_names[@]} entries)"
