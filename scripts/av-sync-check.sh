#!/usr/bin/env bash
# scripts/av-sync-check.sh [--width N] [--height N] [--start S] [--end S] [--keep DIR] [-- KELM OPTIONS]
#
# How far the demo's picture is from the sound a listener hears, end to end:
# a private PulseAudio server with a null sink, a private X display of the
# window's size, and one ffmpeg process that records the window (x11grab) and
# the sink's monitor with the same clock. The control program
# (kelm-avsync-control) first and last shows how far the recorder itself puts
# picture and sound apart; in between the demo plays the section windowed.
# Prints the beat flashes' picture-minus-sound offsets (median, quartiles,
# count), the first frame against the music's start, and every gap between
# two pictures over 100 ms (scripts/av-sync-analyse.py).
#
# A measurement, not a test: it takes the section's length plus a few
# seconds, and its figures depend on the machine's load. Defaults: 640 x 360,
# 100 to 130 s. Uses the build in BUILD_DIR (default build/), building what is
# missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
width=640 height=360 start=100 end=130 keep="" extra=()

if [ "${1:-}" != --inside-display ]; then
  while [ $# -gt 0 ]; do
    case "$1" in
      --width) width="$2"; shift 2 ;;
      --height) height="$2"; shift 2 ;;
      --start) start="$2"; shift 2 ;;
      --end) end="$2"; shift 2 ;;
      --keep) keep="$(realpath -m "$2")"; shift 2 ;;
      --) shift; extra=("$@"); break ;;
      *) echo "usage: av-sync-check.sh [--width N] [--height N] [--start S] [--end S] [--keep DIR] [-- KELM OPTIONS]" >&2
         exit 2 ;;
    esac
  done
  "$root/scripts/install-deps.sh" --av-sync-check
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" -j"$(nproc)" --target kelm kelm-avsync-control >/dev/null
  else
    "$root/scripts/build.sh" -DKELM_TESTS=OFF -DKELM_BENCH=OFF
  fi
  [ -f "$build/run/data/data.rar" ] || cmake --build "$build" -j"$(nproc)" >/dev/null
  exec xvfb-run -a -s "-screen 0 ${width}x${height}x24 +extension GLX -noreset" \
    bash "$0" --inside-display "$width" "$height" "$start" "$end" "$keep" "${extra[@]}"
fi
shift
width="$1" height="$2" start="$3" end="$4" keep="$5"
shift 5
work="${keep:-$(mktemp -d)}"
mkdir -p "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "$keep" ] || rm -rf "$work"
}
trap cleanup EXIT
now() { date +%s.%N; }
mark() { echo "$1 $(now)" >> "$work/phases.txt"; }
: > "$work/phases.txt"

# The sound server: private, a null sink at the soundtrack's rate, nothing
# else loaded; clients find it through PULSE_SERVER.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/home" PULSE_RUNTIME_PATH="$work/home/pulse"
mkdir -p "$HOME"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
  -L "module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
  -L "module-null-sink sink_name=avsync rate=44100 format=s16le channels=2" 2> "$work/pulseaudio.log" &
pids+=($!)
export PULSE_SERVER="unix:$work/pulse.sock"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink avsync

# The window's middle 320 x 180 pixels (whatever the window's size, so that
# grabbing costs the same), 250 times a second, shrunk to a 64 x 36 grey
# picture (all the analysis needs); the sink's monitor beside it. Both keep
# the recorder's wall-clock stamps, to the microsecond.
gw=$((width < 320 ? width : 320)) gh=$((height < 180 ? height : 180))
ffmpeg -hide_banner -loglevel error -nostdin \
  -thread_queue_size 4096 -f x11grab -framerate 250 -video_size "${gw}x${gh}" -draw_mouse 0 \
  -i "$DISPLAY+$(((width - gw) / 2)),$(((height - gh) / 2))" \
  -thread_queue_size 4096 -f pulse -sample_rate 44100 -channels 2 -fragment_size 1764 -i avsync.monitor \
  -copyts -fps_mode passthrough -map 0:v -vf "format=gray,scale=64:36:flags=area" -c:v rawvideo \
  -enc_time_base:v 1/1000000 -map 1:a -c:a pcm_s16le -f nut -y "$work/recording.nut" 2> "$work/ffmpeg.log" &
recorder=$!
pids+=("$recorder")
sleep 2

control() {
  mark "$1-start"
  "$build/bin/kelm-avsync-control" --width "$width" --height "$height" --clicks 12 > "$work/$1.txt"
  mark "$1-end"
}
control control1
# The debug output says what the sound path holds.
verbose=()
"$build/bin/kelm" --help | grep -q -- --verbose && verbose=(--verbose)
mark demo-start
(cd "$build/run" && SDL_AUDIODRIVER=pulseaudio "$build/bin/kelm" --no-dialog --windowed --width "$width" \
  --height "$height" --start "$start" --end "$end" "${verbose[@]}" "$@") > "$work/kelm.log" 2>&1 || {
  echo "av-sync-check: the demo failed; see $work/kelm.log" >&2
  keep="$work"
  exit 1
}
mark demo-end
control control2
sleep 0.5
kill -INT "$recorder"
wait "$recorder" || true

ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$work/recording.nut" \
  > "$work/video_times.txt"
ffmpeg -v error -i "$work/recording.nut" -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt gray \
  -y "$work/video.gray"
ffprobe -v error -select_streams a:0 -show_entries packet=pts_time,size -of csv=p=0 "$work/recording.nut" \
  > "$work/audio_packets.txt"
ffmpeg -v error -i "$work/recording.nut" -map 0:a -f s16le -y "$work/audio.s16"

echo "av-sync-check: ${width} x ${height}, ${start} to ${end} s, load $(cut -d' ' -f1-3 /proc/loadavg)"
grep -h "sound path held" "$work/kelm.log" || echo "(the demo did not say what the sound path holds)"
/usr/bin/python3 "$root/scripts/av-sync-analyse.py" "$work" "$start" "$end" "$build/run/editor/soundtrack.wav" \
  "$root/tools/kelm-assets/data_pack/demosynch.txt" "$build/schedule_times.txt"
