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

# Captured frames: a trap at the first frame's name is refused before
# anything is loaded; one at a later frame's stops the capture there.
for trap in link fifo; do
  for frame in 000000 000001; do
    rm -rf "$work/frames" && mkdir "$work/frames"
    at="$work/frames/frame_$frame.png"
    if [ $trap = link ]; then
      ln -s "$work/victim.txt" "$at"
      why="a symbolic link, not a regular file; refused"
    else
      mkfifo "$at"
      why="a FIFO (named pipe), not a regular file; refused"
    fi
    run_bounded 1 "a capture onto a $trap at frame $frame" "$kelm" --capture "$work/frames" --fps 10 --start 30 --end 30.2
    if [ $frame = 000000 ]; then
      grep -qxF "kelm: cannot write $at: $why" "$work/stderr.txt" ||
        fail "the capture did not say why before loading: $(grep -v '^fact: ' "$work/stderr.txt")"
      grep -q '^fact: frame loop started' "$work/stderr.txt" && fail "the capture loaded the demo before refusing"
      [ "$(ls "$work/frames" | wc -l)" -eq 1 ] || fail "the capture left: $(ls "$work/frames")"
    else
      grep -qxF "capture: cannot write $at: $why; stopping" "$work/stderr.txt" ||
        fail "the capture did not say why: $(grep -v '^fact: ' "$work/stderr.txt")"
      [ "$(ls "$work/frames")" = "$(printf 'frame_000000.png\nframe_000001.png')" ] ||
        fail "the capture stopped at frame 1 left: $(ls "$work/frames")"
    fi
    [ "$trap" != link ] || [ -L "$at" ] || fail "the link at the frame's name was replaced"
    [ "$trap" != fifo ] || [ -p "$at" ] || fail "the FIFO at the frame's name was replaced"
    check_victim "capture"
  done
done
# A capture folder that takes no new file is told before loading too: a
# read-only mount (as root, whom modes do not stop), or a folder without
# write permission.
mkdir "$work/closed"
trap 'umount "$work/closed" 2>/dev/null || true; cleanup' EXIT
if [ "$(id -u)" -eq 0 ]; then mount -t tmpfs -o ro,size=1m tmpfs "$work/closed"; else chmod 555 "$work/closed"; fi
run_bounded 1 "a capture into a folder that takes no file" "$kelm" --capture "$work/closed" --fps 10 --start 30 --end 30.2
grep -qF "kelm: cannot write $work/closed/frame_000000.png: cannot create a file beside it: " "$work/stderr.txt" ||
  fail "the closed capture folder was not said: $(grep -v '^fact: ' "$work/stderr.txt")"
grep -q '^fact: frame loop started' "$work/stderr.txt" && fail "the capture loaded the demo before refusing"
if [ "$(id -u)" -eq 0 ]; then umount "$work/closed"; else chmod 755 "$work/closed"; fi

# The benchmark's JSON, refused before anything is loaded or timed.
for trap in link fifo; do
  rm -f "$work/report.json"
  if [ $trap = link ]; then ln -s "$work/victim.txt" "$work/report.json"; else mkfifo "$work/report.json"; fi
  run_bounded 1 "a benchmark onto a $trap" "$kelm" --benchmark-json "$work/report.json" --start 30 --end 30.5 \
    --windowed --width 320 --height 180
  grep -q "^kelm: cannot write $work/report.json: a .*, not a regular file; refused$" "$work/stderr.txt" ||
    fail "the benchmark did not say why: $(grep -v '^fact: ' "$work/stderr.txt")"
  [ ! -s "$work/stdout.txt" ] || fail "the benchmark ran before refusing its JSON: $(head -n 3 "$work/stdout.txt")"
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
