#!/usr/bin/env python3
"""Prints the beat-driven controller blocks of tools/kelm-assets/data_pack/demosynch.txt.

The times come from a build (BUILD_DIR, default build/, or --build DIR): the
schedule's entries from the times file the build writes (schedule_times.txt),
and the soundtrack's bar (four beats of about 150 bpm) and the sixteenth on
which each of its sections starts from `kelm-assets soundtrack-sections`.
Every accent at a section start is placed on that sixteenth, where the sound
changes, and the flashes of entries that change only the picture on the
entry's own millisecond. Each block is the controller's hand-placed keys
(section accents and entry flashes) with pulses on the beats merged in; a
beat pulse that would run into a hand-placed key is left out.

    scripts/sync-beat-keys.py [--build DIR] tools/kelm-assets/data_pack/demosynch.txt

rewrites those controllers' blocks (their comment lines and keys) where they
stand in the file, so the order of the controllers is kept; with --check it
only tells whether the file already holds what it would write; without a
file it prints the blocks. The same build always gives the same text.
"""

import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def read_schedule(path):
    """{layer name: (start ms, end ms)} of each layer's first entry."""
    entries = {}
    try:
        lines = open(path).read().splitlines()
    except OSError as e:
        raise SystemExit(f"{path}: {e.strerror}; build first (scripts/build.sh)")
    for number, line in enumerate(lines, 1):
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        if len(fields) != 5 or not all(f.isdigit() for f in fields[2:4]):
            raise SystemExit(f"{path} line {number}: not \"ENTRY NAME START_MS END_MS SECONDS\"")
        entries.setdefault(fields[1], (int(fields[2]), int(fields[3])))
    if not entries:
        raise SystemExit(f"{path}: no entries")
    return entries


