#!/usr/bin/env bash
# bench/render_speed.sh [--whole] [START END]: how much encoding a video costs
# next to capturing PNG frames. Renders and captures the same range (30 s to
# 40 s by default) at 1280 x 720 and 30 frames a second without a display and
# prints the frames a second of each (the frame loop only, loading apart) and
# the wall-clock time of each run. --whole renders the whole demo as well.
# Uses the build in BUILD_DIR (default build/). The machine's load is printed
# with the figures: other work on it slows both runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
whole=0
if [ "${1:-}" = --whole ]; then
  whole=1
  shift
fi
start="${1:-30}"
end="${2:-40}"
[ -x "$build/bin/kelm" ] || { echo "render_speed: no $build/bin/kelm; build first (scripts/build.sh)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$build/run/." "$work/"
cd "$work"
size=(--width 1280 --height 720 --fps 30)

# run NAME ARGS...: the frame rate of the run's closing line and its wall time.
run() {
  local name="$1" began ended rate
  shift
  began=$(date +%s.%N)
  env -u DISPLAY SDL_AUDIODRIVER=dummy "$build/bin/kelm" "$@" "${size[@]}" >/dev/null 2>"$work/$name.txt" ||
    { echo "render_speed: $name failed:" >&2; tail -n 5 "$work/$name.txt" >&2; exit 1; }
  ended=$(date +%s.%N)
  rate="$(sed -n 's/^[a-z]*: [0-9]* frames in [0-9:]*, \([0-9.]*\) frames\/s$/\1/p' "$work/$name.txt" | tail -n 1)"
  printf '%-8s %6s frames/s in the frame loop, %7.1f s in all\n' "$name" "$rate" "$(awk -v a="$began" -v b="$ended" 'BEGIN{print b - a}')"
  eval "${name}_rate=$rate"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "range $start s to $end s at 1280 x 720, 30 frames a second"
run capture --capture "$work/frames" --start "$start" --end "$end"
run render --render "$work/range.mp4" --start "$start" --end "$end"
# Time per frame is the inverse of the rate: render's share of capture's time is capture's rate over render's.
awk -v c="$capture_rate" -v r="$render_rate" 'BEGIN{
  if (!(c > 0 && r > 0)) { print "render_speed: a run gave no frame rate" > "/dev/stderr"; exit 1 }
  printf "per frame: capture %.1f ms, render %.1f ms; render takes %.0f %% of capture'"'"'s time\n", 1000 / c, 1000 / r, 100 * c / r
}'
if [ "$whole" = 1 ]; then
  run whole --render "$work/demo.mp4"
  echo "whole demo: $(du -h "$work/demo.mp4" | cut -f1), $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/demo.mp4") s"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
