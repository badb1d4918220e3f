#!/usr/bin/env bash
# --render makes one video file with no X server: ffprobe finds every frame and
# one AAC stream, the pictures are the ones --capture writes for the same
# times, the sound is the soundtrack from the start time on, and the white
# flash of a section change in the sync curves comes with the crash that opens
# that section of the music. A render that is stopped or cannot be written
# leaves nothing under its name nor a temporary file, says why, and ends with 1.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=nonexistent
fps=30
# The intro section begins at 26.005 s: a frame falls at 26.01 s.
start=25.01
end=28.01
frames=91
size=(--width 320 --height 180)
mkdir -p "$work/out"

# The render, with no display: DISPLAY unset.
env -u DISPLAY "$kelm" --render "$work/out/demo.mp4" --fps "$fps" --start "$start" --end "$end" "${size[@]}" \
  >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
wait_for_exit 240 || fail "the render did not finish"
[ "$exit_status" -eq 0 ] || fail "the render ended with status $exit_status"
[ "$(ls "$work/out")" = "demo.mp4" ] || fail "the output folder holds: $(ls "$work/out")"
grep -q "^render: $frames frames (3.033 s at 30 frames/s) written to $work/out/demo.mp4" "$work/stderr.txt" ||
  fail "no word of the finished file"
grep -q "render: [0-9]*/$frames frames" "$work/stderr.txt" || fail "no progress shown"

probe() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of default=noprint_wrappers=1:nokey=1 \
  "$work/out/demo.mp4" | tr '\n' ' '; }
[ "$(probe v 'stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_frames')" = "h264 320 180 yuv420p 30/1 $frames " ] ||
  fail "video stream: $(probe v 'stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_frames')"
[ "$(probe a 'stream=codec_name,sample_rate,channels')" = "aac 44100 2 " ] ||
  fail "audio streams: $(probe a 'stream=codec_name,sample_rate,channels')"
# Streamable: the index (moov) lies before the pictures (mdat).
moov="$(LC_ALL=C grep -obUa moov "$work/out/demo.mp4" | head -n 1 | cut -d: -f1)"
mdat="$(LC_ALL=C grep -obUa mdat "$work/out/demo.mp4" | head -n 1 | cut -d: -f1)"
[ -n "$moov" ] && [ -n "$mdat" ] && [ "$moov" -lt "$mdat" ] || fail "the index is not first: moov at $moov, mdat at $mdat"
[ "$(probe v 'stream=profile,color_space,color_transfer,color_primaries')" = "High bt709 bt709 bt709 " ] ||
  fail "video tags: $(probe v 'stream=profile,color_space,color_transfer,color_primaries')"
duration="$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/out/demo.mp4")"
awk -v d="$duration" -v want="$(awk -v n=$frames -v f=$fps 'BEGIN{print n/f}')" \
  'BEGIN{exit !(d >= want - 0.01 && d <= want + 0.03)}' || fail "duration $duration s for $frames frames"

# The same times captured with a display; the render's pictures must be
# these within what H.264 at its default quality changes (PSNR in RGB).
"$kelm" --capture "$work/frames" --fps "$fps" --start "$start" --end "$end" "${size[@]}" >"$work/capture.txt" 2>&1 ||
  fail "capture failed: $(tail -n 5 "$work/capture.txt")"
[ "$(find "$work/frames" -name 'frame_*.png' | wc -l)" -eq "$frames" ] || fail "capture wrote another frame count"
ffmpeg -v error -framerate "$fps" -i "$work/frames/frame_%06d.png" -i "$work/out/demo.mp4" -lavfi \
  "[0:v]format=gbrp[c];[1:v]format=gbrp[r];[c][r]psnr=stats_file=$work/psnr.txt" -f null - ||
  fail "cannot compare the pictures"
[ "$(wc -l <"$work/psnr.txt")" -eq "$frames" ] || fail "compared $(wc -l <"$work/psnr.txt") pictures"
worst="$(sed 's/.*psnr_avg:\([0-9.inf]*\).*/\1/' "$work/psnr.txt" | sort -g | head -n 1)"
awk -v p="$worst" 'BEGIN{exit !(p == "inf" || p >= 30)}' || fail "a rendered picture is unlike its capture: $worst dB"

