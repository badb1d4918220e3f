#!/usr/bin/env bash
# Every short way the drawing takes stands for a longer one and shows the same
# picture (render/draw_shortcuts.h): one frame in every entry of the schedule,
# drawn as usual, with KELM_NO_SHORTCUTS=exact (the short ways that keep every
# pixel turned off) and with KELM_NO_SHORTCUTS=1 (all of them off). The first
# two must match to the pixel; the third, whose blurs, glows, batches and
# bounded draws take the longer arithmetic, within the picture check's rule.
# Also at three frames in which the post-processing blurs (1, 51.254 and
# 64.05 s), from runs of one frame each.
source "$(dirname "$0")/lib/schedule_frames.bash"
source "$(dirname "$0")/lib/common.bash"

check="$build/bin/kelm-framecheck"
[ -x "$check" ] || fail "no frame checker at $check"
read_schedule_times || fail "cannot read $schedule_times_file"

# Each capture in a run folder of its own: a run extracts files into data/.
capture() {
  local name="$1" copy
  shift
  copy="$(mktemp -d)"
  cp -al "$work/data" "$work/editor" "$copy/" 2>/dev/null || cp -r "$work/data" "$work/editor" "$copy/"
  local status=0
  (cd "$copy" && export "$@" && capture_schedule_frames "$kelm" "$work/$name") >"$work/$name.log" 2>&1 || status=1
  rm -rf "$copy"
  return "$status"
}
blurred=(1 51.254 64.05)
# frame NAME SECONDS VARIABLE: one frame of a run started there, as NAME/at_SECONDS.png.
frame() {
  local name="$1" seconds="$2" copy status=0
  shift 2
  copy="$(mktemp -d)"
  cp -al "$work/data" "$work/editor" "$copy/" 2>/dev/null || cp -r "$work/data" "$work/editor" "$copy/"
  (cd "$copy" && export "$@" && SDL_AUDIODRIVER=nonexistent "$kelm" --capture "$copy/frames" --fps 25 \
    --start "$seconds" --end "$seconds" --width "$schedule_width" --height "$schedule_height") \
    >"$work/$name-$seconds.log" 2>&1 && mkdir -p "$work/$name" &&
    cp "$copy/frames/frame_000000.png" "$work/$name/at_$seconds.png" || status=1
  rm -rf "$copy"
  return "$status"
}
jobs_started=()
for way in usual:0 exact:exact longest:1; do
  capture "${way%%:*}" KELM_NO_SHORTCUTS="${way#*:}" &
  jobs_started+=($!)
  for t in "${blurred[@]}"; do
    frame "${way%%:*}" "$t" KELM_NO_SHORTCUTS="${way#*:}" &
    jobs_started+=($!)
  done
done
for job in "${jobs_started[@]}"; do wait "$job" || fail "a capture failed: $(tail -n 5 "$work"/*.log)"; done
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/: $left"

failed=()
kept="$build/e2e-shortcuts"
rm -rf "$kept"
frames=()
labels=()
for i in "${!entry_names[@]}"; do
  frames+=("$(entry_frame_name $((i + 1)))")
  labels+=("entry $((i + 1)) ${entry_names[i]} at ${entry_seconds[i]} s")
done
for t in "${blurred[@]}"; do
  frames+=("at_$t.png")
  labels+=("blurred at $t s")
done
for i in "${!frames[@]}"; do
  name="${frames[i]}"
  label="${labels[i]}"
  for way in exact longest; do
    if [ "$way" = exact ]; then tolerance=0; else tolerance=6; fi
    if ! "$check" --tolerance "$tolerance" "$work/usual/$name" "$work/$way/$name" >"$work/check.txt" 2>&1; then
      echo "FAILED  $label, $way: $(cat "$work/check.txt")"
      mkdir -p "$kept"
      cp "$work/usual/$name" "$kept/usual_$name"
      cp "$work/$way/$name" "$kept/${way}_$name"
      failed+=("$name/$way")
      continue
    fi
    echo "ok      $label, $way: $(sed 's/^.*: alike (//; s/)$//' "$work/check.txt")"
  done
done
[ "${#failed[@]}" -eq 0 ] || fail "frames unlike the longer way's (kept in $kept): ${failed[*]}"
echo "shortcuts: ok (${#entry_names[@]} entries, ${#blurred[@]} blurred frames)"
