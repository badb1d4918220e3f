#!/usr/bin/env bash
# The benchmark draws every section of its range at its first millisecond and
# across the whole range, writes its table as JSON on request, and two runs
# can take turns frame by frame (bench/ab_frames.py).
runner="$(cd "$(dirname "$0")/../.." && pwd)/bench/ab_frames.py"
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=nonexistent
# 103.849 s to 112 s: the credits' last millisecond, the arena's overlays and
# the one-millisecond section at 110.145 s.
"$kelm" --benchmark-json "$work/report.json" --start 103.849 --end 112 --windowed --width 320 --height 180 \
  >"$work/stdout.txt" 2>"$work/stderr.txt" || fail "the benchmark ended with status $?"
grep -q "longest frame at a section change" "$work/stdout.txt" || fail "no section-change row"
python3 - "$work/report.json" <<'PY' || fail "the JSON report is not what the run drew"
import json, sys
r = json.load(open(sys.argv[1]))
sections = {(s["startMs"], s["endMs"]): s for s in r["sections"]}
def check(cond, what):
    if not cond:
        sys.exit(what + ": " + json.dumps(r["sections"])[:2000])
check((110145, 110145) in sections and sections[(110145, 110145)]["frames"] == 1, "the 1 ms section")
whole = sections.get((107046, 108244))
check(whole and whole["frames"] == 31 and len(whole["frameMs"]) == 31, "a whole section: first frame and 30 more")
check(len(whole["layerMs"]) == len(whole["layers"].split()) and whole["profileMs"] >= sum(whole["layerMs"]),
      "one more frame timed layer by layer")
last = sections.get((111846, 127999))
check(last and last["frames"] == 31, "the section cut by --end keeps its 31 frames within the range")
check(all(s["p95Ms"] <= s["worstMs"] and s["medianMs"] <= s["worstMs"] for s in r["sections"]), "statistics order")
check(0 < r["all"]["serialShare"] <= 1, "serial share")
check(r["samples"] in (0, 4) and r["peakMemoryMb"] > 0, "run facts")
PY

# Two switch sets on alternate frames of one run; both sides see the same frames.
python3 "$runner" "$kelm --samples 0" "$kelm" --cwd-a "$work" --cwd-b "$work" \
  --common "--windowed --width 320 --height 180 --start 107.5 --end 108" --json "$work/ab.json" \
  >"$work/ab.txt" 2>&1 || { cat "$work/ab.txt" >&2; fail "the A/B runner failed"; }
python3 - "$work/ab.json" <<'PY' || { cat "$work/ab.txt" >&2; fail "the A/B runs did not pair up"; }
import json, sys
r = json.load(open(sys.argv[1]))
a, b = r["a"], r["b"]
if a["all"]["frames"] != b["all"]["frames"] or a["all"]["frames"] < 2 or not r["sections"]:
    sys.exit("frames: %d and %d" % (a["all"]["frames"], b["all"]["frames"]))
if a["samples"] != 0:
    sys.exit("side A was to run without multisampling")
PY
# Over the editor the benchmark times the post-processing at rest and then
# gives its curves back: the run ends with nothing unsaved.
"$kelm" -editor --benchmark --start 107.5 --end 108 --windowed --width 320 --height 180 \
  >"$work/editor.txt" 2>"$work/stderr.txt" || fail "the editor's benchmark ended with status $?"
! grep -q "unsaved edits" "$work/stderr.txt" || fail "the benchmark left the editor with unsaved edits"
[ -z "$(ls editor/*.dat 2>/dev/null)" ] || fail "the benchmark left files in editor/: $(ls editor/*.dat)"

left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/: $left"
echo "benchmark: ok"
