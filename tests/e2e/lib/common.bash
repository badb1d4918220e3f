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
leftover_data_files() {
  find data -maxdepth 1 -type f ! -name data.rar ! -name dialog.png ! -name icon.png ! -name music.ogg -printf '%f\n'
}
