#!/usr/bin/env python3
"""Times two builds, or one build with two sets of switches, on alternate frames
of one benchmark run, so that the rest of the machine's load falls on both
alike. Each side is a `kelm --benchmark` of its own; they take turns frame by
frame through two FIFOs each (kelm --benchmark-turns DIR), and their loading
phases run one after the other.

  python3 bench/ab_frames.py [--common "ARGS"] [--json OUT] "A COMMAND" "B COMMAND"

A command is a kelm program with its own switches ("build/bin/kelm --samples 0",
"/tmp/base/bin/kelm", "build/bin/kelm -editor"); each runs in the run folder
beside its program (BIN/../run) unless --cwd-a / --cwd-b say otherwise. The
common switches go to both (default: a 1280 x 720 window). Run it on a display
(xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" python3 bench/ab_frames.py ...).

Prints each section's median for A and B, the ratio B / A of the medians, the
median of the frame-by-frame ratios of the wall time and of the work (all
threads' CPU time, which a busy machine stretches far less), then the whole run's.
"""
import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import threading


def start_side(name, command, cwd, common, folder):
    os.mkfifo(os.path.join(folder, "go"))
    os.mkfifo(os.path.join(folder, "done"))
    report = os.path.join(folder, "report.json")
    args = shlex.split(command)
    args[0] = os.path.abspath(args[0])
    # "-editor" counts only as the first argument, so the switches go after it.
    args += shlex.split(common) + ["--benchmark-json", report, "--benchmark-turns", folder]
    log = open(os.path.join(folder, "log.txt"), "w")
    process = subprocess.Popen(args, cwd=cwd, stdout=log, stderr=subprocess.STDOUT)
    side = {"name": name, "process": process, "report": report, "log": log.name, "go": None, "done": None}
    # Opening blocks until the program opens its ends, after its loading phase;
    # a program that ends first must not leave the runner waiting.
    opened = threading.Event()

    def watch():
        process.wait()
        # Ended before opening its ends: open them here so the opens below return
        # (and the first turn then finds the side gone).
        while not opened.is_set():
            for fifo, mode in (("go", os.O_RDONLY), ("done", os.O_WRONLY)):
                try:
                    os.close(os.open(os.path.join(folder, fifo), mode | os.O_NONBLOCK))
                except OSError:
                    pass
            opened.wait(0.05)

    threading.Thread(target=watch, daemon=True).start()
    side["go"] = os.open(os.path.join(folder, "go"), os.O_WRONLY)
    side["done"] = os.open(os.path.join(folder, "done"), os.O_RDONLY)
    opened.set()
    return side


def take_turn(side):
    """One frame of this side; False once it has ended."""
    if side["go"] is None:
        return False
    try:
        os.write(side["go"], b"\x01")
        if os.read(side["done"], 1):
            return True
    except OSError:
        pass
    os.close(side["go"])
    os.close(side["done"])
    side["go"] = side["done"] = None
    return False


def load_report(side):
    if side["process"].wait() != 0 or not os.path.exists(side["report"]):
        with open(side["log"]) as log:
            sys.stderr.write(log.read()[-3000:])
        sys.exit("ab_frames: %s ended with status %d" % (side["name"], side["process"].returncode))
    with open(side["report"]) as f:
        return json.load(f)


def ratio(b, a):
    return b / a if a > 0 else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--common", default="--windowed --width 1280 --height 720")
    parser.add_argument("--cwd-a")
    parser.add_argument("--cwd-b")
    parser.add_argument("--json", help="write both reports and the ratios here")
    options = parser.parse_args()

    def run_folder(command, given):
        if given:
            return given
        program = os.path.abspath(shlex.split(command)[0])
        return os.path.join(os.path.dirname(os.path.dirname(program)), "run")

    with tempfile.TemporaryDirectory() as tmp:
        sides = []
        for name, command, cwd in (("A", options.a, options.cwd_a), ("B", options.b, options.cwd_b)):
            folder = os.path.join(tmp, name)
            os.mkdir(folder)
            sides.append(start_side(name, command, run_folder(command, cwd), options.common, folder))
        running = list(sides)
        while running:
            running = [side for side in running if take_turn(side)]
        reports = [load_report(side) for side in sides]

    a, b = reports
    rows = []
    b_sections = {(s["startMs"], s["endMs"]): s for s in b["sections"]}
    pairs_all, work_all = [], []

    def paired(x, y):
        return [ratio(q, p) for p, q in zip(x, y) if p > 0]

    def median(values):
        return statistics.median(values) if values else float("nan")

    print("A: %s\nB: %s\n" % (options.a, options.b))
    print("%-15s %6s %8s %8s %7s %7s %7s %8s %8s  %s" %
          ("section (ms)", "frames", "A median", "B median", "B/A", "paired", "work", "A p95", "B p95", "layers"))
    for s in a["sections"]:
        t = b_sections.get((s["startMs"], s["endMs"]))
        if not t:
            continue
        wall = paired(s["frameMs"], t["frameMs"])
        work = paired(s["workMs"], t["workMs"])
        pairs_all += wall
        work_all += work
        row = {"startMs": s["startMs"], "endMs": s["endMs"], "aMedianMs": s["medianMs"], "bMedianMs": t["medianMs"],
               "ratio": ratio(t["medianMs"], s["medianMs"]), "pairedRatio": median(wall),
               "workRatio": median(work), "aP95Ms": s["p95Ms"], "bP95Ms": t["p95Ms"]}
        rows.append(row)
        print("%-15s %6d %8.2f %8.2f %7.3f %7.3f %7.3f %8.2f %8.2f  %s" %
              ("%d-%d" % (s["startMs"], s["endMs"]), min(s["frames"], t["frames"]), s["medianMs"], t["medianMs"],
               row["ratio"], row["pairedRatio"], row["workRatio"], s["p95Ms"], t["p95Ms"], s["layers"]))
    print("%-15s %6d %8.2f %8.2f %7.3f %7.3f %7.3f %8.2f %8.2f" %
          ("all", min(a["all"]["frames"], b["all"]["frames"]), a["all"]["medianMs"], b["all"]["medianMs"],
           ratio(b["all"]["medianMs"], a["all"]["medianMs"]), median(pairs_all), median(work_all),
           a["all"]["p95Ms"], b["all"]["p95Ms"]))
    print("(B/A: of the medians; paired: median of the frame-by-frame ratios; work: the same of all threads' CPU time)")
    print("loading phase beyond its frames: A %.0f ms, B %.0f ms (run one after the other)" %
          (a["loading"]["beyondFramesMs"], b["loading"]["beyondFramesMs"]))
    print("peak memory: A %.0f MB, B %.0f MB" % (a["peakMemoryMb"], b["peakMemoryMb"]))
    if options.json:
        with open(options.json, "w") as f:
            json.dump({"a": a, "b": b, "sections": rows, "pairedRatio": median(pairs_all),
                       "workRatio": median(work_all)}, f, indent=1)


if __name__ == "__main__":
    main()