def read_soundtrack(kelm_assets):
    """The bar in seconds and {section name: the sixteenth it starts on}."""
    try:
        out = subprocess.run([kelm_assets, "soundtrack-sections"], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise SystemExit(f"cannot run {kelm_assets} soundtrack-sections ({e}); build first (scripts/build.sh)")
    bar, steps = None, {}
    for line in out.splitlines():
        fields = line.split(" ", 3)
        if fields[0] == "bar" and len(fields) == 2:
            bar = float(fields[1])
        elif fields[0] == "section" and len(fields) == 4:
            steps[fields[3]] = int(fields[1])
    if bar is None or not steps:
        raise SystemExit(f"{kelm_assets} soundtrack-sections: no bar or no sections")
    return bar, steps


def build_dir():
    if "--build" in sys.argv:
        i = sys.argv.index("--build")
        if i + 1 >= len(sys.argv):
            raise SystemExit("--build needs a folder")
        folder = sys.argv[i + 1]
        del sys.argv[i:i + 2]
        return folder
    return os.environ.get("BUILD_DIR") or os.path.join(ROOT, "build")


BUILD = build_dir()
ENTRIES = read_schedule(os.path.join(BUILD, "schedule_times.txt"))
BAR, SECTION_STEP = read_soundtrack(os.path.join(BUILD, "bin", "kelm-assets"))
BEAT = BAR / 4
STEP = BAR / 16
END = max(end for _, end in ENTRIES.values()) / 1000.0


def entry_start(name):
    """Where a schedule entry starts, in seconds."""
    return ENTRIES[name][0] / 1000.0


def entry_end(name):
    """The last millisecond of a schedule entry, in seconds."""
    return ENTRIES[name][1] / 1000.0


def section_step(name):
    """The sixteenth on which the soundtrack starts a section."""
    return SECTION_STEP[name]


def start(name):
    """Where a section's sound starts, in seconds."""
    return section_step(name) * STEP


def first_bar(name):
    """The first bar that begins inside the section."""
    return -(-section_step(name) // 16)


def last_bar_end(name):
    """The bar after the last one that ends before the section (an end for beats())."""
    return section_step(name) // 16


LOGO, CREDITS, ARENA = first_bar("logo"), first_bar("credits"), first_bar("arena")
WATER, STATUES, GREETINGS = first_bar("under water"), first_bar("statues"), first_bar("greetings")
ENDING, OUTRO = first_bar("end time"), last_bar_end("outro")


def bar_time(bar, step=0):
    return bar * BAR + step * STEP


class Curve:
    def __init__(self, name, comment):
        self.name, self.comment = name, comment
        self.keys = []  # (time, value, shape, endpoints)
        self.busy = []  # (from, to): spans owned by hand-placed keys

    def key(self, t, v, shape="linear", ends="valval"):
        self.keys.append((t, v, shape, ends))
        self.busy.append((t - 0.05, t + 0.05))

    def flash(self, t, peak, decay, base=0.0, hand=True):
        """A jump to peak at t that falls back to base over decay seconds."""
        if not hand and any(a < t + decay + 0.05 and t - 0.05 < b for a, b in self.busy):
            return
        if base == 0.0:
            new = [(t, peak, "linear", "zerozero"), (t + decay, 0.0, "minexponential", "valval")]
        else:
            new = [(t - 0.01, base, "linear", "valval"), (t, peak, "linear", "valval"),
                   (t + decay, base, "minexponential", "valval")]
        self.keys.extend(new)
        if hand:
            self.busy.append((t - 0.05, t + decay + 0.05))

    def beats(self, first_bar, end_bar, steps, peak, decay, base=0.0, accent=None, until=None, every=1):
        """Pulses on the given sixteenth steps of every n-th bar in [first_bar, end_bar).
        accent (n, peak) makes the downbeat of every n-th bar stronger."""
        for bar in range(first_bar, end_bar, every):
            for s in steps:
                t = bar_time(bar, s)
                if until is not None and t + decay > until:
                    continue
                p = peak
                if accent and s == 0 and (bar - first_bar) % accent[0] == 0:
                    p = accent[1]
                self.flash(t, p, decay, base, hand=False)

    def text(self):
        keys = sorted(self.keys)
        for (a, *_), (b, *_) in zip(keys, keys[1:]):
            if not b > a + 1e-4:
                raise SystemExit(f"{self.name}: keys at {a} and {b} collide")
        lines = [f"# {line}" for line in self.comment] + ["# (keys made by scripts/sync-beat-keys.py)",
                                                           f'controller "{self.name}"']
        for i, (t, v, shape, ends) in enumerate(keys):
            tail = "" if i == 0 else f" {shape} {ends}"
            lines.append(f"key {t:.3f} {v:.4g}{tail}")
        return "\n".join(lines) + "\n"


def brightness():
    c = Curve("Postprocessor: brightness",
              ["Lifts on the big entries; a small lift on every downbeat where the kick",
               "plays, a stronger one every four bars."])
    c.key(0, 0)
    c.flash(start("logo"), 0.06, 0.6)
    c.flash(start("arena"), 0.05, 0.5)
    c.flash(start("greetings"), 0.04, 0.5)
    c.flash(start("end time"), 0.06, 0.7)
    c.beats(25, LOGO, [0], 0.012, 0.3)  # the logo is complete: the kick is on one and three
    c.beats(LOGO, CREDITS, [0], 0.02, 0.3, accent=(4, 0.035), until=89.2)
    c.beats(ARENA, WATER, [0], 0.022, 0.3, accent=(4, 0.04), until=127.3)
    c.beats(STATUES, GREETINGS, [0], 0.015, 0.35)
    c.beats(GREETINGS, ENDING, [0], 0.02, 0.3, accent=(4, 0.035))
    c.beats(ENDING, OUTRO, [0], 0.025, 0.3, accent=(4, 0.04))
    c.key(END, 0, "linear", "zerozero")
    return c


def rgb_distortion():
    c = Curve("Postprocessor: rgb distortion",
              ["Colour-split glitches when the arena and the end time hit, and a small",
               "one on the last snare of each bar there."])
    c.key(0, 0)
    c.flash(start("arena"), 0.3, 0.5)
    for t in (entry_end("overlay_arena_1"), entry_start("overlay_arena_2"), entry_start("overlay_arena_3")):
        c.flash(t, 0.15, 0.3)
    c.flash(start("end time"), 0.3, 0.6)
    c.beats(ARENA, WATER, [12], 0.06, 0.2, until=127.3)
    c.beats(ENDING, OUTRO, [12], 0.07, 0.2)
    c.key(END, 0, "linear", "zerozero")
    return c


def blur():
    c = Curve("Postprocessor: blur factor",
              ["Blur is dear on a software renderer, so it only flashes: the opening",
               "haze, the logo's entry, the dive, the greetings, the last seconds, and",
               "a quarter second at the top of every four bars of the loud parts."])
    c.key(0, 0.3)
    c.key(3, 0, "smoothstep", "valval")
    c.flash(start("logo"), 0.25, 1.0)
    c.flash(start("under water"), 0.12, 1.5)
    c.flash(start("greetings"), 0.2, 0.8)
    c.beats(LOGO + 8, CREDITS, [0], 0.06, 0.25, until=89.2, every=4)
    c.beats(GREETINGS + 8, ENDING, [0], 0.06, 0.25, every=4)
    c.beats(ENDING + 8, OUTRO, [0], 0.06, 0.25, every=4)
    c.key(236, 0, "linear", "zerozero")
    c.key(END, 0.3, "exponential", "valval")
    return c


def white():
    c = Curve("Postprocessor: fade to white",
              ["White flashes on the section changes and where the maker logo leaves,",
               "small ones on the logo cards and at the top of every eight bars of",
               "the loud parts."])
    c.key(0, 0)
    # Where the sound changes section, and where only the picture changes (the
    # maker logo leaving, the logo cards), on the schedule's millisecond.
    cards = [entry_start(f"logo_anim_ovl{n}") for n in range(2, 7)] + [entry_start("overlay_v3x8")]
    for t, peak, decay in [(start("intro scene"), 0.35, 0.7), (entry_end("vexlor_logo"), 0.25, 0.5),
                           (start("logo"), 0.5, 0.8)] + [(t, 0.12, 0.3) for t in cards] + [
                           (start("credits"), 0.35, 0.7),
                           (start("arena"), 0.5, 0.8), (start("statues"), 0.3, 0.7), (start("greetings"), 0.45, 0.8),
                           (start("end time"), 0.5, 0.9), (start("outro"), 0.3, 1.0)]:
        c.flash(t, peak, decay)
    for first, end in [(ARENA, WATER), (GREETINGS, ENDING), (ENDING, OUTRO)]:
        c.beats(first + 8, end, [0], 0.08, 0.3, every=8)
    c.key(END, 0, "linear", "zerozero")
    return c


def noise():
    c = Curve("noise", ["Grain over the credits that kicks up on each snare."])
    c.key(0, 0)
    c.key(start("credits"), 0.1, "linear", "zerozero")
    c.beats(CREDITS, ARENA + 2, [4, 12], 0.22, 0.18, base=0.1, until=106.6)
    c.key(entry_end("noise"), 0.1, "linear", "valval")
    c.key(entry_end("noise") + 0.001, 0, "linear", "valval")
    return c


def swoosh():
    c = Curve("background swoosh",
              ["The fan of streaks turns a step on every bar of the credits."])
    c.key(0, 0)
    first, last = entry_start("swoosh"), entry_end("swoosh")
    c.key(first, 0, "linear", "valval")
    bars = list(range(CREDITS + 1, ARENA))
    for i, bar in enumerate(bars):
        t = bar_time(bar)
        c.key(t, i / len(bars), "linear", "valval")
        c.key(t + BEAT * 2, (i + 0.85) / len(bars), "smoothstep", "valval")
    c.key(last, 1, "linear", "valval")
    return c


def base_fadein():
    c = Curve("Postprocessor: base fadein", ["An afterglow of the unprocessed picture when the greetings start."])
    c.key(0, 0)
    c.key(start("greetings"), 0.25, "linear", "zerozero")
    c.key(165, 0, "smoothstep", "valval")
    return c


def lowpixel():
    c = Curve("Postprocessor: lowpixel post", ["Blocky echoes on the hardest cuts."])
    c.key(0, 0)
    c.flash(start("arena"), 0.3, 0.8)
    c.flash(start("end time"), 0.25, 1.0)
    c.key(END, 0, "linear", "zerozero")
    return c


MAKERS = (brightness, rgb_distortion, blur, white, base_fadein, lowpixel, noise, swoosh)


def rewritten(path):
    """The file's text with each generated controller's block, a run of lines
    without a blank one, replaced in place; every one must already be in it."""
    blocks = open(path).read().split("\n\n")
    for curve in (make() for make in MAKERS):
        header = f'controller "{curve.name}"'
        where = [i for i, b in enumerate(blocks) if header in b.split("\n")]
        if len(where) != 1:
            raise SystemExit(f"{path}: {len(where)} blocks for {header}")
        blocks[where[0]] = curve.text().rstrip("\n")
    text = "\n\n".join(blocks)
    return text if text.endswith("\n") else text + "\n"


def rewrite(path):
    text = rewritten(path)
    with open(path, "w") as out:
        out.write(text)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        if open(sys.argv[2]).read() != rewritten(sys.argv[2]):
            raise SystemExit(f"{sys.argv[2]}: the beat-driven blocks are not what scripts/sync-beat-keys.py writes")
        return
    if len(sys.argv) > 1:
        rewrite(sys.argv[1])
        return
    for make in MAKERS:
        print(make().text())


if __name__ == "__main__":
    main()
