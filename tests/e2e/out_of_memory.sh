#!/usr/bin/env bash
# Memory that runs out is said plainly: with every allocation of a couple of
# megabytes made to fail (as on a machine without them), a run that loads its
# layers ends with "out of memory while loading the layers" and status 1, and
# one whose music cannot be decoded with "... while opening the music"; each
# leaves nothing in data/ and neither crashes.
source "$(dirname "$0")/lib/common.bash"

shim="$build/test-support/libkelm_test_failing_malloc.so"
if [ ! -f "$shim" ]; then
  echo "out_of_memory: skipped (no $shim: a sanitizer build has an allocator of its own)"
  exit 0
fi
export SDL_AUDIODRIVER=dummy
starve() {
  local limit="$1" status
  set +e
  KELM_TEST_MALLOC_LIMIT="$limit" LD_PRELOAD="$shim" timeout 120 "$kelm" --no-dialog --windowed --width 320 \
    --height 180 --start 30 --end 30.5 >"$work/stdout.txt" 2>"$work/stderr.txt"
  status=$?
  set -e
  grep -v '^fact: ' "$work/stderr.txt" >"$work/said.txt" || true
  [ "$status" -eq 1 ] || fail "with allocations of $limit bytes failing: status $status: $(tail -n 3 "$work/said.txt")"
}
starve 2000000
tail -n 1 "$work/said.txt" | grep -qx "kelm: out of memory while loading the layers" ||
  fail "not said plainly: $(tail -n 3 "$work/said.txt")"
left="$(leftover_data_files)"
[ -z "$left" ] || fail "files left in data/: $left"
# The track (85 MB decoded) is the largest allocation of a run.
starve 60000000
tail -n 1 "$work/said.txt" | grep -qx "kelm: out of memory while opening the music" ||
  fail "not said plainly: $(tail -n 3 "$work/said.txt")"
left="$(leftover_data_files)"
[ -z "$left" ] || fail "files left in data/: $left"
echo "out_of_memory: ok"
