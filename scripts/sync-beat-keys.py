#!/usr/bin/env python3
"""Prints the beat-driven controller blocks of tools/kelm-assets/demosynch.txt.

The soundtrack's bar is 1.60057 s (four beats of about 150 bpm) and its
sections start on the bars below. Each block is the controller's hand-placed
keys (section levels and entry flashes) with pulses on the beats merged in;
a beat pulse that would run into a hand-placed key is left out.

    scripts/sync-beat-keys.py tools/kelm-assets/demosynch.txt

rewrites those controllers' blocks (their comment lines and keys) where they
stand in the file, so the order of the controllers is kept; without an
argument it prints the blocks. The same script always writes the same text.
"""

import sys

BAR = 1.60057
BEAT = BAR / 4
STEP = BAR / 16

# First bar of each part of the soundtrack (tools/kelm-assets/soundtrack.cpp).
INTRO, LOGO, CREDITS, ARENA, WATER, STATUES, GREETINGS, ENDING, OUTRO = 16, 32, 56, 65, 80, 84, 102, 120, 137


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
    c.flash(51.254, 0.06, 0.6)
    c.flash(103.849, 0.05, 0.5)
    c.flash(163.245, 0.04, 0.5)
    c.flash(192.027, 0.06, 0.7)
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
    c.flash(103.849, 0.3, 0.5)
    c.flash(107.045, 0.15, 0.3)
    c.flash(108.245, 0.15, 0.3)
    c.flash(110.145, 0.15, 0.3)
    c.flash(192.027, 0.3, 0.6)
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
    c.flash(51.254, 0.25, 1.0)
    c.flash(128.0, 0.12, 1.5)
    c.flash(163.245, 0.2, 0.8)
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
    for t, peak, decay in [(26.005, 0.35, 0.7), (40.0, 0.25, 0.5), (51.254, 0.5, 0.8), (52.856, 0.12, 0.3), (56.059, 0.12, 0.3),
                           (59.255, 0.12, 0.3), (65.659, 0.12, 0.3), (68.863, 0.12, 0.3), (76.85, 0.12, 0.3),
                           (89.651, 0.35, 0.7), (103.849, 0.5, 0.8), (134.445, 0.3, 0.7), (163.245, 0.45, 0.8),
                           (192.027, 0.5, 0.9), (220.0, 0.3, 1.0)]:
        c.flash(t, peak, decay)
    for first, end in [(ARENA, WATER), (GREETINGS, ENDING), (ENDING, OUTRO)]:
        c.beats(first + 8, end, [0], 0.08, 0.3, every=8)
    c.key(240, 0, "linear", "zerozero")
    return c


def noise():
    c = Curve("noise", ["Grain over the credits that kicks up on each snare."])
    c.key(0, 0)
    c.key(89.651, 0.1, "linear", "zerozero")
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


MAKERS = (brightness, rgb_distortion, blur, white, noise, swoosh)


def rewrite(path):
    """Replaces each generated controller's block, a run of lines without a
    blank one, in place; every one must already be in the file."""
    blocks = open(path).read().split("\n\n")
    for curve in (make() for make in MAKERS):
        header = f'controller "{curve.name}"'
        where = [i for i, b in enumerate(blocks) if header in b.split("\n")]
        if len(where) != 1:
            raise SystemExit(f"{path}: {len(where)} blocks for {header}")
        blocks[where[0]] = curve.text().rstrip("\n")
    text = "\n\n".join(blocks)
    with open(path, "w") as out:
        out.write(text if text.endswith("\n") else text + "\n")


def main():
    if len(sys.argv) > 1:
        rewrite(sys.argv[1])
        return
    for make in MAKERS:
        print(make().text())


if __name__ == "__main__":
    main()
