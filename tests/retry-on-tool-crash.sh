#!/usr/bin/env bash
# Runs a sanitizer-built test, and once more when LeakSanitizer itself crashed
# in its exit-time scan (a fatal error of the tool's thread tracer, not a leak
# and not a test failure). Any other failure stands as it is.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
  ! grep -q "ERROR: LeakSanitizer: detected memory leaks" "$log"; then
  echo "retry-on-tool-crash: LeakSanitizer's tracer crashed; running the test once more" >&2
  "$@"
  status=$?
fi
exit "$status"
