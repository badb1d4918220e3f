#!/usr/bin/env bash
# The Debian package as a user gets it: built from BUILD_DIR (default build/),
# installed with apt, `kelm --capture` run from /tmp with a fresh home, the
# installed files verified unchanged, and the package removed again. apt runs
# only where it may: as root, with no kelm package installed yet, and unless
# KELM_NO_APT_INSTALL=1; elsewhere the package is only built. (The test
# e2e.package checks the package's files, Depends and unpacked copy.)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
work="$(mktemp -d)"
installed=""
cleanup() {
  if [ -n "$installed" ]; then DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kelm >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package-check: FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.txt" 2>&1 ||
  { cat "$work/cpack.txt" >&2; fail "cpack failed"; }
deb="$(ls "$work"/pkg/kelm_*.deb)"
echo "package-check: built $(basename "$deb")"
if [ "$(id -u)" -ne 0 ] || [ "${KELM_NO_APT_INSTALL:-0}" = 1 ]; then
  echo "package-check: apt install skipped (needs root; KELM_NO_APT_INSTALL=${KELM_NO_APT_INSTALL:-0})"
  exit 0
fi
if dpkg-query -W -f='${Status}' kelm 2>/dev/null | grep -q "install ok installed"; then
  echo "package-check: apt install skipped: a kelm package is installed already"
  exit 0
fi
install() { DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" >"$work/apt.txt" 2>&1; }
installed=1
# A machine that never fetched the package lists needs them for the Depends.
install || { apt-get update -q >/dev/null && install; } || { cat "$work/apt.txt" >&2; fail "apt could not install the package"; }
[ "$(command -v kelm)" = /usr/bin/kelm ] || fail "kelm is not /usr/bin/kelm but $(command -v kelm)"
man -w kelm >/dev/null 2>&1 || [ -f /usr/share/man/man1/kelm.1.gz ] || fail "no manual page of kelm"

home="$(mktemp -d -p "$work")"
frames="$work/frames"
status=0
(cd /tmp && env -u XDG_DATA_HOME HOME="$home" SDL_AUDIODRIVER=dummy xvfb-run -a kelm --capture "$frames" --fps 2 \
  --start 30 --end 31 --width 320 --height 180 >"$work/capture.txt" 2>&1) || status=$?
[ "$status" -eq 0 ] || { cat "$work/capture.txt" >&2; fail "kelm --capture from /tmp ended with status $status"; }
[ "$(ls "$frames" | wc -l)" -eq 3 ] || fail "the capture wrote $(ls "$frames" | wc -l) frames, not 3"
[ -d "$home/.local/share/kelm/data" ] || fail "no run folder in the fresh home"
dpkg --verify kelm >"$work/verify.txt" 2>&1 || true
[ ! -s "$work/verify.txt" ] || { cat "$work/verify.txt" >&2; fail "the run changed installed files"; }
echo "package-check: installed with apt, captured 3 frames from /tmp, installed files unchanged"
