#!/usr/bin/env bash
# scripts/contact-sheet.sh [OUT.png]: one frame in every entry of the demo's
# schedule (at the times in the build's schedule_times.txt), captured by the real program
# and laid out in one picture with each entry's name and time (default
# contact-sheet.png). Uses the build in BUILD_DIR (default build/); runs on a
# private Xvfb with Mesa, as the test suite does.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
if [ "${1:-}" != --inside-display ]; then
  out="$(realpath -m "${1:-contact-sheet.png}")"
  for tool in kelm kelm-assets; do
    [ -x "$build/bin/$tool" ] || { echo "contact-sheet: no $build/bin/$tool; build first (scripts/build.sh)" >&2; exit 1; }
  done
  [ -f "$build/run/data/data.rar" ] || { echo "contact-sheet: no data pack in $build/run" >&2; exit 1; }
  [ -f "$build/schedule_times.txt" ] || { echo "contact-sheet: no $build/schedule_times.txt; build first" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1920x1200x24 +extension GLX -noreset" bash "$0" --inside-display "$out"
fi
out="$2"
source "$root/tests/e2e/lib/schedule_frames.bash"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$build/run/." "$work/"
cd "$work"
read_schedule_times
capture_schedule_frames "$build/bin/kelm" "$work/frames"
"$build/bin/kelm-assets" contact-sheet "$out" --times "$schedule_times_file" --frames "$work/frames"
