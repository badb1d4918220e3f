#!/usr/bin/python3
"""Reads one recording of scripts/av-sync-check.sh and prints how far the
picture is from the sound.

The recording holds a small grey copy of the window grabbed many times a
second and the sound server's output, both stamped by the same recorder
clock. It shows, in this order, the control program's clicks (its window
turns white the instant each click is heard), the demo, and the control
program again. From it:

- the recorder's skew: how much later a picture change shows in the recording
  than the sound heard at that instant, from the control program's clicks;
- where in the recording each moment of the soundtrack was heard, by matching
  the recorded sound against the soundtrack itself around each event;
- the demo's beat flashes (the brightness pulses on bar downbeats, read from
  the sync text): the picture's change at each flash against the moment its
  beat was heard. The flash shows in the first frame drawn at or after its
  beat, so the beat lies between that frame's appearance and the one before:
  the middle of the two is the picture's time for the beat, and the offsets
  are picture minus sound, the skew taken off;
- every gap of more than 100 ms between two pictures, and the first frame of
  the demo against the first sound of its music.

    av-sync-analyse.py WORK START END SOUNDTRACK.wav SYNC.txt SCHEDULE_TIMES.txt
"""

import math
import os
import re
import sys
import wave

import numpy as np

RATE = 44100
GRAB_W, GRAB_H = 64, 36
GAP = 0.100
CHANGED = 0.02          # mean grey-level change that makes a new picture
FLASH_SEARCH = (-0.15, 0.30)
BAR = 1.60057


def read_lines(path):
    with open(path) as f:
        return [line.strip() for line in f if line.strip()]


