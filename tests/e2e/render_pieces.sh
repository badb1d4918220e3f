#!/usr/bin/env bash
# A render in pieces gives the video of one whole render: four pieces of a
# range of 31 frames (not a multiple of 4) rendered one by one and joined have
# the very pictures of the whole render (FFV1 is lossless) and its sound to the
# sample; --jobs with H.264 gives its frames within coding noise. The join
# refuses a missing piece, a piece of another render and a piece whose render
# was killed, each with its reason; --jobs with a piece that fails stops, says
# which, and leaves nothing.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=dummy
range=(--start 25.01 --end 26.01 --width 160 --height 90)
mkdir -p "$work/out"
render() { env -u DISPLAY "$kelm" --render "$@" "${range[@]}" >"$work/stdout.txt" 2>"$work/stderr.txt"; }
refused() {
  set +e
  render "$@"
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "status $status for $*"
}
frames() { ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#' | awk -F', *' '{print $6}'; }
sound() { ffmpeg -v error -i "$1" -map 0:a -f md5 -; }

render "$work/out/whole.mkv" --video-codec ffv1 || fail "the whole render failed"
for i in 1 2 3 4; do
  render "$work/out/split.mkv" --video-codec ffv1 --pieces 4 --piece "$i" || fail "piece $i failed"
  grep -q "written to $work/out/split.mkv.piece-$i-of-4.mkv" "$work/stderr.txt" || fail "no word of piece $i"
done
# Pictures only, each starting on a key frame, with the frames the split gives.
for i in 1 2 3 4; do
  piece="$work/out/split.mkv.piece-$i-of-4.mkv"
  [ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$piece")" = video ] || fail "piece $i holds more than video"
  [ "$(ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 "$piece" | head -n 1)" = K_ ] ||
    fail "piece $i does not start on a key frame"
done
[ "$(for i in 1 2 3 4; do frames "$work/out/split.mkv.piece-$i-of-4.mkv" | wc -l; done | tr '\n' ' ')" = "7 8 8 8 " ] ||
  fail "the pieces hold other frame counts"
render "$work/out/split.mkv" --video-codec ffv1 --pieces 4 --join --keep-pieces || fail "the join failed"
grep -q "^render: 31 frames (1.033 s at 30 frames/s) joined from 4 pieces into $work/out/split.mkv" "$work/stderr.txt" ||
  fail "no word of the join"
[ "$(frames "$work/out/whole.mkv" | wc -l)" -eq 31 ] || fail "the whole render has $(frames "$work/out/whole.mkv" | wc -l) frames"
[ "$(frames "$work/out/whole.mkv")" = "$(frames "$work/out/split.mkv")" ] || fail "the joined pictures differ from the whole render's"
[ "$(sound "$work/out/whole.mkv")" = "$(sound "$work/out/split.mkv")" ] || fail "the joined sound differs from the whole render's"
ls "$work/out"/split.mkv.piece-* >/dev/null || fail "--keep-pieces did not keep the pieces"

# The join refuses what is not this render's pieces, saying why.
cp "$work/out/split.mkv.piece-2-of-4.mkv" "$work/keep.mkv"
rm "$work/out/split.mkv.piece-2-of-4.mkv"
refused "$work/out/split.mkv" --video-codec ffv1 --pieces 4 --join
grep -q "piece 2 of 4 is missing: there is no $work/out/split.mkv.piece-2-of-4.mkv; $work/out/split.mkv was not written" \
  "$work/stderr.txt" || fail "no word of the missing piece"
refused "$work/out/split.mkv" --pieces 4 --join
grep -q "is a piece of another render (.*ffv1 yuv420p.*); this join is for .*h264 yuv420p medium 18" "$work/stderr.txt" ||
  fail "no word of the other codec"
env -u DISPLAY "$kelm" --render "$work/out/other.mkv" --video-codec ffv1 --start 30 --end 31 --width 160 --height 90 \
  --pieces 4 --piece 2 2>/dev/null || fail "the other render's piece failed"
mv "$work/out/other.mkv.piece-2-of-4.mkv" "$work/out/split.mkv.piece-2-of-4.mkv"
refused "$work/out/split.mkv" --video-codec ffv1 --pieces 4 --join
grep -q "split.mkv.piece-2-of-4.mkv is a piece of another render (from 30.000 s to 31.000 s" "$work/stderr.txt" ||
  fail "no word of the other render's piece"
# A piece whose render was killed leaves only its temporary file.
rm "$work/out/split.mkv.piece-2-of-4.mkv"
env -u DISPLAY "$kelm" --render "$work/out/split.mkv" --video-codec ffv1 --pieces 4 --piece 2 --start 25.01 --end 100 \
  --width 160 --height 90 >/dev/null 2>"$work/killed.txt" &
kelm_pid=$!
for _ in $(seq 1 1200); do
  ls "$work/out" | grep -q 'split.mkv.piece-2-of-4.mkv.part-' && break
  kill -0 "$kelm_pid" 2>/dev/null || break
  sleep 0.1
done
ls "$work/out" | grep -q 'split.mkv.piece-2-of-4.mkv.part-' || fail "no temporary file of the piece"
kill -KILL "$kelm_pid"
wait_for_exit 30 || fail "the killed piece did not end"
refused "$work/out/split.mkv" --video-codec ffv1 --pieces 4 --join
grep -q "piece 2 of 4 is not complete: only its temporary file $work/out/split.mkv.piece-2-of-4.mkv.part-.* is there" \
  "$work/stderr.txt" || fail "no word of the killed piece"
rm -f "$work/out"/split.mkv*

# --jobs: the pieces in three processes, joined into an H.264 file whose frames
# are the whole render's within coding noise, with the same sound.
render "$work/out/whole.mp4" || fail "the whole H.264 render failed"
render "$work/out/jobs.mp4" --jobs 3 || fail "--jobs failed: $(tail -n 3 "$work/stderr.txt")"
grep -q "^render: 31 frames (1.033 s at 30 frames/s) joined from 3 pieces into $work/out/jobs.mp4" "$work/stderr.txt" ||
  fail "no word of the jobs' join"
grep -q "^render: [0-9]*/31 frames" "$work/stderr.txt" || grep -q "^render: 31 frames in" "$work/stderr.txt" ||
  fail "no progress line for all pieces"
! ls "$work/out" | grep -q 'piece\|part' || fail "left after --jobs: $(ls "$work/out" | tr '\n' ' ')"
ffmpeg -v error -i "$work/out/whole.mp4" -i "$work/out/jobs.mp4" -lavfi "[0:v][1:v]psnr=stats_file=$work/psnr.txt" -f null - ||
  fail "cannot compare the pictures"
[ "$(wc -l <"$work/psnr.txt")" -eq 31 ] || fail "compared $(wc -l <"$work/psnr.txt") pictures"
worst="$(sed 's/.*psnr_avg:\([0-9.inf]*\).*/\1/' "$work/psnr.txt" | sort -g | head -n 1)"
awk -v p="$worst" 'BEGIN{exit !(p == "inf" || p >= 35)}' || fail "a joined picture is unlike the whole render's: $worst dB"
[ "$(sound "$work/out/whole.mp4")" = "$(sound "$work/out/jobs.mp4")" ] || fail "the jobs' sound differs from the whole render's"

# --jobs with a piece that cannot be written: the others are stopped, the
# failure is named, and nothing is left.
mkdir -p "$work/out/bad.mp4.piece-2-of-3.mkv"
refused "$work/out/bad.mp4" --jobs 3
grep -q "^render: piece 2 of 3 ended with status 1; it said:" "$work/stderr.txt" || fail "no word of the failed piece"
grep -q "bad.mp4.piece-2-of-3.mkv: a folder" "$work/stderr.txt" || fail "the failed piece's reason is not shown"
grep -q "^render: $work/out/bad.mp4 was not written" "$work/stderr.txt" || fail "no word of the output"
[ "$(ls "$work/out" | grep -c bad)" -eq 1 ] || fail "left after the failed --jobs: $(ls "$work/out")"
echo "render_pieces: ok (worst joined H.264 picture $worst dB)"
