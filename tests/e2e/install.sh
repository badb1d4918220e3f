#!/usr/bin/env bash
# Installed into a fresh prefix, the programs and the run folder stand on their
# own: the installed program, run from a copy of the installed run folder,
# plays the editor without missing a file and draws a frame like its
# reference. The installed data/ holds only what the data pack makes.
source "$(dirname "$0")/lib/reference_frames.bash"
source "$(dirname "$0")/lib/common.bash"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.txt" 2>&1 || { cat "$work/install.txt" >&2; fail "install failed"; }
for program in kelm kelm-pack kelm-sync kelm-assets kelm-framecheck; do
  [ -x "$prefix/bin/$program" ] || fail "no $program in $prefix/bin"
done
[ -f "$prefix/share/doc/kelm/README.md" ] || fail "no README installed"
run="$prefix/share/kelm/run"
for f in data/data.rar data/music.ogg data/icon.png data/dialog.png data/example.kelm editor/soundtrack.wav; do
  [ -f "$run/$f" ] || fail "no $f in the installed run folder"
done
stray="$(cd "$run" && leftover_data_files)"
[ -z "$stray" ] || fail "files installed in data/ that the data pack does not make: $stray"

"$prefix/bin/kelm" --help >"$work/help.txt" 2>&1 || fail "--help of the installed program failed"
grep -q -- "--capture" "$work/help.txt" || fail "--help does not list the options"

cp -r "$run" "$work/mine"
cd "$work/mine"
SDL_AUDIODRIVER=nonexistent "$prefix/bin/kelm" -editor --capture "$work/frames" --fps 1 --start 30 --end 31 \
  --width 320 --height 180 >"$work/stdout.txt" 2>"$work/stderr.txt" || fail "editor capture ended with status $?"
[ -s "$work/frames/frame_000000.png" ] || fail "no frame captured"
name="$(reference_name 30)"
capture_reference_frame "$prefix/bin/kelm" 30 "$work/$name" || fail "no frame at 30 s"
"$prefix/bin/kelm-framecheck" "$reference_dir/$name" "$work/$name" >"$work/check.txt" 2>&1 ||
  { cat "$work/check.txt" >&2; fail "the installed program's frame at 30 s is unlike its reference"; }
echo "install: ok"
