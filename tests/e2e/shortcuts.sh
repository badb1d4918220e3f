#!/usr/bin/env bash
# Every short way the drawing takes stands for a longer one and shows the same
# picture (render/draw_shortcuts.h): one frame in every entry of the schedule,
# drawn as usual, with KELM_NO_SHORTCUTS=exact (the short ways that keep every
# pixel turned off) and with KELM_NO_SHORTCUTS=1 (all of them off). The first
# two must match to the pixel; the third, whose blurs, glows, batches and
# bounded draws take the longer arithmetic, within the picture check's rule.
# Also at three frames in which the post-processing blurs (1, 51.254 and
# 64.05 s), from runs of one frame each, and the editor's frames from 53.2 to
# 54 s, whose timeline keeps its drawing from one frame to the next.
source "$(dirname "$0")/lib/schedule_frames.bash"
source "$(dirname "$0")/lib/reference_frames.bash"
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
# The editor's runs one at a time: its program moves the shared pointer.
editor_kelm="$(make_editor_program "$kelm" "$work")"
editor_frames=5
for way in usual:0 exact:exact longest:1; do
  copy="$(mktemp -d)"
  cp -al "$work/data" "$work/editor" "$copy/" 2>/dev/null || cp -r "$work/data" "$work/editor" "$copy/"
  (cd "$copy" && export KELM_NO_SHORTCUTS="${way#*:}" && SDL_AUDIODRIVER=nonexistent "$editor_kelm" \
    --capture "$work/${way%%:*}/editor" --fps 5 --start 53.2 --end 54 \
    --width "$reference_width" --height "$reference_height") >"$work/editor-${way%%:*}.log" 2>&1 ||
    fail "the editor's capture failed: $(tail -n 5 "$work/editor-${way%%:*}.log")"
  rm -rf "$copy"
done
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
for ((f = 0; f < editor_frames; f++)); do
  frames+=("$(printf 'editor/frame_%06d.png' "$f")")
  labels+=("editor frame $f")
done
for i in "${!frames[@]}"; do
  name="${frames[i]}"
  label="${labels[i]}"
  for way in exact longest; do
    if [ "$way" = exact ]; then tolerance=0; else tolerance=6; fi
    if ! "$check" --tolerance "$tolerance" "$work/usual/$name" "$work/$way/$name" >"$work/check.txt" 2>&1; then
      echo "FAILED  $label, $way: $(cat "$work/check.txt")"
      mkdir -p "$kept"
      cp "$work/usual/$name" "$kept/usual_${name//\//_}"
      cp "$work/$way/$name" "$kept/${way}_${name//\//_}"
      failed+=("$name/$way")
      continue
    fi
    echo "ok      $label, $way: $(sed 's/^.*: alike (//; s/)$//' "$work/check.txt")"
  done
done
[ "${#failed[@]}" -eq 0 ] || fail "frames unlike the longer way's (kept in $kept): ${failed[*]}"
echo "shortcuts: ok (${#entry_names[@]} entries, ${#blurred[@]} blurred frames, $editor_frames editor frames)"
