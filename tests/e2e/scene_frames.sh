#!/usr/bin/env bash
# Capture mode in the middle of every scene's range: each shows a picture (not
# black) whose camera moves between two frames a second apart, and no
# extracted scene file or texture is left behind.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=nonexistent
"$kelm" --capture "$work/frames" --fps 1 --start 38.6 --end 218 --width 320 --height 180 \
  >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
wait_for_exit 300 || fail "capture did not finish"
[ "$exit_status" -eq 0 ] || fail "capture ended with status $exit_status"
! grep -q "^Scene file " "$work/stderr.txt" || fail "a scene file was refused: $(grep '^Scene file ' "$work/stderr.txt")"

# Frame k shows 38.6 + k seconds: intro, logo, V3X8, credits, arena, statues, greetz, endzeit.
python3 - "$work/frames" <<'PY' || fail "scene frames"
import struct, sys, zlib

def pixels(path):
    data = open(path, 'rb').read()
    pos, idat, width, height, channels = 8, b'', 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            channels = {2: 3, 6: 4}[colour]
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            p = a + b - c
            pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)][f]
            line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    return [v for r in rows for i, v in enumerate(r) if i % channels < 3]

bad = []
for name, k in [('intro', 0), ('logo', 32), ('V3X8', 45), ('credits', 58), ('arena', 80), ('statues', 112),
                ('greetz', 139), ('endzeit', 178)]:
    a = pixels('%s/frame_%06d.png' % (sys.argv[1], k))
    b = pixels('%s/frame_%06d.png' % (sys.argv[1], k + 1))
    mean = sum(a) / len(a)
    moved = sum(abs(x - y) for x, y in zip(a, b)) / len(a)
    print('%-8s mean %.1f, change over a second %.1f' % (name, mean, moved))
    if mean < 8 or moved < 1.0:
        bad.append(name)
if bad:
    print('black or standing still: ' + ', '.join(bad))
    sys.exit(1)
PY
left="$(leftover_data_files)"
[ -z "$left" ] || fail "extracted files left in data/: $left"
echo "scene frames: ok"
