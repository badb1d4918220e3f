#!/usr/bin/env bash
# Builds, then captures the picture check's reference frames anew into
# tests/e2e/reference/ (when the look changes on purpose; commit the result).
# With --missing, captures only the times that have no reference yet and
# leaves the others as they are (for times newly added to the check).
# Always on a private Xvfb with Mesa, as the test suite runs; the same build
# gives the same bytes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build}"
missing_only=0
inside=0
for arg in "$@"; do
  case "$arg" in
    --missing) missing_only=1 ;;
    --inside-display) inside=1 ;;
    *) echo "usage: $0 [--missing]" >&2; exit 2 ;;
  esac
done
if [ "$inside" = 0 ]; then
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh"
  exec xvfb-run -a -s "-screen 0 1920x1200x24 +extension GLX -noreset" bash "$0" "$@" --inside-display
fi
build="$BUILD_DIR"
source "$root/tests/e2e/lib/reference_frames.bash"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$BUILD_DIR/run/." "$work/"
cd "$work"
mkdir -p "$reference_dir"
times=()
for t in "${reference_times[@]}"; do
  if [ "$missing_only" = 0 ] || [ ! -f "$reference_dir/$(reference_name "$t")" ]; then times+=("$t"); fi
done
if [ "$missing_only" = 0 ]; then rm -f "$reference_dir"/at_*s.png; fi
if [ "${#times[@]}" -gt 0 ]; then
  capture_reference_frames "$BUILD_DIR/bin/kelm" "$reference_dir" "${times[@]}"
  for t in "${times[@]}"; do reference_name "$t"; done
fi
if [ "$missing_only" = 0 ]; then rm -f "$reference_dir"/editor_at_*s.png; fi
editor_kelm="$(make_editor_program "$BUILD_DIR/bin/kelm" "$work")"
for t in "${editor_reference_times[@]}"; do
  name="$(editor_reference_name "$t")"
  if [ "$missing_only" = 0 ] || [ ! -f "$reference_dir/$name" ]; then
    capture_reference_frame "$editor_kelm" "$t" "$reference_dir/$name"
    echo "$name"
  fi
done
echo "reference frames written to $reference_dir"
