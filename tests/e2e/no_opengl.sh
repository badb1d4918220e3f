#!/usr/bin/env bash
# Where no OpenGL context can be made (here SDL's dummy video driver, which has
# none), every mode says so with the driver's reason and ends with status 1
# before it reads anything, instead of crashing in the loading phase.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
small=(--width 320 --height 180 --start 30 --end 30.3)
declare -A args=(
  [play]="--no-dialog --windowed ${small[*]}"
  [editor]="-editor --no-dialog --windowed ${small[*]}"
  [capture]="--capture $work/frames --fps 10 ${small[*]}"
  [render]="--render $work/demo.mp4 --fps 10 ${small[*]}"
  [benchmark]="--benchmark ${small[*]}"
)
for mode in play editor capture render benchmark; do
  set +e
  # shellcheck disable=SC2086
  timeout 120 "$kelm" ${args[$mode]} >"$work/stdout.txt" 2>"$work/stderr.txt"
  status=$?
  set -e
  said="$(grep -v '^fact: ' "$work/stderr.txt" || true)"
  [ "$status" -eq 1 ] || fail "$mode without OpenGL ended with status $status, not 1: $said"
  grep -q "^Window: no OpenGL window (.*not available in current SDL video driver (dummy).*)$" "$work/stderr.txt" ||
    fail "$mode did not give the driver's reason: $said"
  grep -qxF "kelm: no OpenGL 2.0 context could be made (the line above says why); nothing can be drawn" \
    "$work/stderr.txt" || fail "$mode did not say that nothing can be drawn: $said"
  left="$(leftover_data_files)"
  [ -z "$left" ] || fail "$mode left in data/: $left"
  [ ! -e "$work/demo.mp4" ] || fail "$mode left a video"
done
echo "no_opengl: ok"
