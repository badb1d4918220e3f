#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build/), extra cmake arguments after.
# The configure step's notes (a missing fixtures folder, a feature turned off)
# are shown; its routine lines (compilers, packages found) are not.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
routine='^-- (The (C|CXX) compiler identification|Detecting |Check for working |Checking for modules? |  Found |Found |Performing Test |Looking for |Configuring done|Generating done|Build files have been written)'
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" | { grep -Ev "$routine" || true; }
cmake --build "$build" -j"$(nproc)"
