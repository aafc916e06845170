#!/usr/bin/python3
"""check_soundtrack.py AUDIO.WAV [--module SONG.XM] [--second-player] — judges the soundtrack's mix.

Record first (the stream opens with 2422 samples of leading silence, then 2250 samples a row):
    build/kradulf6 --record /tmp/rec --fps 5 --seconds 80
    tools/composer/check_soundtrack.py /tmp/rec/audio.wav --module data/soundtrack.xm --second-player

Measures on orders 8-23 (the drop and the main part) what a listener hears: how wide the stereo field
is, how much of the sound is above 4 kHz, whether the loop is as strong as the drop, whether every
flash of the picture starts on the clear hit of its moment, and the peak, clipping and clicks of the
whole stream; with a recording past order 23, that the loop comes round to the sample.  With --module
it also checks the module's samples (each one sounds, one-shots end at rest, loops close without a
step); with
--second-player it renders the module with openmpt123 as well: the same timing, the same figures.
Exits 1 when a goal is missed.  Needs numpy (Debian: python3-numpy) and, for --second-player,
openmpt123.
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import wave

try:
    import numpy as np
except ImportError:
    sys.exit("check_soundtrack.py needs numpy (Debian: python3-numpy; scripts/setup.sh --tests installs it)")

RATE = 44100
LEADING_SILENCE = 2422
ROW = 3 * 750
ORDER = 64 * ROW
WINDOW = int(0.030 * RATE)  # the energy rise compares the 30 ms after a row's start with the 30 ms before

GOALS = {
    "side": -10.0,        # dB, at least
    "high": 6.0,          # % of the power above 4 kHz, at least
    "loop": 0.0,          # dB of the loop's RMS against the drop's, at least
    "rise": 9.0,          # dB median rise on the flash rows, at least
    "others": 5.0,        # % of the other rows rising as much, at most
    "peak": -1.0,         # dBFS, below
}


def order_played(n):
    return n if n < 24 else 12 + (n - 24) % 12


def flash_starts(order):
    """The rows where a flash of the picture begins (its second row is not a start)."""
    rows = set()
    if 8 <= order <= 11:
        rows |= {0, 32}
    if order in (8, 9):
        rows |= set(range(0, 64, 8))
    if order >= 12:
        rows.add(63)
        if order == 12:
            rows.add(0)
        if order in (12, 13) or order >= 16:
            rows |= {16, 32, 48}
    return rows


def read_wav(path):
    with wave.open(path) as w:
        if w.getframerate() != RATE or w.getnchannels() != 2 or w.getsampwidth() != 2:
            sys.exit("%s: expected 44100 Hz 16-bit stereo" % path)
        return np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).reshape(-1, 2)


def energy(x, a, b):
    seg = x[a:b]
    return float(np.dot(seg, seg))


def clicks(stereo):
    """Samples where the wave steps: a second difference twelve times its 10 ms neighbourhood's mean
    and twice anything within half a millisecond of it.

    A sample that starts or ends away from zero, or a loop that does not close, puts such an isolated
    step into the stream; a drum's attack rises over several samples.  Under full hats a small step
    hides, as it does from the ear; the module check catches its usual causes in the samples themselves.
    """
    found = []
    for c in range(2):
        d2 = np.abs(np.diff(stereo[:, c].astype(np.float64), 2))
        local = np.convolve(d2, np.ones(441) / 441, mode="same")
        for i in np.nonzero((d2 > 12 * (local + 2.0)) & (d2 > 150))[0]:
            near = np.concatenate([d2[max(i - 24, 0):max(i - 1, 0)], d2[i + 2:i + 25]])
            if near.size and near.max() * 2 < d2[i]:
                found.append(int(i) + 1)
    return sorted(set(found))


def figures(stereo, start, label):
    """The mix's figures on a stream whose order 0, row 0 begins at sample `start`."""
    x = stereo.astype(np.float64)
    mid = (x[:, 0] + x[:, 1]) / 2
    side = (x[:, 0] - x[:, 1]) / 2
    played = (len(x) - start) // ORDER
    if played < 24:
        sys.exit("%s: %d orders recorded, 24 needed (record 80 s)" % (label, played))
    a, b = start + 8 * ORDER, start + 24 * ORDER
    f = {"played": played}
    f["side"] = 10 * np.log10(energy(side, a, b) / energy(mid, a, b))
    blocks = mid[a:b][: (b - a) // 8192 * 8192].reshape(-1, 8192) * np.hanning(8192)
    power = (np.abs(np.fft.rfft(blocks, axis=1)) ** 2).sum(axis=0)
    freq = np.fft.rfftfreq(8192, 1 / RATE)
    f["high"] = 100 * power[freq >= 4000].sum() / power.sum()
    f["band"] = [100 * power[(freq >= lo) & (freq < hi)].sum() / power.sum()
                 for lo, hi in ((0, 150), (150, 1000), (1000, 4000), (4000, 10000), (10000, RATE))]

    def rms(lo, hi):
        s = x[start + lo * ORDER:start + hi * ORDER]
        return np.sqrt((s ** 2).mean())

    f["loop"] = 20 * np.log10(rms(12, 24) / rms(8, 12))
    rises, others = [], []
    for n in range(8, 24):
        starts = flash_starts(n)
        for r in range(64):
            at = start + n * ORDER + r * ROW
            rise = 10 * np.log10((energy(mid, at, at + WINDOW) + 1) / (energy(mid, at - WINDOW, at) + 1))
            (rises if r in starts else others).append((rise, n, r))
    f["rises"] = rises
    f["rise"] = float(np.median([r for r, _, _ in rises]))
    f["weakest"] = sorted(rises)[:3]
    loud = [o for o in others if o[0] >= f["rise"]]
    f["others"] = 100 * len(loud) / len(others)
    f["loud"] = sorted(loud, reverse=True)[:6]
    peak = int(np.abs(x).max())
    f["peak"] = 20 * np.log10(max(peak, 1) / 32768)
    f["clipped"] = int((np.abs(x) >= 32767).sum())
    f["clicks"] = clicks(stereo)
    f["orders"] = [(order_played(n), 20 * np.log10(rms(n, n + 1) / 32768 + 1e-12)) for n in range(played)]
    return f


def seam(stereo, start):
    """Lag (samples) at which the second pass of order 12 lines up with the first, or None if the
    recording ends too soon after order 23."""
    mid = stereo.astype(np.float64).mean(axis=1)
    again = start + 24 * ORDER
    skip = 4 * ROW  # past the tails that order 11 and order 23 leave behind
    n = min(len(mid) - again - skip - 200, 16 * ROW)
    if n < 4 * ROW:
        return None
    first = mid[start + 12 * ORDER + skip:start + 12 * ORDER + skip + n]
    lags = range(-200, 201)
    score = [np.dot(first, mid[again + skip + lag:again + skip + lag + n]) for lag in lags]
    return lags[int(np.argmax(score))]


def module_samples(path):
    """(instrument, name, data, loop start, loop length) of every sample of an XM file."""
    m = open(path, "rb").read()
    channels, patterns, instruments = struct.unpack_from("<HHH", m, 68)
    at = 60 + struct.unpack_from("<I", m, 60)[0]
    for _ in range(patterns):
        header, _, _, packed = struct.unpack_from("<IBHH", m, at)
        at += header + packed
    out = []
    for i in range(instruments):
        size = struct.unpack_from("<I", m, at)[0]
        name = m[at + 4:at + 26].rstrip(b"\0").decode()
        count = struct.unpack_from("<H", m, at + 27)[0]
        headers = at + size
        data = headers + 40 * count
        for s in range(count):
            length, loop_start, loop_length = struct.unpack_from("<III", m, headers + 40 * s)
            kind = m[headers + 40 * s + 14]
            delta = np.frombuffer(m, dtype=np.int8, count=length, offset=data)
            wave_ = np.cumsum(delta.astype(np.int64)).astype(np.int8).astype(np.int64)
            sname = m[headers + 40 * s + 18:headers + 40 * s + 40].rstrip(b"\0").decode()
            out.append((name, sname, wave_, loop_start, loop_length if kind & 3 else 0))
            data += length
        at = data
    return out, len(m)


def check_module(path):
    problems = []
    samples, size = module_samples(path)
    for ins, name, w, loop_start, loop_length in samples:
        if np.abs(w).max() < 64:
            problems.append("%s/%s: nearly silent (peak %d of 127)" % (ins, name, np.abs(w).max()))
        if loop_length == 0:
            if abs(w[0]) > 2 or abs(w[-1]) > 2:
                problems.append("%s/%s: a one-shot starting at %d and ending at %d" % (ins, name, w[0], w[-1]))
        else:
            body = w[loop_start:loop_start + loop_length]
            wrap = abs(int(body[0]) - int(body[-1]))
            largest = int(np.abs(np.diff(body)).max())
            if wrap > largest:
                problems.append("%s/%s: the loop closes with a step of %d (largest inside %d)" % (
                    ins, name, wrap, largest))
    return samples, size, problems


def render_second_player(module):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "openmpt.wav")
        try:
            subprocess.run(["openmpt123", "--batch", "--quiet", "--force", "-o", out, "--samplerate", str(RATE),
                            "--no-float", "--ctl", "play.at_end=stop", module], check=True,
                           stdout=subprocess.DEVNULL)
        except FileNotFoundError:
            sys.exit("--second-player needs openmpt123 (Debian: openmpt123; scripts/setup.sh --tests installs it)")
        return read_wav(out)


