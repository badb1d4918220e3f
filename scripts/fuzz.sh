#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60)
# on a copy of its kept corpus. New crashes are left in fuzz/corpus/<target>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
"$root/scripts/install-deps.sh"
build="$root/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DKELM_FUZZ=ON -DKELM_WERROR=ON -DKELM_TESTS=OFF -DKELM_BENCH=OFF -DKELM_DATA_PACK=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
status=0
for bin in "$build"/bin/fuzz_*; do
  [ -x "$bin" ] || continue
  name="${bin##*/fuzz_}"
  work="$(mktemp -d)"
  cp -r "$root/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "fuzzing $name for ${seconds}s" >&2
  if ! "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$root/fuzz/corpus/$name/crash-" "$work" >"$work.log" 2>&1; then
    echo "fuzz target $name found a problem:" >&2
    tail -n 40 "$work.log" >&2
    status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
