#!/usr/bin/env bash
# Nothing is written through a link and nothing waits on a FIFO: a link or a
# FIFO at a captured frame's name or at the benchmark's JSON is refused with
# the reason (status 1) and left as it is, the file it points to untouched;
# a soundtrack that is a link, a FIFO or a device is refused in play and in a
# render alike (status 3, the video made without sound), and no run hangs.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=dummy
printf 'the user file' >"$work/victim.txt"
check_victim() { [ "$(cat "$work/victim.txt")" = "the user file" ] || fail "$1 wrote through the link"; }

# run_bounded STATUS WHAT COMMAND...: the command ends within a minute with STATUS.
run_bounded() {
  local want="$1" what="$2" status
  shift 2
  set +e
  timeout 120 "$@" >"$work/stdout.txt" 2>"$work/stderr.txt"
  status=$?
  set -e
  [ "$status" -ne 124 ] || fail "$what hangs"
  [ "$status" -eq "$want" ] || fail "$what ended with status $status, not $want: $(grep -v '^fact: ' "$work/stderr.txt")"
}

# Captured frames.
for trap in link fifo; do
  rm -rf "$work/frames" && mkdir "$work/frames"
  if [ $trap = link ]; then
    ln -s "$work/victim.txt" "$work/frames/frame_000000.png"
    why="a symbolic link, not a regular file; refused"
  else
    mkfifo "$work/frames/frame_000000.png"
    why="a FIFO (named pipe), not a regular file; refused"
  fi
  run_bounded 1 "a capture onto a $trap" "$kelm" --capture "$work/frames" --fps 10 --start 30 --end 30.2
  grep -qF "capture: cannot write $work/frames/frame_000000.png: $why; stopping" "$work/stderr.txt" ||
    fail "the capture did not say why: $(grep -v '^fact: ' "$work/stderr.txt")"
  [ "$trap" != link ] || [ -L "$work/frames/frame_000000.png" ] || fail "the link at the frame's name was replaced"
  [ "$trap" != fifo ] || [ -p "$work/frames/frame_000000.png" ] || fail "the FIFO at the frame's name was replaced"
  [ "$(ls "$work/frames" | wc -l)" -eq 1 ] || fail "the capture left: $(ls "$work/frames")"
  check_victim "capture"
done

# The benchmark's JSON.
for trap in link fifo; do
  rm -f "$work/report.json"
  if [ $trap = link ]; then ln -s "$work/victim.txt" "$work/report.json"; else mkfifo "$work/report.json"; fi
  run_bounded 1 "a benchmark onto a $trap" "$kelm" --benchmark-json "$work/report.json" --start 30 --end 30.5 \
    --windowed --width 320 --height 180
  grep -q "^kelm: cannot write $work/report.json: a .*, not a regular file; refused$" "$work/stderr.txt" ||
    fail "the benchmark did not say why: $(grep -v '^fact: ' "$work/stderr.txt")"
  check_victim "the benchmark"
done

# The soundtrack, named by a loose settings file.
"$build/bin/kelm-pack" extract data/data.rar data/demo.ini -o "$work/demo.ini" >/dev/null
for trap in link fifo device; do
  case $trap in
    link) ln -sf music.ogg data/trap.ogg; track=data/trap.ogg; why="a symbolic link, not a regular file" ;;
    fifo) rm -f data/trap.ogg; mkfifo data/trap.ogg; track=data/trap.ogg; why="a FIFO (named pipe), not a regular file" ;;
    device) track=/dev/zero; why="a device, not a regular file" ;;
  esac
  sed "s|^SOUNDTRACK=.*|SOUNDTRACK=$track|" "$work/demo.ini" >data/demo.ini
  run_bounded 3 "play with a $trap for its soundtrack" "$kelm" --no-dialog --windowed --width 320 --height 180 \
    --start 30 --end 30.5
  grep -qF "Music: cannot read \"$track\": $why" "$work/stderr.txt" ||
    fail "play did not refuse the $trap: $(grep -v '^fact: ' "$work/stderr.txt")"
  rm -f "$work/demo.mp4"
  run_bounded 3 "a render with a $trap for its soundtrack" "$kelm" --render "$work/demo.mp4" --start 30 --end 30.5 \
    --width 320 --height 180
  grep -qF "render: cannot read $track: $why; the video has no sound" "$work/stderr.txt" ||
    fail "the render did not refuse the $trap: $(grep -v '^fact: ' "$work/stderr.txt")"
  [ -s "$work/demo.mp4" ] || fail "the render with a $trap for its soundtrack made no video"
done
rm -f data/trap.ogg data/demo.ini

# What a killed render left beside its file is named and removed by the next.
printf 'half a video' >"$work/demo.mp4.part-k1ll3d"
printf 'keep' >"$work/demo.mp4.part-notours"
run_bounded 0 "a render" "$kelm" --render "$work/demo.mp4" --start 30 --end 30.2 --width 320 --height 180
grep -qxF "render: removed $work/demo.mp4.part-k1ll3d, which a render that did not finish left" "$work/stderr.txt" ||
  fail "the killed render's file was not named: $(grep -v '^fact: ' "$work/stderr.txt")"
[ ! -e "$work/demo.mp4.part-k1ll3d" ] || fail "the killed render's file is still there"
[ -e "$work/demo.mp4.part-notours" ] || fail "a file not named as a render's temporary was removed"
left="$(leftover_data_files)"
[ -z "$left" ] || fail "files left in data/: $left"
echo "output_traps: ok"
