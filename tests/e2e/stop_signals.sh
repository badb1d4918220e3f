#!/usr/bin/env bash
# A run stopped by SIGINT, SIGTERM or SIGHUP ends in order in every mode,
# says which signal stopped it and how far it got, and ends with status 1:
# the demo, the editor, capture, the benchmark, a render and the scene
# viewer, each in a run folder of its own so that they run at once.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=dummy
small=(--no-dialog --windowed --width 320 --height 180 --start 30)
modes=(play editor capture benchmark render viewer)
declare -A args=(
  [play]="${small[*]}"
  [editor]="-editor ${small[*]}"
  [capture]="--capture frames --fps 10 ${small[*]}"
  [benchmark]="--benchmark ${small[*]}"
  [render]="--render out/demo.mp4 ${small[*]}"
  [viewer]="--view-scene data/example.kelm --windowed --width 320 --height 180"
)
declare -A said=(
  [play]="^kelm: stopped by SIG"
  [editor]="^kelm: stopped by SIG"
  [capture]="^capture: stopped by SIG[A-Z]* after [0-9]+ of 2101 frames \(in frames\)$"
  [benchmark]="^kelm: stopped by SIG"
  [render]="^render: stopped by SIG[A-Z]*; out/demo.mp4 was not written$"
  [viewer]="^kelm: stopped by SIG"
)
for mode in "${modes[@]}"; do
  mkdir -p "$work/modes/$mode"
  cp -al data editor "$work/modes/$mode/"
  mkdir "$work/modes/$mode/out"
done

for signal in INT TERM HUP; do
  declare -A pid=()
  for mode in "${modes[@]}"; do
    # shellcheck disable=SC2086
    (cd "$work/modes/$mode" && exec "$kelm" ${args[$mode]}) >"$work/modes/$mode.out" 2>"$work/modes/$mode.err" &
    pid[$mode]=$!
  done
  for mode in "${modes[@]}"; do
    for _ in $(seq 1 "$((fact_limit * 10))"); do
      grep -q "^fact: frame 3 " "$work/modes/$mode.err" && break
      kill -0 "${pid[$mode]}" 2>/dev/null || fail "$mode ended before its third frame: $(grep -v '^fact' "$work/modes/$mode.err")"
      sleep 0.1
    done
    grep -q "^fact: frame 3 " "$work/modes/$mode.err" || fail "$mode drew no three frames"
  done
  for mode in "${modes[@]}"; do kill -s "$signal" "${pid[$mode]}"; done
  for mode in "${modes[@]}"; do
    set +e; wait "${pid[$mode]}"; status=$?; set -e
    grep -v '^fact: ' "$work/modes/$mode.err" >"$work/modes/$mode.said" || true
    [ "$status" -eq 1 ] || fail "$mode stopped by SIG$signal ended with status $status: $(cat "$work/modes/$mode.said")"
    grep -Eq "${said[$mode]}" "$work/modes/$mode.said" || fail "$mode did not say it was stopped: $(cat "$work/modes/$mode.said")"
    grep -q "stopped by SIG$signal" "$work/modes/$mode.said" || fail "$mode named another signal than SIG$signal"
  done
  [ -z "$(ls "$work/modes/render/out")" ] || fail "the render left $(ls "$work/modes/render/out")"
  ls "$work/modes/editor/editor" | grep -q '^--' && fail "the editor stopped by SIG$signal left its undo snapshots"
  echo "SIG$signal: every mode ended in order with status 1"
done
echo "stop_signals: ok"
