#!/usr/bin/env bash
# The Debian package: cpack makes kelm_VERSION_ARCH.deb with the programs, the
# read-only data, the manual pages, the desktop entry and its icon, and
# Depends that name the package of every library the programs link. Unpacked
# anywhere with dpkg-deb -x, its kelm runs from an empty folder with a fresh
# home: it draws the reference frame, makes the user's run folder and writes
# nothing into the unpacked tree. A loose file in the user's folder overrides
# the installed one, and --run-dir names another folder.
source "$(dirname "$0")/lib/reference_frames.bash"
source "$(dirname "$0")/lib/common.bash"

for tool in cpack dpkg-deb dpkg readelf ldd; do
  command -v "$tool" >/dev/null || fail "no $tool (scripts/install-deps.sh installs it)"
done
version="$("$kelm" --version | sed -n 's/^kelm //p')"
arch="$(dpkg --print-architecture)"
[ -n "$version" ] || fail "kelm --version says no version"
deb="$work/pkg/kelm_${version}_${arch}.deb"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.txt" 2>&1 ||
  { cat "$work/cpack.txt" >&2; fail "cpack failed"; }
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$work/pkg")"

# The file list, exactly.
{
  for f in bin/kelm bin/kelm-assets bin/kelm-pack bin/kelm-sync share/applications/kelm.desktop \
    share/doc/kelm/README.md share/icons/hicolor/32x32/apps/kelm.png \
    share/kelm/data/data.rar share/kelm/data/music.ogg share/kelm/data/icon.png share/kelm/data/dialog.png \
    share/kelm/data/example.kelm share/kelm/editor/soundtrack.wav; do
    echo "./usr/$f"
  done
  for program in kelm kelm-assets kelm-pack kelm-sync; do echo "./usr/share/man/man1/$program.1.gz"; done
  (cd "$build/run/data" && find example -type f -printf './usr/share/kelm/data/%p\n')
  (cd "$build/run/editor" && find . -maxdepth 1 -name 'button-*.png' -printf './usr/share/kelm/editor/%P\n')
} | sort >"$work/expected.txt"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/files.txt"
diff "$work/expected.txt" "$work/files.txt" >"$work/diff.txt" ||
  { cat "$work/diff.txt" >&2; fail "the package's files (>) are not the expected ones (<)"; }
dpkg-deb -c "$deb" | awk '{print $2}' | sort -u | grep -qvx 'root/root' && fail "files in the package not owned by root"

# Control fields; Depends names the package of each library a program links.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kelm ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
depends=" $(field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | tr '\n' ' ') "
[[ "$depends" == *" fonts-dejavu-core "* ]] || fail "Depends lacks the font the text is drawn with: $depends"
for program in kelm kelm-pack kelm-sync kelm-assets; do
  for library in $(readelf -d "$build/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path="$(ldd "$build/bin/$program" | awk -v l="$library" '$1 == l {print $3}')"
    [ -n "$path" ] || fail "$program: ldd does not find $library"
    owner="$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null || true)"
    owner="${owner%%:*}"
    [ -n "$owner" ] || fail "$program: no Debian package holds $path"
    # ASan's own library belongs to a sanitizer build only.
    case "$owner" in libasan* | libubsan*) continue ;; esac
    [[ "$depends" == *" $owner "* ]] || fail "Depends lacks $owner, whose $library $program links: $depends"
  done
done

dpkg-deb -x "$deb" "$work/tree"
tree="$work/tree"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tree/usr/share/applications/kelm.desktop" || fail "the desktop entry does not validate"
fi
grep -qx 'Exec=kelm' "$tree/usr/share/applications/kelm.desktop" || fail "the desktop entry does not start kelm as it is"
grep -qx 'Icon=kelm' "$tree/usr/share/applications/kelm.desktop" || fail "the desktop entry names another icon"
[ "$(od -An -tx1 -j12 -N12 "$tree/usr/share/icons/hicolor/32x32/apps/kelm.png" | tr -d ' \n')" = \
  "4948445200000020""00000020" ] || fail "the icon is no 32 x 32 PNG"
for program in kelm kelm-assets kelm-pack kelm-sync; do
  gzip -dc "$tree/usr/share/man/man1/$program.1.gz" | cmp -s - "$build/man/$program.1" ||
    fail "the package's manual page of $program is not the build's"
done

unset XDG_DATA_HOME
listing() { find "$tree" -printf '%P %y %s %T@ %m\n' | sort; }
listing >"$work/tree-before.txt"
mkdir "$work/home" "$work/empty"
# The unpacked program from an empty folder, with a fresh home and no XDG_DATA_HOME.
unpacked() { (cd "$work/empty" && env HOME="$work/home" SDL_AUDIODRIVER=nonexistent "$tree/usr/bin/kelm" "$@"); }
user="$work/home/.local/share/kelm"

name="$(reference_name 30)"
(cd "$work/empty" && HOME="$work/home" capture_reference_frame "$tree/usr/bin/kelm" 30 "$work/$name") ||
  fail "the unpacked program captured no frame at 30 s"
