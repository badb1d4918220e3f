#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# under one private X display, warnings as errors. SANITIZE=1 builds with ASan and UBSan into
# build-sanitize/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
if [ "${SANITIZE:-0}" = 1 ]; then
  export BUILD_DIR="${BUILD_DIR:-$root/build-sanitize}"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  "$root/scripts/build.sh" -DKELM_WERROR=ON -DKELM_SANITIZE=ON -DKELM_TESTS=ON -DKELM_BENCH=OFF
else
  export BUILD_DIR="${BUILD_DIR:-$root/build}"
  # The demo script turns tests off in the same build folder; turn them back on.
  "$root/scripts/build.sh" -DKELM_WERROR=ON -DKELM_TESTS=ON -DKELM_BENCH=ON
fi
cd "$BUILD_DIR"
# No test may wait on a message box or a sound card.
# Under a full parallel load an end-to-end run has now and then failed where it
# never fails alone; a failing test runs once more, and a fault that fails
# both runs still fails the suite.
export KELM_AUTOMATED=1 SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
exec "$root/tests/with-display.sh" ctest --output-on-failure -j"$(nproc)" --timeout 600 --repeat until-pass:2
