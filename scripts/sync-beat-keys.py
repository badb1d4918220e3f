#!/usr/bin/env python3
"""Prints the beat-driven controller blocks of tools/kelm-assets/demosynch.txt.

The soundtrack's bar (four beats of about 150 bpm) and the start of each of
its sections are read from the soundtrack's own source
(tools/kelm-assets/soundtrack.h and soundtrack.cpp): a section starts on the
sixteenth nearest its schedule boundary, and every accent at a section start
is placed on that sixteenth, where the sound changes. Each block is the
controller's hand-placed keys (section accents and entry flashes) with pulses
on the beats merged in; a beat pulse that would run into a hand-placed key is
left out.

    scripts/sync-beat-keys.py tools/kelm-assets/demosynch.txt

rewrites those controllers' blocks (their comment lines and keys) where they
stand in the file, so the order of the controllers is kept; with --check it
only tells whether the file already holds what it would write; without an
argument it prints the blocks. The same script always writes the same text.
"""

import math
import os
import re
import sys

SOUNDTRACK_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "kelm-assets")


def read_soundtrack(folder=SOUNDTRACK_DIR):
    """The bar length in seconds and {section name: start in ms} from the
    soundtrack's source: the kBarSeconds constant and the rows of kSections,
    each named by its trailing comment."""
    header = open(os.path.join(folder, "soundtrack.h")).read()
    bar = re.search(r"kBarSeconds\s*=\s*([0-9.]+)\s*;", header)
    source = open(os.path.join(folder, "soundtrack.cpp")).read()
    table = re.search(r"kSections\[\]\s*=\s*\{(.*?)\n\};", source, re.S)
    if not bar or not table:
        raise SystemExit("soundtrack source: no kBarSeconds or kSections table")
    starts = {}
    for ms, name in re.findall(r"^\s*\{(\d+),.*//\s*(.+?)\s*$", table.group(1), re.M):
        starts[name] = int(ms)
    if not starts:
        raise SystemExit("soundtrack source: kSections has no rows")
    return float(bar.group(1)), starts


BAR, SECTION_MS = read_soundtrack()
BEAT = BAR / 4
STEP = BAR / 16


def section_step(name):
    """The sixteenth on which the soundtrack starts a section (as the
    soundtrack rounds it: to the nearest, halves away from zero)."""
    return math.floor(SECTION_MS[name] / 1000.0 / STEP + 0.5)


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
    c.key(240, 0, "linear", "zerozero")
    return c


def rgb_distortion():
    c = Curve("Postprocessor: rgb distortion",
              ["Colour-split glitches when the arena and the end time hit, and a small",
               "one on the last snare of each bar there."])
    c.key(0, 0)
    c.flash(start("arena"), 0.3, 0.5)
    c.flash(107.045, 0.15, 0.3)
    c.flash(108.245, 0.15, 0.3)
    c.flash(110.145, 0.15, 0.3)
    c.flash(start("end time"), 0.3, 0.6)
    c.beats(ARENA, WATER, [12], 0.06, 0.2, until=127.3)
    c.beats(ENDING, OUTRO, [12], 0.07, 0.2)
    c.key(240, 0, "linear", "zerozero")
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
    c.key(240, 0.3, "exponential", "valval")
    return c


def white():
    c = Curve("Postprocessor: fade to white",
              ["White flashes on the section changes and where the maker logo leaves,",
               "small ones on the logo cards and at the top of every eight bars of",
               "the loud parts."])
    c.key(0, 0)
    # Where the sound changes section, and where only the picture changes (the
    # maker logo leaving, the logo cards), on the schedule's millisecond.
    for t, peak, decay in [(start("intro scene"), 0.35, 0.7), (40.0, 0.25, 0.5), (start("logo"), 0.5, 0.8),
                           (52.856, 0.12, 0.3), (56.059, 0.12, 0.3), (59.255, 0.12, 0.3), (65.659, 0.12, 0.3),
                           (68.863, 0.12, 0.3), (76.85, 0.12, 0.3), (start("credits"), 0.35, 0.7),
                           (start("arena"), 0.5, 0.8), (start("statues"), 0.3, 0.7), (start("greetings"), 0.45, 0.8),
                           (start("end time"), 0.5, 0.9), (start("outro"), 0.3, 1.0)]:
        c.flash(t, peak, decay)
    for first, end in [(ARENA, WATER), (GREETINGS, ENDING), (ENDING, OUTRO)]:
        c.beats(first + 8, end, [0], 0.08, 0.3, every=8)
    c.key(240, 0, "linear", "zerozero")
    return c


def noise():
    c = Curve("noise", ["Grain over the credits that kicks up on each snare."])
    c.key(0, 0)
    c.key(start("credits"), 0.1, "linear", "zerozero")
    c.beats(CREDITS, ARENA + 2, [4, 12], 0.22, 0.18, base=0.1, until=106.6)
    c.key(106.849, 0.1, "linear", "valval")
    c.key(106.85, 0, "linear", "valval")
    return c


def swoosh():
    c = Curve("background swoosh",
              ["The fan of streaks turns a step on every bar of the credits."])
    c.key(0, 0)
    start, end = 89.651, 103.849
    c.key(start, 0, "linear", "valval")
    bars = list(range(CREDITS + 1, ARENA))
    for i, bar in enumerate(bars):
        t = bar_time(bar)
        c.key(t, i / len(bars), "linear", "valval")
        c.key(t + BEAT * 2, (i + 0.85) / len(bars), "smoothstep", "valval")
    c.key(end, 1, "linear", "valval")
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
    c.key(240, 0, "linear", "zerozero")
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