"$build/bin/kelm-framecheck" "$reference_dir/$name" "$work/$name" >"$work/check.txt" 2>&1 ||
  { cat "$work/check.txt" >&2; fail "the unpacked program's frame at 30 s is unlike its reference"; }
[ -d "$user/data" ] && [ -d "$user/editor" ] || fail "the user's run folder $user was not made"
[ "$(stat -c %a "$user")" = 700 ] || fail "the user's run folder is open to others: $(stat -c %a "$user")"
[ -z "$(ls -A "$work/empty")" ] || fail "the run wrote into the folder it started in: $(ls -A "$work/empty")"
[ -z "$(find "$user" -type f)" ] || fail "the run left files in the user's folder: $(find "$user" -type f)"

# Relative paths of the command line are the starting folder's; the first
# run folder made is said once.
status=0
unpacked -editor --capture frames --fps 1 --start 40 --end 41 --width 320 --height 180 \
  >"$work/stdout.txt" 2>"$work/stderr.txt" || status=$?
[ "$status" -eq 0 ] || fail "the editor's capture ended with status $status"
[ -s "$work/empty/frames/frame_000001.png" ] || fail "the frames did not land in the starting folder"
grep -q "made the run folder" "$work/stderr.txt" && fail "the run folder was said to be made again"

# A loose file in the user's folder overrides the installed one: a damaged
# archive there is the one read, and named.
echo "not an archive" >"$user/data/data.rar"
status=0
unpacked --capture "$work/damaged" --fps 1 --start 30 --end 30 --width 320 --height 180 \
  >"$work/stdout.txt" 2>"$work/stderr.txt" || status=$?
[ "$status" -ne 0 ] || fail "a damaged archive in the user's folder went unnoticed"
grep -q "data/data.rar" "$work/stderr.txt" || fail "the damaged archive was not named"
rm "$user/data/data.rar"
printf 'RIFF' >"$user/editor/soundtrack.wav"
status=0
unpacked -editor --capture "$work/wave" --fps 1 --start 30 --end 30 --width 320 --height 180 \
  >"$work/stdout.txt" 2>"$work/stderr.txt" || status=$?
grep -q "editor/soundtrack.wav" "$work/stderr.txt" || fail "the user's damaged soundtrack was not the one read"
rm "$user/editor/soundtrack.wav"

# --run-dir: made when missing, read first, the user's folder left alone.
mkdir -p "$work/elsewhere"
status=0
(cd "$work/elsewhere" && env HOME="$work/home" SDL_AUDIODRIVER=nonexistent "$tree/usr/bin/kelm" --run-dir mine \
  --capture frames --fps 1 --start 30 --end 30 --width 320 --height 180 >"$work/stdout.txt" 2>"$work/stderr.txt") ||
  status=$?
[ "$status" -eq 0 ] || fail "the capture with --run-dir ended with status $status"
[ -d "$work/elsewhere/mine/data" ] && [ -d "$work/elsewhere/mine/editor" ] || fail "--run-dir mine was not made"
[ -s "$work/elsewhere/frames/frame_000000.png" ] || fail "no frame with --run-dir"
grep -q "made the run folder $work/elsewhere/mine" "$work/stderr.txt" || fail "the new --run-dir folder was not said"
echo "not an archive" >"$work/elsewhere/mine/data/data.rar"
status=0
(cd "$work/elsewhere" && env HOME="$work/home" SDL_AUDIODRIVER=nonexistent "$tree/usr/bin/kelm" --run-dir mine \
  --capture frames2 --fps 1 --start 30 --end 30 --width 320 --height 180 >"$work/stdout.txt" 2>"$work/stderr.txt") ||
  status=$?
[ "$status" -ne 0 ] || fail "--run-dir's damaged archive went unnoticed: the folder was not read"
status=0
unpacked --run-dir "$tree/usr/share/kelm" --capture x --fps 1 --start 30 --end 30 >"$work/stdout.txt" \
  2>"$work/stderr.txt" || status=$?
[ "$status" -eq 1 ] || fail "--run-dir into the installed data ended with status $status"
grep -q "never writes into" "$work/stderr.txt" || fail "--run-dir into the installed data was not refused"
# From inside the installed data, too, the run goes to the user's folder.
status=0
(cd "$tree/usr/share/kelm" && env HOME="$work/home" SDL_AUDIODRIVER=nonexistent "$tree/usr/bin/kelm" \
  --capture "$work/inside" --fps 1 --start 30 --end 30 --width 320 --height 180 >"$work/stdout.txt" \
  2>"$work/stderr.txt") || status=$?
[ "$status" -eq 0 ] || fail "the capture from inside the installed data ended with status $status"

listing >"$work/tree-after.txt"
diff "$work/tree-before.txt" "$work/tree-after.txt" >"$work/diff.txt" ||
  { cat "$work/diff.txt" >&2; fail "the runs changed the unpacked tree"; }
echo "package: ok ($(basename "$deb"), $(du -k "$deb" | cut -f1) KiB, Depends: $(echo $depends | wc -w) packages)"
