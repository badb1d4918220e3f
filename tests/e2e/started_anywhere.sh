#!/usr/bin/env bash
# A frame is a function of its time: for every entry of the schedule, the frame
# at a time inside it drawn by a run started at that time is the frame that a
# run started at the entry's start draws when it gets there (the picture
# check's rule, to one level). So a seek, a capture at any rate and a render in pieces all
# give the frame that playback gives. Besides each entry's capture second,
# under water at 133.4, 141 and 143.6 s and the credits' grain at 95.05 and
# 100.05 s.
source "$(dirname "$0")/lib/schedule_frames.bash"
source "$(dirname "$0")/lib/common.bash"

check="$build/bin/kelm-framecheck"
[ -x "$check" ] || fail "no frame checker at $check"
read_schedule_times || fail "cannot read $schedule_times_file"
export SDL_AUDIODRIVER=nonexistent
size=(--width 320 --height 180)

# The played runs' frames a second by the entries' start (ms), where not 2:
# the whole demo's entries at one a second, the grain and the underwater
# section at five, which the times below need.
declare -A rate=([0]=1 [89651]=5 [128000]=5)
# Times besides the capture second, by layer name.
declare -A more=([under_water]="133.4 141 143.6" [noise]="95.051 100.051")

# ms SECONDS: whole milliseconds.
ms() { awk -v s="$1" 'BEGIN{printf "%d", s * 1000 + 0.5}'; }
# Seconds for --start and --end: half a millisecond in, so that the program's
# truncation lands on that very millisecond.
arg() { awk -v m="$1" 'BEGIN{printf "%.4f", (m + 0.5) / 1000}'; }

# Every check: "START_MS FPS FRAME TIME_MS LABEL" into checks.txt; the played
# runs' ends by start.
declare -A played_end=() played_rate=()
: >"$work/checks.txt"
for i in "${!entry_names[@]}"; do
  name="${entry_names[i]}"
  start="${entry_ranges[i]%%-*}"
  end="${entry_ranges[i]#*-}"
  end="${end%% ms}"
  fps="${rate[$start]:-2}"
  step=$((1000 / fps))
  # The capture second, moved onto the played run's steps.
  times=("$(((($(ms "${entry_seconds[i]}") - start + step / 2) / step) * step + start))")
  for t in ${more[$name]:-}; do times+=("$(ms "$t")"); done
  for t in "${times[@]}"; do
    [ $(((t - start) % step)) -eq 0 ] || fail "$t ms is no frame of a run from $start ms at $fps a second"
    [ "$t" -ge "$start" ] && [ "$t" -le "$end" ] || fail "$t ms lies outside $name ($start-$end ms)"
    echo "$start $fps $(((t - start) / step)) $t entry $((i + 1)) $name" >>"$work/checks.txt"
    [ "${played_end[$start]:-0}" -ge "$t" ] || played_end[$start]=$t
  done
  played_rate[$start]=$fps
done

# capture OUT START_MS END_MS FPS: a run folder of its own (a run extracts files
# into data/ and deletes them again), frames in OUT.
capture() {
  local out="$1" copy status=0
  copy="$(mktemp -d)"
  cp -al "$work/data" "$work/editor" "$copy/" 2>/dev/null || cp -r "$work/data" "$work/editor" "$copy/"
  (cd "$copy" && "$kelm" --capture "$out" --fps "$4" --start "$(arg "$2")" --end "$(arg "$3")" "${size[@]}" \
    >"$out.log" 2>&1) || status=1
  rm -rf "$copy"
  [ "$status" -eq 0 ] || { echo "the run from $2 ms to $3 ms failed:" >&2; tail -n 5 "$out.log" >&2; }
  return "$status"
}

jobs_max="${REFERENCE_JOBS:-4}"
failed=0
pool() {
  while [ "$(jobs -pr | wc -l)" -ge "$jobs_max" ]; do wait -n || failed=1; done
  "$@" &
}
for start in "${!played_end[@]}"; do
  pool capture "$work/played_$start" "$start" "${played_end[$start]}" "${played_rate[$start]}"
done
while read -r _ _ _ t _; do
  [ -d "$work/started_$t" ] || { mkdir -p "$work/started_$t"; pool capture "$work/started_$t/frames" "$t" "$t" 25; }
done <"$work/checks.txt"
while [ "$(jobs -pr | wc -l)" -gt 0 ]; do wait -n || failed=1; done
[ "$failed" -eq 0 ] || fail "captures failed"
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/: $left"

# Both frames come from the same build on the same machine, so only the float
# rounding of the two runs' times may tell them apart: a block may differ by one
# level, not the picture check's six. A grain drawn at another place moves every
# block by one to four levels.
tolerance=1
bad=()
while read -r start fps frame t label; do
  played="$(printf '%s/played_%s/frame_%06d.png' "$work" "$start" "$frame")"
  started="$work/started_$t/frames/frame_000000.png"
  what="$label at $t ms (from $start ms at $fps a second, frame $frame)"
  if [ ! -s "$played" ] || [ ! -s "$started" ]; then
    echo "FAILED  $what: no frame"
    bad+=("$t")
  elif "$check" --tolerance "$tolerance" "$played" "$started" >"$work/check.txt" 2>&1; then
    echo "ok      $what"
  else
    echo "FAILED  $what: $(cat "$work/check.txt")"
    mkdir -p "$build/e2e-started-anywhere"
    cp "$played" "$build/e2e-started-anywhere/played_$t.png"
    cp "$started" "$build/e2e-started-anywhere/started_$t.png"
    bad+=("$t")
  fi
done <"$work/checks.txt"
[ "${#bad[@]}" -eq 0 ] || fail "frames unlike when played into (kept in $build/e2e-started-anywhere): ${bad[*]} ms"
echo "started_anywhere: ok ($(wc -l <"$work/checks.txt") frames)"
