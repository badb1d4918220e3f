#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the project's C++ files
# that changed since BASE, or over all of them with --all; any finding fails.
# Needs a configured build folder (BUILD_DIR, default build/) for its
# compile_commands.json: scripts/test.sh leaves one.
#   bash scripts/tidy.sh [--all] [BASE]
# BASE defaults to where this branch left main, or to the last commit when
# this is main; a header that changed brings in the .cpp files beside it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cd "$root"
tidy="$(command -v clang-tidy-14 || command -v clang-tidy || true)"
[ -n "$tidy" ] || { echo "tidy: clang-tidy is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json: build first" >&2; exit 1; }

folders='^(anim|app|archive|audio|bench|bitmap_font|editor|fuzz|layers|logo_trace|platform|program|render|scene|settings|tests|tools|video)/'
listed="$(python3 -c '
import json, os, sys
root = sys.argv[2]
for e in json.load(open(sys.argv[1])):
    f = os.path.relpath(os.path.join(e["directory"], e["file"]), root)
    if not f.startswith(".."): print(f)
' "$build/compile_commands.json" "$root" | grep -E "$folders" | sort -u)"

if [ "${1:-}" = --all ]; then
  files="$listed"
else
  base="${1:-}"
  if [ -z "$base" ]; then
    base="$(git merge-base HEAD main 2>/dev/null || true)"
    [ -n "$base" ] && [ "$base" != "$(git rev-parse HEAD)" ] || base="HEAD~1"
  fi
  changed="$(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h' || true)"
  files=""
  for f in $changed; do
    case "$f" in
      *.cpp) grep -qx "$f" <<<"$listed" && files+="$f"$'\n' ;;
      *.h) files+="$(grep -E "^$(dirname "$f")/[^/]+\.cpp$" <<<"$listed" || true)"$'\n' ;;
    esac
  done
  files="$(sort -u <<<"$files" | grep . || true)"
fi
count="$(grep -c . <<<"$files" || true)"
echo "tidy: $count files"
[ "$count" -gt 0 ] || exit 0
# The build's flags are GCC's; clang's -Wconversion would add the sign
# conversions that GCC leaves out for C++ (CMakeLists.txt turns them off for clang).
xargs -P"$(nproc)" -n4 "$tidy" -p "$build" --quiet --extra-arg=-Wno-sign-conversion <<<"$files" 2>/dev/null
echo "tidy: clean"