# Without a display the pictures are the very same: a headless capture of
# the first frames against the ones captured with a display.
env -u DISPLAY "$kelm" --capture "$work/headless" --fps "$fps" --start "$start" --end 25.11 "${size[@]}" \
  >"$work/headless.txt" 2>&1 || fail "headless capture failed: $(tail -n 5 "$work/headless.txt")"
# Its context is EGL's: GLEW's missing GLX display is no word for a user.
grep -q "GLEW" "$work/headless.txt" && fail "a headless run spoke of GLEW: $(grep GLEW "$work/headless.txt")"
for i in 000000 000001 000002 000003; do
  cmp -s "$work/headless/frame_$i.png" "$work/frames/frame_$i.png" || fail "headless frame $i differs"
done

# The sound is the soundtrack from the start time: subtracted from the track
# (cut at the start's sample), what is left is coding noise only.
level() { ffmpeg -nostats -i "$work/out/demo.mp4" "$@" -f null - 2>&1 | sed -n 's/.*RMS level dB: //p' | tail -n 1; }
signal="$(level -af astats=measure_perchannel=none:measure_overall=RMS_level)"
noise="$(level -i data/music.ogg -filter_complex \
  "[1:a]atrim=start_sample=$((25010 * 44100 / 1000)),asetpts=PTS-STARTPTS[m];[0:a][m]amerge=inputs=2,pan=stereo|c0=c0-c2|c1=c1-c3,astats=measure_perchannel=none:measure_overall=RMS_level")"
awk -v s="$signal" -v n="$noise" 'BEGIN{exit !(s - n >= 12)}' ||
  fail "the sound is not the soundtrack from $start s: signal $signal dB, difference $noise dB"

# The flash at 26.005 s (a sudden jump of the picture's mean brightness) and
# the crash that opens the section (the first 2.5 ms window of sound above
# 5 kHz within 6 dB of its loudest nearby) lie within one frame.
flash="$(ffmpeg -v error -i "$work/out/demo.mp4" -vf "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-" \
  -f null - | awk -F'[: =]+' '/pts_time/ {for (i = 1; i <= NF; ++i) if ($i == "pts_time") t = $(i + 1)}
    /YAVG/ {if (have && $NF - last > 40 && flash == "") flash = t; last = $NF; have = 1}
    END {print flash}')"
[ -n "$flash" ] || fail "no flash in the picture"
onset="$(ffmpeg -v error -i "$work/out/demo.mp4" -map 0:a -af "pan=mono|c0=0.5*c0+0.5*c1,highpass=f=5000,highpass=f=5000,asetnsamples=n=110:p=0,astats=metadata=1:reset=1,ametadata=print:key=lavfi.astats.Overall.RMS_level:file=-" \
  -f null - | awk -F'[: =]+' -v f="$flash" '/pts_time/ {for (i = 1; i <= NF; ++i) if ($i == "pts_time") t = $(i + 1)}
    /RMS_level/ {if (t > f - 0.3 && t < f + 0.3 && $NF != "-inf") {n++; ts[n] = t; lv[n] = $NF; if (lv[n] > m || n == 1) m = lv[n]}}
    END {for (i = 1; i <= n; ++i) if (lv[i] >= m - 6) {print ts[i]; exit}}')"
[ -n "$onset" ] || fail "no crash in the sound near the flash at $flash s"
awk -v a="$flash" -v b="$onset" -v f="$fps" 'BEGIN{d = a - b; if (d < 0) d = -d; exit !(d <= 1 / f)}' ||
  fail "the flash at $flash s and the crash at $onset s are more than a frame apart"
echo "render: flash at $flash s, crash at $onset s of the video; worst picture $worst dB; sound $signal dB, difference $noise dB"

# Stopped with Ctrl+C or SIGTERM while it renders: nothing under either name.
for signal_name in INT TERM; do
  rm -rf "$work/stopped" "$work/stderr.txt" && mkdir -p "$work/stopped"
  "$kelm" --render "$work/stopped/demo.mp4" --start 25 --end 100 "${size[@]}" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  kelm_pid=$!
  for _ in $(seq 1 1200); do
    grep -q "render: [0-9]*/" "$work/stderr.txt" 2>/dev/null && break
    kill -0 "$kelm_pid" 2>/dev/null || break
    sleep 0.1
  done
  ls "$work/stopped" | grep -q "demo.mp4.part-" || fail "no temporary file while rendering: $(ls -A "$work/stopped")"
  kill "-$signal_name" "$kelm_pid"
  wait_for_exit 60 || fail "the render went on after SIG$signal_name"
  [ "$exit_status" -eq 1 ] || fail "status $exit_status after SIG$signal_name"
  grep -q "render: stopped by SIG$signal_name; $work/stopped/demo.mp4 was not written" "$work/stderr.txt" ||
    fail "no word of SIG$signal_name"
  [ -z "$(ls -A "$work/stopped")" ] || fail "left after SIG$signal_name: $(ls -A "$work/stopped")"