def report(f, label):
    print("== %s" % label)
    print("  side against mid, orders 8-23     %6.1f dB    (goal >= %.0f dB)" % (f["side"], GOALS["side"]))
    print("  power above 4 kHz                  %6.1f %%     (goal >= %.0f %%)  bands <150 Hz %.1f, -1k %.1f, "
          "-4k %.1f, -10k %.1f, above %.1f" % ((f["high"], GOALS["high"]) + tuple(f["band"])))
    print("  loop RMS against drop              %6.1f dB    (goal >= %.0f dB)" % (f["loop"], GOALS["loop"]))
    print("  median rise on the flash rows      %6.1f dB    (goal >= %.0f dB)  weakest: %s" % (
        f["rise"], GOALS["rise"], ", ".join("order %d row %d %.1f" % (n, r, v) for v, n, r in f["weakest"])))
    print("  other rows rising as much          %6.1f %%     (goal <= %.0f %%)  loudest: %s" % (
        f["others"], GOALS["others"], ", ".join("order %d row %d %.1f" % (n, r, v) for v, n, r in f["loud"])))
    print("  peak                               %6.1f dBFS  (goal < %.0f dBFS), %d clipped samples, %d clicks%s" % (
        f["peak"], GOALS["peak"], f["clipped"], len(f["clicks"]),
        "" if not f["clicks"] else " (first at sample %d)" % f["clicks"][0]))
    print("  RMS by order played: " + " ".join("%d:%.1f" % o for o in f["orders"]))


