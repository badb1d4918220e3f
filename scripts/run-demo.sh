#!/usr/bin/env bash
# Installs what is missing, builds the program and its data pack, and plays the
# demo from build/run. Arguments go to the program (try --help).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DKELM_TESTS=OFF -DKELM_BENCH=OFF
build="${BUILD_DIR:-$root/build}"
cd "$build/run"
exec "$build/bin/kelm" "$@"
