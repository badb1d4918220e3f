#!/usr/bin/env bash
# Builds, then captures the picture check's reference frames anew into
# tests/e2e/reference/ (when the look changes on purpose; commit the result).
# Always on a private Xvfb with Mesa, as the test suite runs; the same build
# gives the same bytes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build}"
if [ "${1:-}" != --inside-display ]; then
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh"
  exec xvfb-run -a -s "-screen 0 1920x1200x24 +extension GLX -noreset" bash "$0" --inside-display
fi
source "$root/tests/e2e/lib/reference_frames.bash"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$BUILD_DIR/run/." "$work/"
cd "$work"
mkdir -p "$reference_dir"
rm -f "$reference_dir"/at_*s.png
for t in "${reference_times[@]}"; do
  capture_reference_frame "$BUILD_DIR/bin/kelm" "$t" "$reference_dir/$(reference_name "$t")"
  echo "$(reference_name "$t")"
done
rm -f "$reference_dir"/editor_at_*s.png
editor_kelm="$(make_editor_program "$BUILD_DIR/bin/kelm" "$work")"
for t in "${editor_reference_times[@]}"; do
  capture_reference_frame "$editor_kelm" "$t" "$reference_dir/$(editor_reference_name "$t")"
  echo "$(editor_reference_name "$t")"
done
echo "reference frames written to $reference_dir"
