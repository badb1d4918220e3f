#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# --av-sync-check: also what scripts/av-sync-check.sh needs (a sound server,
# the recorder, and numbers for its analysis).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libglew-dev libglu1-mesa-dev libdevil-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libsndfile1-dev libpulse-dev libssl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils libgl1-mesa-dri mesa-utils xdotool
  clang-14 libclang-rt-14-dev clang-tidy-14 clang-format-14
  p7zip-full unar
  libjpeg-dev libtinyobjloader-dev
  libassimp-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  libegl1 libegl-mesa0
  dpkg-dev desktop-file-utils
)
if [ "${1:-}" = --av-sync-check ]; then
  packages+=(pulseaudio pulseaudio-utils ffmpeg python3-numpy)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
echo "Installing: ${missing[*]}" >&2
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