def load_video(work):
    times = np.array([float(t) for t in read_lines(os.path.join(work, "video_times.txt"))])
    raw = np.fromfile(os.path.join(work, "video.gray"), dtype=np.uint8)
    n = min(len(times), raw.size // (GRAB_W * GRAB_H))
    frames = raw[: n * GRAB_W * GRAB_H].reshape(n, GRAB_H * GRAB_W).astype(np.float32)
    return times[:n], frames


def load_audio(work):
    """Mono samples and the recorder time of each, from the packets' stamps."""
    samples = np.fromfile(os.path.join(work, "audio.s16"), dtype="<i2").astype(np.float32) / 32768.0
    samples = samples.reshape(-1, 2).mean(axis=1)
    stamps, sizes = [], []
    for line in read_lines(os.path.join(work, "audio_packets.txt")):
        pts, size = line.split(",")[:2]
        stamps.append(float(pts))
        sizes.append(int(size) // 4)
    starts = np.concatenate([[0], np.cumsum(sizes)[:-1]])
    index = np.arange(samples.size)
    packet = np.clip(np.searchsorted(starts, index, side="right") - 1, 0, len(starts) - 1)
    times = np.array(stamps)[packet] + (index - starts[packet]) / RATE
    # How far the stamps stray from the sample count once the recorder has
    # settled (its first stamps jump): the sound's clock against the picture's.
    drift = np.array(stamps) - (stamps[0] + starts / RATE)
    settled = drift[starts > 2 * RATE]
    spread = float(np.max(settled) - np.min(settled)) if settled.size else 0.0
    return samples, times, spread


def load_wav_mono(path):
    with wave.open(path) as w:
        if w.getframerate() != RATE or w.getsampwidth() != 2:
            raise SystemExit(f"{path}: expected 16-bit audio at {RATE} Hz")
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float32) / 32768.0
        return data.reshape(-1, w.getnchannels()).mean(axis=1)


def phases(work):
    """Recorder-clock times at which each phase of the session began and ended."""
    marks = {}
    for line in read_lines(os.path.join(work, "phases.txt")):
        name, t = line.split()
        marks[name] = float(t)
    return marks


def best_lag(recorded, template, lo, hi):
    """The shift (in samples) of template within recorded, searched in [lo, hi]."""
    n = 1 << int(math.ceil(math.log2(len(recorded) + len(template))))
    spectrum = np.fft.rfft(recorded, n) * np.conj(np.fft.rfft(template, n))
    corr = np.fft.irfft(spectrum, n)[: len(recorded) - len(template) + 1]
    lo, hi = max(lo, 0), min(hi, len(corr) - 1)
    if hi < lo:
        return None
    lag = lo + int(np.argmax(corr[lo: hi + 1]))
    energy = math.sqrt(float(np.sum(template ** 2)) * float(np.sum(recorded[lag: lag + len(template)] ** 2)))
    return lag, (float(corr[lag]) / energy if energy > 0 else 0.0)


class SoundMap:
    """Where in the recording each moment of the soundtrack was heard. The
    sound may fall behind where the player could not keep the sound server
    fed (the server then plays silence), so each match starts from the last."""

    def __init__(self, samples, times, soundtrack):
        self.samples, self.times, self.soundtrack = samples, times, soundtrack
        self.last = None  # (soundtrack time, recorded sample index) of the last match
        self.slip = 0.0   # seconds the sound fell behind its own length in all
        self.matches = []  # (recorder time, soundtrack time) of every match

    def match(self, tau, around_index, window, search):
        half = int(window * RATE)
        t0 = int(round(tau * RATE))
        if t0 - half < 0 or t0 + half > self.soundtrack.size:
            return None
        template = self.soundtrack[t0 - half: t0 + half]
        reach = int(search * RATE)
        first = around_index - half - reach
        if first < 0 or around_index + half + reach > self.samples.size:
            return None
        found = best_lag(self.samples[first: around_index + half + reach], template, 0, 2 * reach)
        # Well below 1 only where the server ran dry inside the window.
        if not found or found[1] < 0.6:
            return None
        return first + found[0] + half

    def heard_at(self, tau, around_index=None, window=0.2):
        """Recorder time at which soundtrack time tau was heard; None when the
        recorded sound does not match there."""
        if around_index is None:
            if self.last is None:
                return None
            around_index = self.last[1] + int(round((tau - self.last[0]) * RATE))
        expected = around_index
        for search in (0.15, 0.6, 1.0):
            index = self.match(tau, around_index, window, search)
            if index is not None:
                if self.last is not None:
                    self.slip += (index - expected) / RATE
                self.last = (tau, index)
                self.matches.append((float(self.times[index]), tau))
                return float(self.times[index])
        return None

    def soundtrack_time(self, recorder_time):
        """The soundtrack time heard at a recorder time, between the matches."""
        if not self.matches:
            return None
        ts, taus = zip(*sorted(self.matches))
        return float(np.interp(recorder_time, ts, taus, left=taus[0] - (ts[0] - recorder_time),
                               right=taus[-1] + (recorder_time - ts[-1])))


def schedule_boundaries(path):
    """The times where the schedule changes, from the build's times file
    (entry, layer, start ms, end ms, capture s per line)."""
    bounds = set()
    for line in read_lines(path):
        parts = line.split()
        if len(parts) == 5 and not line.startswith("#"):
            bounds.add(int(parts[2]) / 1000.0)
            bounds.add((int(parts[3]) + 1) / 1000.0)
    if not bounds:
        sys.exit(f"av-sync-analyse: no schedule entries in {path}")
    # One entry's end and the next one's start a millisecond apart are one change.
    merged = []
    for b in sorted(bounds):
        if not merged or b - merged[-1] > 0.002:
            merged.append(b)
    return merged


def beat_flashes(path, first, last, bounds):
    """(time, peak) of the brightness pulses on bar downbeats, away from the
    schedule's boundaries, where the picture changes for other reasons."""
    flashes, current = [], None
    for line in read_lines(path):
        m = re.match(r'controller "(.*)"', line)
        if m:
            current = m.group(1)
            continue
        parts = line.split()
        if current != "Postprocessor: brightness" or parts[0] != "key" or len(parts) < 5 or parts[4] != "zerozero":
            continue
        t, v = float(parts[1]), float(parts[2])
        on_bar = abs(t - round(t / BAR) * BAR) < 0.002
        if v > 0 and on_bar and first + 0.5 < t < last - 0.5 and all(abs(t - b) > 0.15 for b in bounds):
            flashes.append((t, v))
    return flashes


def quartiles(values):
    q = np.percentile(values, [25, 50, 75])
    return q[1], q[0], q[2]


def main():
    work, first, last, soundtrack_path, sync_path, schedule_path = sys.argv[1:7]
    first, last = float(first), float(last)
    times, frames = load_video(work)
    samples, sample_times, drift = load_audio(work)
    soundtrack = load_wav_mono(soundtrack_path)
    marks = phases(work)
    bounds = schedule_boundaries(schedule_path)

    luma = frames.mean(axis=1)
    change = np.concatenate([[True], np.abs(np.diff(frames, axis=0)).mean(axis=1) > CHANGED])
    shown = np.nonzero(change)[0]  # grabs where a new picture first shows
    grab_step = float(np.median(np.diff(times)))
    print(f"recording: {len(times)} pictures grabbed every {grab_step * 1000:.1f} ms; the sound's stamps "
          f"drift {drift * 1000:.1f} ms against its sample count")

    # The recorder's skew, from the control program's clicks.
    skews = []
    for phase in ("control1", "control2"):
        lo, hi = marks[phase + "-start"], marks[phase + "-end"]
        inside = np.nonzero((sample_times >= lo) & (sample_times <= hi))[0]
        loud = inside[np.abs(samples[inside]) > 0.3]
        onsets, last_onset = [], -1e9
        for i in loud:
            if sample_times[i] - last_onset > 0.2:
                onsets.append(float(sample_times[i]))
            last_onset = sample_times[i]
        for s in onsets:
            after = np.nonzero((times >= s - 0.05) & (times <= s + 0.3))[0]
            white = [i for i in after if luma[i] > 128 and i > 0 and luma[i - 1] <= 128]
            if white:
                skews.append((phase, s, float(times[white[0]]) - s))
    per_phase = {}
    for phase in ("control1", "control2"):
        mine = [(t, k) for q, t, k in skews if q == phase]
        if len(mine) < 3:
            raise SystemExit("av-sync-analyse: the control program's clicks did not show in the recording")
        per_phase[phase] = (float(np.median([t for t, _ in mine])), float(np.median([k for _, k in mine])))
    (t1, k1), (t2, k2) = per_phase["control1"], per_phase["control2"]

    def skew_at(t):
        """The recorder's skew drifts as its sound stamps do: taken as a
        straight line between the control runs before and after the demo."""
        return k1 + (k2 - k1) * (t - t1) / (t2 - t1)

    spread = np.array([k - skew_at(t) for _, t, k in skews])
    print(f"recorder skew (picture after sound): {k1 * 1000:+.1f} ms before the demo, {k2 * 1000:+.1f} ms after; "
          f"clicks within {np.percentile(spread, 25) * 1000:+.1f} / {np.percentile(spread, 75) * 1000:+.1f} ms "
          f"(quartiles) of that line, {len(skews)} clicks")

    # The demo's sound: where its first moment was heard, then each beat's.
    lo, hi = marks["demo-start"], marks["demo-end"]
    inside = np.nonzero((sample_times >= lo) & (sample_times <= hi))[0]
    sounding = inside[np.abs(samples[inside]) > 0.01]
    if sounding.size == 0:
        raise SystemExit("av-sync-analyse: the demo's music did not reach the recording")
    music_index = int(sounding[0])
    sound = SoundMap(samples, sample_times, soundtrack)
    for after_start in (0.5, 1.0, 1.5, 2.0, 3.0, 4.0):
        anchor = sound.heard_at(first + after_start, music_index + int(after_start * RATE))
        if anchor is not None:
            break
    if anchor is None:
        raise SystemExit("av-sync-analyse: the recorded sound does not match the soundtrack")
    music_start = float(sample_times[music_index])

    demo_shown = shown[(times[shown] >= lo) & (times[shown] <= hi)]
    # The demo's own frames, from about its first one on (the loading screen's before).
    playing = demo_shown[times[demo_shown] >= music_start - 0.1]
    intervals = np.diff(times[playing])

    # First frame: the loading screen fades to black at its end; the picture
    # after its last dark frame is the demo's first (the sections measured
    # here do not start dark).
    near = demo_shown[(times[demo_shown] > music_start - 5.0) & (times[demo_shown] < music_start + 1.0)]
    dark = [k for k in range(len(near) - 1) if luma[near[k]] < 10.0 and luma[near[k + 1]] >= 10.0]
    if dark:
        k = dark[-1]
        first_frame = float(times[near[k + 1]])
        print(f"first demo frame: {(first_frame - skew_at(first_frame) - music_start) * 1000:+.0f} ms from the music's first sound "
              f"(the loading screen's last frame stood {(first_frame - times[near[k]]) * 1000:.0f} ms)")
    else:
        print("first demo frame: not found (no dark end of the loading screen before it)")

    # Beat flashes.
    results = []
    missed = 0
    for t, peak in beat_flashes(sync_path, first, last, bounds):
        heard = sound.heard_at(t)
        if heard is None:
            missed += 1
            continue
        skew = skew_at(heard)
        window = demo_shown[(times[demo_shown] >= heard + skew + FLASH_SEARCH[0]) &
                            (times[demo_shown] <= heard + skew + FLASH_SEARCH[1])]
        best, rise = None, 0.0
        for j in window:
            before = demo_shown[demo_shown < j]
            if before.size == 0 or luma[before[-1]] <= 1.0:
                continue
            r = luma[j] / luma[before[-1]]
            if r > rise:
                best, rise = j, r
        if best is None or rise < 1.0 + 4.0 * peak:
            missed += 1
            continue
        previous = demo_shown[demo_shown < best][-1]
        middle = 0.5 * (times[previous] + times[best])
        results.append((t, (middle - skew - heard) * 1000.0, (times[best] - times[previous]) * 1000.0))
    if results:
        offsets = np.array([r[1] for r in results])
        med, q1, q3 = quartiles(offsets)
        frame_ms = float(np.median([r[2] for r in results]))
        print(f"beat flashes, picture minus sound: median {med:+.1f} ms, quartiles {q1:+.1f} / {q3:+.1f} ms, "
              f"{len(results)} flashes ({missed} not found); frames {frame_ms:.1f} ms apart there")
    else:
        print(f"beat flashes: none found ({missed} looked for)")
    if intervals.size:
        print(f"frames: median {np.median(intervals) * 1000:.1f} ms apart, longest {np.max(intervals) * 1000:.0f} ms")
    print(f"the sound fell behind its own length by {sound.slip * 1000:.0f} ms in all (the sound server ran dry)")

    # Every gap over 100 ms while the demo plays, and those at a section change.
    gaps = []
    for a, b in zip(demo_shown[:-1], demo_shown[1:]):
        if times[b] - times[a] > GAP and times[a] >= music_start - 0.1:
            at = sound.soundtrack_time(times[a] - skew_at(times[a]))  # the time the picture stood at
            nearest = min(bounds, key=lambda x: abs(x - at))
            gaps.append((at, (times[b] - times[a]) * 1000.0, nearest))
    changes = [g for g in gaps if -0.1 <= g[0] - g[2] <= 0.3]
    print(f"frame gaps over {GAP * 1000:.0f} ms: {len(gaps)}, {len(changes)} of them at a section change")
    for at, ms, nearest in gaps if len(gaps) <= 12 else changes:
        print(f"  {ms:4.0f} ms at {at:8.3f} s (schedule boundary {nearest:.3f} s, {(at - nearest) * 1000:+.0f} ms)")
    # The longest frame at each section change against the frames around it.
    for b in bounds:
        if not (first + 0.5 < b < last - 0.5):
            continue
        near_frames, before, after = [], [], []
        for a, c in zip(playing[:-1], playing[1:]):
            at = sound.soundtrack_time(times[a] - skew_at(times[a]))
            if at is None:
                continue
            ms = (times[c] - times[a]) * 1000.0
            if -0.1 <= at - b <= 0.3:
                near_frames.append(ms)
            elif -1.5 <= at - b < -0.1:
                before.append(ms)
            elif 0.3 < at - b <= 1.5:
                after.append(ms)
        if near_frames and before and after:
            pace = max(np.median(before), np.median(after))
            print(f"  section change at {b:8.3f} s: longest frame {max(near_frames):4.0f} ms; median "
                  f"{np.median(before):4.0f} ms before, {np.median(after):4.0f} ms after"
                  f"{'  <- over twice the pace' if max(near_frames) > 2 * pace else ''}")


if __name__ == "__main__":
    main()
