#!/usr/bin/env bash
# Builds, then captures the picture check's reference frames into
# tests/e2e/reference/ (when the look changes on purpose; commit the result).
# A reference that the new frame still passes the check against is left as it
# is, so that a run on another machine rewrites nothing that has not changed;
# the others are written, and references of times no longer checked are
# removed. With --missing, only the times that have no reference yet are
# captured (for times newly added to the check). Says what it wrote.
# Always on a private Xvfb with Mesa, as the test suite runs.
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
check="$BUILD_DIR/bin/kelm-framecheck"
[ -x "$check" ] || { echo "no frame checker at $check" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$BUILD_DIR/run/." "$work/"
cd "$work"
mkdir -p "$reference_dir" "$work/new"

# The names the check uses, and the times to capture.
wanted=()
times=()
for t in "${reference_times[@]}"; do
  name="$(reference_name "$t")"
  wanted+=("$name")
  if [ "$missing_only" = 0 ] || [ ! -f "$reference_dir/$name" ]; then times+=("$t"); fi
done
editor_times=()
for t in "${editor_reference_times[@]}"; do
  name="$(editor_reference_name "$t")"
  wanted+=("$name")
  if [ "$missing_only" = 0 ] || [ ! -f "$reference_dir/$name" ]; then editor_times+=("$t"); fi
done

if [ "${#times[@]}" -gt 0 ]; then capture_reference_frames "$BUILD_DIR/bin/kelm" "$work/new" "${times[@]}"; fi
if [ "${#editor_times[@]}" -gt 0 ]; then
  editor_kelm="$(make_editor_program "$BUILD_DIR/bin/kelm" "$work")"
  for t in "${editor_times[@]}"; do
    capture_reference_frame "$editor_kelm" "$t" "$work/new/$(editor_reference_name "$t")"
  done
fi

written=0
kept=0
removed=0
for new in "$work"/new/*.png; do
  [ -e "$new" ] || continue
  name="${new##*/}"
  old="$reference_dir/$name"
  if [ -f "$old" ] && "$check" "$old" "$new" >"$work/check.txt" 2>&1; then
    kept=$((kept + 1))
    continue
  fi
  if [ -f "$old" ]; then
    echo "written $name (the frame no longer passes the check: $(tail -n 1 "$work/check.txt"))"
  else
    echo "written $name (new)"
  fi
  cp "$new" "$old"
  written=$((written + 1))
done
# References of times the check no longer takes.
if [ "$missing_only" = 0 ]; then
  for old in "$reference_dir"/at_*s.png "$reference_dir"/editor_at_*s.png; do
    [ -e "$old" ] || continue
    [[ " ${wanted[*]} " == *" ${old##*/} "* ]] && continue
    rm -f "$old"
    echo "removed ${old##*/} (no longer checked)"
    removed=$((removed + 1))
  done
fi
if [ "$missing_only" = 1 ] && [ "${#times[@]}" -eq 0 ] && [ "${#editor_times[@]}" -eq 0 ]; then
  echo "no reference frame is missing in $reference_dir; nothing written"
else
  echo "$written written, $kept left as they were (they still pass the check), $removed removed in $reference_dir"
fi