def missed(f, label):
    out = []
    if f["side"] < GOALS["side"]:
        out.append("stereo too narrow")
    if f["high"] < GOALS["high"]:
        out.append("too little above 4 kHz")
    if f["loop"] < GOALS["loop"]:
        out.append("the loop is weaker than the drop")
    if f["rise"] < GOALS["rise"]:
        out.append("the flash rows do not stand out")
    if f["others"] > GOALS["others"]:
        out.append("too many other rows hit as hard as the flashes")
    if f["peak"] >= GOALS["peak"] or f["clipped"]:
        out.append("too loud")
    if f["clicks"]:
        out.append("clicks")
    return ["%s: %s" % (label, m) for m in out]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("audio")
    parser.add_argument("--module")
    parser.add_argument("--second-player", action="store_true")
    args = parser.parse_args()
    failures = []
    recorded = read_wav(args.audio)
    f = figures(recorded, LEADING_SILENCE, "recording")
    report(f, "recording (libxmp)")
    failures += missed(f, "recording")
    lag = seam(recorded, LEADING_SILENCE)
    if lag is None:
        print("  loop seam: the recording ends too soon after order 23 to see it")
    else:
        print("  loop seam: order 12 comes round again %+d samples off" % lag)
        if lag != 0:
            failures.append("recording: the loop does not come round to the sample")
    if args.module:
        samples, size, problems = check_module(args.module)
        print("== module: %d bytes, %d samples: %s" % (size, len(samples), ", ".join(
            "%s/%s %d%s" % (i, n, len(w), " loop %d" % ll if ll else "") for i, n, w, _, ll in samples)))
        if size > 65536:
            problems.append("the module does not fit 64 KB")
        for p in problems:
            print("  " + p)
        failures += ["module: " + p for p in problems]
    if args.second_player:
        if not args.module:
            sys.exit("--second-player needs --module")
        other = render_second_player(args.module)
        print("  (openmpt123 renders %d samples, 24 orders are %d)" % (len(other), 24 * ORDER))
        if len(other) != 24 * ORDER:
            failures.append("openmpt123: the song is not 24 orders of 64 rows at speed 3, tempo 147")
        g = figures(np.concatenate([other, other[12 * ORDER:]]), 0, "openmpt123")
        report(g, "openmpt123")
        # Its mixer differs (its own interpolation, ramps and gain): the same goals, and figures close to
        # libxmp's.
        failures += missed(g, "openmpt123")
        for key, unit, tolerance in (("side", "dB", 2.0), ("high", "%", 2.0), ("loop", "dB", 1.0),
                                     ("rise", "dB", 2.0), ("others", "%", 2.0)):
            if abs(g[key] - f[key]) > tolerance:
                failures.append("openmpt123: %s %.1f %s against libxmp's %.1f" % (key, g[key], unit, f[key]))
        # Onsets line up: the envelopes of the two renders' first differences, over the busy orders
        # (a sparse order's envelope has nothing to line up by).
        def onsets(x):
            d = np.diff(x.astype(np.float64).mean(axis=1), prepend=0.0)
            return np.convolve(d * d, np.ones(32) / 32, mode="same")
        ours = onsets(recorded[LEADING_SILENCE:LEADING_SILENCE + 24 * ORDER])
        theirs = onsets(other[:24 * ORDER])
        worst = 0
        for n in range(8, 24):
            a = n * ORDER + 2 * ROW
            seg = ours[a:a + 16 * ROW]
            lags = range(-100, 101)
            score = [np.dot(seg, theirs[a + lag:a + lag + len(seg)]) for lag in lags]
            worst = max(worst, abs(lags[int(np.argmax(score))]))
        print("  timing against libxmp: at most %d samples apart" % worst)
        if worst > 2:
            failures.append("openmpt123: the timing differs from libxmp's")
    for m in failures:
        print("MISSED " + m)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
