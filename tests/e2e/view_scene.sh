#!/usr/bin/env bash
# kelm --view-scene: the bundled example captured headless shows the scene;
# a scene file without a camera, lying outside the run folder, is framed by
# the free camera; on screen the keys and the mouse change the view as told;
# a damaged file is refused. No run writes anything but the frames asked for.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=nonexistent
listing() { find . -path ./frames -prune -o -type f -printf '%p %s %T@\n' | grep -v '^./stderr.txt\|^./stdout.txt' | sort; }

run_view() {
  "$kelm" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  kelm_pid=$!
  wait_for_exit 300 || fail "kelm $* did not end"
}

# A cube of side 2 about (5, 2, -3), one white untextured material, no camera
# and no lights, written as a scene file.
mkdir -p "$work/elsewhere"
python3 - "$work/elsewhere/cube.kelm" <<'PY'
import struct, sys
def name(s): return s.encode() + b'\0' * (256 - len(s))
faces = [((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0)), ((1, 0, 0), (0, 0, -1), (0, 1, 0)),
         ((-1, 0, 0), (0, 0, 1), (0, 1, 0)), ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1))]
pos, uv, nrm, idx = [], [], [], []
for n, u, v in faces:
    base = len(pos) // 3
    for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        pos += [5 + n[0] + su * u[0] + sv * v[0], 2 + n[1] + su * u[1] + sv * v[1], -3 + n[2] + su * u[2] + sv * v[2]]
        uv += [0.5, 0.5]
        nrm += list(n)
    idx += [base, base + 1, base + 2, base, base + 2, base + 3]
out = struct.pack('<I', 1) + name('cube') + name('') + name('plain') + struct.pack('<I', 0)
out += struct.pack('<I', 1) + struct.pack('<f', 0) + struct.pack('<I', 24)
out += struct.pack('<%df' % len(pos), *pos) + struct.pack('<%df' % len(uv), *uv) + struct.pack('<%df' % len(nrm), *nrm)
out += struct.pack('<I', len(idx)) + struct.pack('<%dI' % len(idx), *idx)
out += struct.pack('<I', 1) + name('plain') + struct.pack('<3f3fffBB', 1, 1, 1, 0, 0, 0, 0, 1, 0, 0) + name('')
out += struct.pack('<I', 0) + struct.pack('<II', 0, 0)
open(sys.argv[1], 'wb').write(out)
PY
head -c 300 "$work/elsewhere/cube.kelm" >"$work/elsewhere/cut.kelm"
elsewhere_listing() { find "$work/elsewhere" -printf '%p %s %T@\n' | sort; }
elsewhere_before="$(elsewhere_listing)"
before="$(listing)"

# The bundled example, headless: one pass of its animation at 4 frames a second.
run_view --view-scene data/example.kelm --capture "$work/frames/example" --fps 4 --width 640 --height 360
[ "$exit_status" -eq 0 ] || fail "viewing the example ended with status $exit_status"
grep -q "^capture: 17 frames written to " "$work/stderr.txt" || fail "the example's 4.04 s did not give 17 frames"

run_view --view-scene "$work/elsewhere/cube.kelm" --section GREETZ --capture "$work/frames/cube" --fps 1 \
  --width 640 --height 360
[ "$exit_status" -eq 0 ] || fail "viewing the cube ended with status $exit_status"

python3 - "$work/frames" <<'PY' || fail "the viewed frames"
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
    return width, height, [[tuple(r[x * channels:x * channels + 3]) for x in range(width)] for r in rows]

# Pixels unlike the background (the colour at the left edge, halfway down),
# leaving out the text lines at the top and bottom.
def shown(path):
    w, h, px = pixels(path)
    back = px[h // 2][0]
    lit = [(x, y) for y in range(h // 10, h - h // 10) for x in range(w)
           if sum(abs(a - b) for a, b in zip(px[y][x], back)) > 40]
    return w, h, lit

w, h, lit = shown(sys.argv[1] + '/example/frame_000008.png')
share = len(lit) / float(w * (h - 2 * (h // 10)))
print('example at 2 s: %.0f %% of the picture is scene' % (share * 100))
ok = share > 0.3

w, h, lit = shown(sys.argv[1] + '/cube/frame_000000.png')
xs, ys = [p[0] for p in lit], [p[1] for p in lit]
if not lit:
    print('the cube is not in the picture')
    sys.exit(1)
cx, cy = (min(xs) + max(xs)) / 2.0, (min(ys) + max(ys)) / 2.0
tall = (max(ys) - min(ys) + 1) / float(h)
print('cube: centre %.0f, %.0f of %d x %d, %.0f %% of the height' % (cx, cy, w, h, tall * 100))
ok = ok and abs(cx - w / 2.0) < 0.08 * w and abs(cy - h / 2.0) < 0.08 * h and 0.3 < tall < 0.95
sys.exit(0 if ok else 1)
PY

# Damaged: refused in one line, status 1.
run_view --view-scene "$work/elsewhere/cut.kelm" --capture "$work/frames/cut" --fps 1
[ "$exit_status" -eq 1 ] || fail "a damaged scene file ended with status $exit_status"
grep -q "^kelm: cannot view .*cut.kelm: not a scene file that can be read" "$work/stderr.txt" ||
  fail "a damaged scene file was not refused with its reason"

# On screen: F frames with the free camera, space pauses, C goes back to the
# scene's camera, a drag takes the free camera again; ESC ends.
"$kelm" --view-scene data/example.kelm --windowed --width 640 --height 360 >"$work/stdout.txt" 2>"$work/stderr.txt" &
kelm_pid=$!
width=640 height=360
wait_for_fact "scene view ready: example.kelm" || fail "the scene view did not start"
win="$(wait_for_window "Kelm: example.kelm")" || fail "no window for the scene view"
wait_for_frames 2
mark="$(fact_mark)"
key f
inputs_taken "$mark" "F" "^fact: scene view: free camera, playing"
key space
inputs_taken "$mark" "space" "^fact: scene view: free camera, paused"
key c
inputs_taken "$mark" "C" "^fact: scene view: scene camera, paused"
at 0.5 0.5
press 1
at 0.6 0.5
release 1
inputs_taken "$mark" "a drag" "^fact: scene view: free camera, paused"
xdotool key --window "$win" Escape
wait_for_exit 60 || fail "ESC did not end the scene view"
[ "$exit_status" -eq 0 ] || fail "the scene view ended with status $exit_status"

after="$(listing)"
[ "$before" = "$after" ] || fail "the run folder changed: $(diff <(echo "$before") <(echo "$after") | head -5)"
[ "$elsewhere_before" = "$(elsewhere_listing)" ] || fail "the viewed file's folder changed"
echo "view scene: ok"