done

# Names and folders that cannot take the file are told before any loading.
mkdir -p "$work/taken.mp4"
for bad in "$work/no/such/folder/demo.mp4" "$work/taken.mp4" "$work/out/demo.webm" "$work/out/demo.avi" \
  "$work/out/demo.xyz"; do
  set +e
  "$kelm" --render "$bad" "${size[@]}" >"$work/stdout.txt" 2>"$work/stderr.txt"
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "status $status for $bad"
  grep -q "kelm: cannot render to $bad: " "$work/stderr.txt" || fail "no reason given for $bad"
  grep -q "Protected Access" "$work/stderr.txt" && fail "data was opened for $bad"
done
[ "$(ls "$work/out")" = "demo.mp4" ] || fail "a refused render left: $(ls "$work/out")"
grep -q 'cannot write ".avi" files: use .mp4, .mkv or .mov' <("$kelm" --render "$work/out/demo.avi" 2>&1) ||
  fail "no list of the supported files for .avi"
# Codecs a container cannot hold are refused before loading, naming what would.
set +e
"$kelm" --render "$work/out/demo.mp4" --video-codec ffv1 "${size[@]}" >"$work/stdout.txt" 2>"$work/stderr.txt"
status=$?
set -e
[ "$status" -eq 1 ] || fail "status $status for FFV1 in .mp4"
grep -q "a .mp4 file cannot hold FFV1 video: FFV1 goes in .mkv" "$work/stderr.txt" || fail "no reason for FFV1 in .mp4"
grep -q "Protected Access" "$work/stderr.txt" && fail "data was opened for FFV1 in .mp4"

# An end past the timeline's is cut there, and said so.
"$kelm" --render "$work/out/end.mkv" --start 239.9 --end 300 "${size[@]}" >"$work/stdout.txt" 2>"$work/stderr.txt" ||
  fail "the render past the end failed"
grep -q "^kelm: --end 300.000 s lies past the end of the timeline; ending at 240.000 s$" "$work/stderr.txt" ||
  fail "no word of the end cut"
grep -q "^render: 4 frames (0.133 s at 30 frames/s)" "$work/stderr.txt" || fail "another frame count past the end"
rm -f "$work/out/end.mkv"

# A full disk and a read-only folder, on small file systems of a private mount
# namespace where the system allows one.
if unshare -m true 2>/dev/null; then
  mkdir -p "$work/small"
  set +e
  unshare -m bash -c "mount -t tmpfs -o size=64k tmpfs '$work/small' &&
    env -u DISPLAY '$kelm' --render '$work/small/demo.mp4' --start 25 --end 40 ${size[*]} 2>'$work/full.txt';
    echo \$? >'$work/full-status.txt'; ls -A '$work/small' >'$work/full-left.txt'
    mount -o remount,ro '$work/small' &&
    '$kelm' --render '$work/small/demo.mp4' ${size[*]} 2>'$work/ro.txt'; echo \$? >'$work/ro-status.txt'"
  set -e
  [ "$(cat "$work/full-status.txt")" = 1 ] || fail "status $(cat "$work/full-status.txt") on a full disk"
  grep -q "No space left on device; $work/small/demo.mp4 was not written" "$work/full.txt" ||
    fail "no word of the full disk: $(tail -n 2 "$work/full.txt")"
  [ ! -s "$work/full-left.txt" ] || fail "left on the full disk: $(cat "$work/full-left.txt")"
  [ "$(cat "$work/ro-status.txt")" = 1 ] || fail "status $(cat "$work/ro-status.txt") in a read-only folder"
  grep -q "Read-only file system" "$work/ro.txt" || fail "no word of the read-only folder: $(cat "$work/ro.txt")"
else
  echo "render: no private mount namespace here; the full disk is left to the unit tests"
fi
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/: $left"
echo "render: ok"
