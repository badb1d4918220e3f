# Shared steps of the end-to-end scripts: a private copy of the run folder,
# waiting for windows, and checks that end the script with a clear message.
set -euo pipefail

build="$(cd "${1:?usage: script BUILD_DIR}" && pwd)"
kelm="$build/bin/kelm"
work="$(mktemp -d)"
cleanup() {
  if [ -n "${kelm_pid:-}" ] && kill -0 "$kelm_pid" 2>/dev/null; then kill "$kelm_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; [ -f "$work/stderr.txt" ] && tail -n 20 "$work/stderr.txt" >&2; exit 1; }

[ -x "$kelm" ] || fail "no program at $kelm"
[ -f "$build/run/data/data.rar" ] || fail "no data pack at $build/run/data/data.rar"
cp -r "$build/run/." "$work/"
cd "$work"
# The tests run on the data pack as built: what the program itself writes in
# a run folder (an author's save, editor snapshots and recovery files,
# screenshots, journals and temporary files of a run that died) stays out of
# the copy, so runs of the demo from build/run cannot change what they see.
rm -f kelm-run.pid data/demosynch.dat data/*.journal data/*.extract-* data/*.tmp-* editor/*.dat editor/*.tmp-* screenshot_*.tga

# Waits up to $2 seconds for a visible window whose name matches $1; prints its id.
wait_for_window() {
  local pattern="$1" limit="${2:-30}" id=""
  for _ in $(seq 1 $((limit * 10))); do
    id="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)"
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    if [ -n "${kelm_pid:-}" ] && ! kill -0 "$kelm_pid" 2>/dev/null; then return 1; fi
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for the program to end; sets exit_status.
wait_for_exit() {
  local limit="${1:-30}"
  for _ in $(seq 1 $((limit * 10))); do
    if ! kill -0 "$kelm_pid" 2>/dev/null; then
      set +e; wait "$kelm_pid"; exit_status=$?; set -e
      kelm_pid=""
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Files in data/ other than the archive, the music and the dialog's loose artwork.
# The import example (example.kelm, its textures in example/) lies loose beside
# the archive by design.
leftover_data_files() {
  find data -maxdepth 1 -type f ! -name data.rar ! -name dialog.png ! -name icon.png ! -name music.ogg \
    ! -name example.kelm -printf '%f\n'
}

# Waits until the editor has started in the window $win: it loads its buttons
# once loading is over and the frame loop starts (the loading phase moves the
# mouse itself, so clicks must wait for that). The program must run with
# --verbose, which shows the texture loads.
wait_for_editor() {
  for _ in $(seq 1 600); do
    grep -q "button-record.png" "$work/stderr.txt" 2>/dev/null && break
    sleep 0.1
  done
  grep -q "button-record.png" "$work/stderr.txt" || fail "the editor did not start"
  sleep 1
  kill -0 "$kelm_pid" 2>/dev/null || fail "the demo ended early"
}

# Mouse steps in the editor's window $win of $width x $height pixels. Positions
# are in the unit square (origin bottom left); the window is 16:9, so the
# viewport fills it.
at() { xdotool mousemove --window "$win" "$(awk -v x="$1" -v w="$width" 'BEGIN{printf "%d", x*w}')" \
  "$(awk -v y="$2" -v h="$height" 'BEGIN{printf "%d", (1-y)*h}')"; sleep 0.3; }
press() { xdotool mousedown "$1"; sleep 0.3; }
release() { xdotool mouseup "$1"; sleep 0.3; }

# Waits up to 30 s for an undo snapshot in editor/: the editor takes the click
# at its next frame, which on a busy machine under the sanitizers can be late.
wait_for_snapshot() {
  for _ in $(seq 1 300); do
    ls editor | grep -q '^--' && return 0
    sleep 0.1
  done
  return 1
}
