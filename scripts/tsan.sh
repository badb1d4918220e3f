#!/usr/bin/env bash
# Builds the tests of the libraries whose code runs threads (the music
# stream's decoder and device callback, the video encoder's thread and frame
# queue, the run folder's lock, the file watcher) with ThreadSanitizer into
# build-tsan/, and runs them; any race report fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${TSAN_BUILD_DIR:-$root/build-tsan}"
targets=(tests_audio tests_video tests_archive tests_watch)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELM_TSAN=ON -DKELM_WERROR=ON -DKELM_TESTS=ON \
  -DKELM_BENCH=OFF -DKELM_DATA_PACK=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
export KELM_AUTOMATED=1 SDL_AUDIODRIVER=dummy
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66:suppressions=$root/tests/tsan.supp"
status=0
for target in "${targets[@]}"; do
  log="$build/$target.tsan.log"
  if (cd "$build" && "bin/$target" --gtest_brief=1 >"$log" 2>&1); then
    echo "tsan: $target: no race"
  else
    echo "tsan: $target failed:" >&2
    grep -A30 -m1 "WARNING: ThreadSanitizer\|FAILED" "$log" >&2 || tail -n 30 "$log" >&2
    status=1
  fi
done
exit $status
