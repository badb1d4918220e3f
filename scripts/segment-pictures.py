#!/usr/bin/env python3
"""Draws the README's pictures of the segment shapes and endpoint modes.

Each picture is one segment from a key at 0 s (value 0.3) to a key at 1 s
(value 0.7), with a little of the time before and after it, as the demo
evaluates it: the curves are the values `kelm-sync eval` gives, so they are
the controller's own arithmetic. Lines mark the values 0 and 1 and the two
keys' times; the squares are the keys' own values.

    python3 scripts/segment-pictures.py --kelm-sync build/bin/kelm-sync --out docs/segments
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

SHAPES = ["linear", "smoothstep", "exponential", "minexponential"]
ENDPOINTS = ["valval", "valzero", "valone", "zeroval", "oneval", "oneone", "zerozero"]
WIDTH, HEIGHT = 200, 100
T0, T1 = -0.3, 1.3    # the time shown
V0, V1 = -0.12, 1.12  # the values shown
KEYS = ((0.0, 0.3), (1.0, 0.7))

BACKGROUND = (24, 26, 31)
GUIDE = (70, 72, 84)
KEY_LINE = (48, 50, 60)
CURVE = (255, 196, 72)
KEY = (110, 190, 255)


def column(t):
    return int(round((t - T0) / (T1 - T0) * (WIDTH - 1)))


def row(v):
    return int(round((V1 - v) / (V1 - V0) * (HEIGHT - 1)))


def png(path, pixels):
    raw = b"".join(b"\0" + bytes(c for p in line for c in p) for line in pixels)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def values(kelm_sync, shape, endpoints, work):
    text = os.path.join(work, "curve.txt")
    binary = os.path.join(work, "curve.dat")
    with open(text, "w") as f:
        f.write('controller "c"\nkey %g %g\nkey %g %g %s %s\n' % (KEYS[0] + KEYS[1] + (shape, endpoints)))
    subprocess.run([kelm_sync, "build", text, binary], check=True)
    times = [T0 + (T1 - T0) * x / (WIDTH - 1) for x in range(WIDTH)]
    out = subprocess.run([kelm_sync, "eval", binary, "c"] + ["%.6f" % t for t in times], check=True,
                         capture_output=True, text=True).stdout.split()
    return [float(v) for v in out]


def draw(curve):
    pixels = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]
    def put(x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            pixels[y][x] = colour
    for t, _ in KEYS:
        for y in range(HEIGHT):
            put(column(t), y, KEY_LINE)
    for v in (0.0, 1.0):
        for x in range(WIDTH):
            put(x, row(v), GUIDE)
    # Each column's value, joined to the last by a vertical run, so a jump shows as a line.
    last = None
    for x, v in enumerate(curve):
        y = row(v)
        lo, hi = (y, y) if last is None else (min(last, y), max(last, y))
        for yy in range(lo, hi + 2):  # two pixels thick
            put(x, yy, CURVE)
        last = y
    for t, v in KEYS:
        for dx in range(-2, 3):
            for dy in range(-2, 3):
                put(column(t) + dx, row(v) + dy, KEY)
    return pixels


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kelm-sync", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    cases = [("shape-" + s, s, "valval") for s in SHAPES] + [("endpoints-" + e, "linear", e) for e in ENDPOINTS]
    with tempfile.TemporaryDirectory() as work:
        for name, shape, endpoints in cases:
            path = os.path.join(args.out, name + ".png")
            png(path, draw(values(args.kelm_sync, shape, endpoints, work)))
            print("written " + path)


if __name__ == "__main__":
    sys.exit(main())
