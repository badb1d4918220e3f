#!/usr/bin/env bash
# bench/render_jobs.sh [START END]: a render in pieces against one plain render.
# RUNS="plain 5 3" picks the runs (default: plain 1 2 3 5), SIZE=1920x1080 the
# picture's size (default 1280x720). Renders the range (the whole demo by
# default) at 30 frames a second, without a display: once plainly, then with
# --jobs 1, 2, 3 and 5, and prints the wall time of each and its peak memory
# (the resident memory of all its processes together, sampled every 0.2 s).
# Uses the build in BUILD_DIR (default build/). Other work on the machine
# slows every run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
[ -x "$build/bin/kelm" ] || { echo "render_jobs: no $build/bin/kelm; build first" >&2; exit 1; }
range=()
[ $# -ge 2 ] && range=(--start "$1" --end "$2")
size="${SIZE:-1280x720}"
[[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || { echo "render_jobs: SIZE must be WIDTHxHEIGHT, not $size" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$build/run/." "$work/"
cd "$work"

# The resident kB of a process and all its descendants.
tree_rss() {
  local total=0 pid kids
  for pid in "$@"; do
    # A process that just ended has no VmRSS line, or no status at all.
    total=$((total + $(awk '/^VmRSS/ {r = $2} END {print r + 0}' "/proc/$pid/status" 2>/dev/null || echo 0)))
    kids="$(cat /proc/"$pid"/task/*/children 2>/dev/null | tr '\n' ' ')"
    [ -n "${kids// /}" ] && total=$((total + $(tree_rss $kids)))
  done
  echo "$total"
}

run() {
  local name="$1" began ended peak=0 rss pid
  shift
  began=$(date +%s.%N)
  env -u DISPLAY SDL_AUDIODRIVER=dummy "$build/bin/kelm" --render "$work/$name.mp4" "${range[@]}" \
    --width "${size%x*}" --height "${size#*x}" --fps 30 "$@" >/dev/null 2>"$work/$name.txt" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    rss="$(tree_rss "$pid")"
    [ "$rss" -gt "$peak" ] && peak=$rss
    sleep 0.2
  done
  wait "$pid" || { echo "render_jobs: $name failed:" >&2; tail -n 5 "$work/$name.txt" >&2; exit 1; }
  ended=$(date +%s.%N)
  printf '| %-9s | %8.1f s | %7.0f MB |\n' "$name" "$(awk -v a="$began" -v b="$ended" 'BEGIN{print b - a}')" \
    "$(awk -v k="$peak" 'BEGIN{print k / 1024}')"
  rm -f "$work/$name.mp4"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; range: ${range[*]:-the whole demo}, $size"
echo "| run       | wall time  | peak memory |"
echo "|---|---|---|"
for r in ${RUNS:-plain 1 2 3 5}; do
  if [ "$r" = plain ]; then run plain; else run "jobs-$r" --jobs "$r"; fi
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
