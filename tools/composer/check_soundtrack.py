#!/usr/bin/python3
"""check_soundtrack.py AUDIO.WAV [--module SONG.XM] [--second-player] — judges the soundtrack's mix.

Record first (the stream opens with 2422 samples of leading silence, then 2250 samples a row):
    build/kradulf6 --record /tmp/rec --fps 5 --seconds 150
    tools/composer/check_soundtrack.py /tmp/rec/audio.wav --module data/soundtrack.xm --second-player

Measures what a listener hears, with the figures by which tracker tunes written for released games are
compared: on the first 150 s, how wide the stereo field is (L/R correlation, side against mid), how
bright (the share above 4 kHz, the mean spectral centroid), how much bass, how loud (EBU R 128) and how
peaky (crest factor), how busy (onsets a second), and whether the music goes somewhere (the spread of
its 4-s loudness, the longest stretch of one texture, the changes of texture a minute); on orders 8-23,
whether every flash of the picture starts on the clear hit of its moment; the peak, clipping and
clicks of the whole stream; with a recording past order 23, that the loop comes round to the sample.
With --module it also checks the module's samples (each one sounds, one-shots end at rest, loops
close without a step) and its size; with --second-player it renders the module with openmpt123 as
well: the same timing, the same goals.  Exits 1 when a goal is missed.  Needs numpy (Debian:
python3-numpy), ffmpeg (the loudness), aubioonset (Debian: aubio-tools) and, for --second-player,
openmpt123.
"""
import argparse
import os
import re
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

SHOW = 150 * RATE  # what the listening figures are measured on
FFT, HOP = 4096, 2048

GOALS = {
    "correlation": 0.88,  # L/R correlation, at least
    "side": -11.5,        # dB of side against mid, at most
    "high": 6.0,          # % of the energy above 4 kHz, at most
    "centroid": 950.0,    # Hz, the mean spectral centroid, at most
    "spread": 0.8,        # dB between the quartiles of the 4-s loudness, at least
    "section": 78.0,      # s, the longest stretch of one texture, at most
    "novelty": 1.1,       # changes of texture a minute, at least
    "quietest": -23.0,    # LUFS, integrated loudness, at least
    "loudest": -13.0,     # LUFS, at most
    "onsets": 8.7,        # a second, at most
    "low": 14.0,          # % of the energy below 150 Hz, at least
    "crest": 18.0,        # dB of peak over RMS, at most
    "instruments": 8,     # with sample data, at least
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
    played = (len(x) - start) // ORDER
    if played < 24:
        sys.exit("%s: %d orders recorded, 24 needed (record 150 s)" % (label, played))
    f = {"played": played}

    def rms(lo, hi):
        s = x[start + lo * ORDER:start + hi * ORDER]
        return np.sqrt((s ** 2).mean())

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


def mel_bank(bands=40, low=40.0, high=16000.0):
    """Triangular bands evenly spaced in mel from `low` to `high`, over the STFT's bins."""
    mel = lambda f: 2595 * np.log10(1 + f / 700)
    hz = lambda m: 700 * (10 ** (m / 2595) - 1)
    edges = hz(np.linspace(mel(low), mel(high), bands + 2))
    freq = np.fft.rfftfreq(FFT, 1 / RATE)
    bank = np.zeros((bands, len(freq)))
    for b in range(bands):
        lo, mid, hi = edges[b:b + 3]
        bank[b] = np.clip(np.minimum((freq - lo) / (mid - lo), (hi - freq) / (hi - mid)), 0, None)
    return bank


def mel_frames(power, seconds, duration):
    """The mel spectrum in dB of each window of `seconds` of a stream of `duration` s: the mean power of
    the STFT frames whose centre lies in it."""
    centres = (np.arange(len(power)) * HOP + FFT / 2) / RATE
    n = int(duration / seconds)
    which = np.minimum((centres / seconds).astype(int), n - 1)
    sums = np.zeros((n, power.shape[1]))
    np.add.at(sums, which, power)
    counts = np.maximum(np.bincount(which, minlength=n), 1)[:, None]
    return 10 * np.log10(mel_bank() @ (sums / counts).T + 1e-12).T


def distances(frames):
    """The RMS over the bands of the dB difference between every two frames."""
    return np.sqrt(((frames[:, None, :] - frames[None, :, :]) ** 2).mean(axis=2))


def clusters(frames, limit):
    """Complete linkage: groups whose members all lie within `limit` dB of each other; a label a frame."""
    link = distances(frames)
    np.fill_diagonal(link, np.inf)
    groups = [[i] for i in range(len(frames))]
    while len(groups) > 1:
        a, b = np.unravel_index(np.argmin(link), link.shape)
        if link[a, b] > limit:
            break
        a, b = min(a, b), max(a, b)
        groups[a] += groups.pop(b)
        link[a] = np.maximum(link[a], link[b])
        link[:, a] = link[a]
        link[a, a] = np.inf
        link = np.delete(np.delete(link, b, 0), b, 1)
    label = np.zeros(len(frames), int)
    for k, g in enumerate(groups):
        label[g] = k
    return label


def longest_run(label):
    best = run = 1
    for i in range(1, len(label)):
        run = run + 1 if label[i] == label[i - 1] else 1
        best = max(best, run)
    return best


def novelty_peaks(frames, seconds, sigma=6.0, half=4.0, threshold=0.15, apart=4.0):
    """Where the texture changes (s): a self-similarity exp(-d^2 / 2 sigma^2) of the frames, a
    checkerboard kernel of `half` s a side with a Gaussian taper (its absolute values summing to 1) along
    its diagonal, and the curve's peaks of at least `threshold` that stand `apart` s from a higher one."""
    s = np.exp(-distances(frames) ** 2 / (2 * sigma ** 2))
    h = int(half / seconds)
    at = np.arange(-h, h) + 0.5
    kernel = np.outer(np.sign(at), np.sign(at)) * np.exp(-(at[:, None] ** 2 + at[None, :] ** 2) / (2 * (h / 2) ** 2))
    kernel /= np.abs(kernel).sum()
    curve = np.zeros(len(frames))
    for t in range(h, len(frames) - h + 1):
        curve[t] = (kernel * s[t - h:t + h, t - h:t + h]).sum()
    peaks = [t for t in range(1, len(curve) - 1)
             if curve[t] >= threshold and curve[t] >= curve[t - 1] and curve[t] > curve[t + 1]]
    kept = []
    for t in sorted(peaks, key=lambda t: -curve[t]):
        if all(abs(t - k) * seconds >= apart for k in kept):
            kept.append(t)
    return sorted(k * seconds for k in kept)


def integrated_loudness(path):
    """EBU R 128 integrated loudness (LUFS) of the first 150 s, by ffmpeg's ebur128 filter."""
    try:
        out = subprocess.run(["ffmpeg", "-nostats", "-hide_banner", "-t", str(SHOW // RATE), "-i", path,
                              "-af", "ebur128", "-f", "null", "-"], capture_output=True, text=True).stderr
    except FileNotFoundError:
        sys.exit("check_soundtrack.py needs ffmpeg (Debian: ffmpeg; scripts/setup.sh --tests installs it)")
    found = re.findall(r"I:\s+(-?[\d.]+) LUFS", out)
    if not found:
        sys.exit("ffmpeg measured no loudness of %s:\n%s" % (path, out[-500:]))
    return float(found[-1])


def onset_rate(path):
    """Onsets a second in the first 150 s, by aubio's default onset detector."""
    try:
        out = subprocess.run(["aubioonset", "-i", path], capture_output=True, text=True, check=True).stdout
    except FileNotFoundError:
        sys.exit("check_soundtrack.py needs aubioonset (Debian: aubio-tools; scripts/setup.sh --tests installs it)")
    return sum(1 for t in out.split() if float(t) < SHOW / RATE) / (SHOW / RATE)


def mix_figures(x):
    """The figures of a stereo stream `x` (floats, full scale 1) that numpy alone measures: its width,
    brightness, bass, crest factor and form."""
    left, right = x[:, 0], x[:, 1]
    mid, side = (left + right) / 2, (left - right) / 2
    f = {"correlation": (left @ right) / np.sqrt((left @ left) * (right @ right)),
         "side": 10 * np.log10((side @ side) / (mid @ mid)),
         "crest": 20 * np.log10(np.abs(x).max() / np.sqrt((x ** 2).mean()))}
    count = 1 + (len(mid) - FFT) // HOP
    frames = np.lib.stride_tricks.sliding_window_view(mid, FFT)[::HOP][:count] * np.hanning(FFT)
    power = np.abs(np.fft.rfft(frames, axis=1)) ** 2
    freq = np.fft.rfftfreq(FFT, 1 / RATE)
    total = power.sum()
    f["high"] = 100 * power[:, freq > 4000].sum() / total
    f["low"] = 100 * power[:, freq < 150].sum() / total
    centroids = []
    for s in range(len(mid) // RATE):
        seg = mid[s * RATE:(s + 1) * RATE]
        spectrum = power[s * RATE // HOP:min(((s + 1) * RATE - FFT) // HOP + 1, count)].sum(axis=0)
        if 10 * np.log10((seg @ seg) / len(seg) + 1e-20) > -60 and spectrum.sum() > 0:
            centroids.append((freq @ spectrum) / spectrum.sum())
    f["centroid"] = float(np.mean(centroids)) if centroids else 0.0
    four = 4 * RATE
    loudness = [max(10 * np.log10((x[i:i + four] ** 2).mean() + 1e-20), -60.0)
                for i in range(0, len(x) - four + 1, four)]
    f["spread"] = np.percentile(loudness, 75) - np.percentile(loudness, 25)
    seconds = len(x) / RATE
    f["sections"] = clusters(mel_frames(power, 2.0, seconds), 6.0)
    f["section"] = 2.0 * longest_run(f["sections"])
    f["changes"] = novelty_peaks(mel_frames(power, 0.5, seconds), 0.5)
    f["novelty"] = len(f["changes"]) / (seconds / 60)
    return f


def listening(stereo, path):
    """The figures of the first 150 s of `stereo`, which is the file at `path`."""
    if len(stereo) < SHOW:
        sys.exit("%s: %.1f s recorded, 150 s needed (record --seconds 150)" % (path, len(stereo) / RATE))
    f = mix_figures(stereo[:SHOW].astype(np.float64) / 32768)
    f["lufs"] = integrated_loudness(path)
    f["onsets"] = onset_rate(path)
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
    print("  L/R correlation, first 150 s       %6.2f       (goal >= %.2f)" % (f["correlation"], GOALS["correlation"]))
    print("  side against mid                   %6.1f dB    (goal <= %.1f dB)" % (f["side"], GOALS["side"]))
    print("  energy above 4 kHz                 %6.1f %%     (goal <= %.0f %%)" % (f["high"], GOALS["high"]))
    print("  mean spectral centroid             %6.0f Hz    (goal <= %.0f Hz)" % (f["centroid"], GOALS["centroid"]))
    print("  energy below 150 Hz                %6.1f %%     (goal >= %.0f %%)" % (f["low"], GOALS["low"]))
    print("  4-s loudness, quartiles apart      %6.2f dB    (goal >= %.1f dB)" % (f["spread"], GOALS["spread"]))
    print("  longest section                    %6.0f s     (goal <= %.0f s)  2-s sections: %s" % (
        f["section"], GOALS["section"], "".join(chr(65 + k) if k < 26 else "+" for k in f["sections"])))
    print("  changes of texture                 %6.1f /min  (goal >= %.1f)  at %s s" % (
        f["novelty"], GOALS["novelty"], ", ".join("%.1f" % t for t in f["changes"])))
    print("  integrated loudness                %6.1f LUFS  (goal %.0f to %.0f)" % (
        f["lufs"], GOALS["quietest"], GOALS["loudest"]))
    print("  crest factor                       %6.1f dB    (goal <= %.0f dB)" % (f["crest"], GOALS["crest"]))
    print("  onsets                             %6.2f /s    (goal <= %.1f)" % (f["onsets"], GOALS["onsets"]))
    print("  median rise on the flash rows      %6.1f dB    (goal >= %.0f dB)  weakest: %s" % (
        f["rise"], GOALS["rise"], ", ".join("order %d row %d %.1f" % (n, r, v) for v, n, r in f["weakest"])))
    print("  other rows rising as much          %6.1f %%     (goal <= %.0f %%)  loudest: %s" % (
        f["others"], GOALS["others"], ", ".join("order %d row %d %.1f" % (n, r, v) for v, n, r in f["loud"])))
    print("  peak                               %6.1f dBFS  (goal < %.0f dBFS), %d clipped samples, %d clicks%s" % (
        f["peak"], GOALS["peak"], f["clipped"], len(f["clicks"]),
        "" if not f["clicks"] else " (first at sample %d)" % f["clicks"][0]))
    print("  RMS by order played: " + " ".join("%d:%.1f" % o for o in f["orders"]))


def missed(f, label, loudness=True):
    """The goals `f` misses; without `loudness`, leaving out the loudness and the crest factor, which
    follow a player's gain and ramps."""
    out = []
    if f["correlation"] < GOALS["correlation"] or f["side"] > GOALS["side"]:
        out.append("the stereo field is too wide")
    if f["high"] > GOALS["high"] or f["centroid"] > GOALS["centroid"]:
        out.append("too bright")
    if f["low"] < GOALS["low"]:
        out.append("too little bass")
    if f["spread"] < GOALS["spread"] or f["section"] > GOALS["section"] or f["novelty"] < GOALS["novelty"]:
        out.append("the music stays the same too long")
    if loudness and not GOALS["quietest"] <= f["lufs"] <= GOALS["loudest"]:
        out.append("the loudness is off")
    if loudness and f["crest"] > GOALS["crest"]:
        out.append("too peaky")
    if f["onsets"] > GOALS["onsets"]:
        out.append("too busy")
    if f["rise"] < GOALS["rise"]:
        out.append("the flash rows do not stand out")
    if f["others"] > GOALS["others"]:
        out.append("too many other rows hit as hard as the flashes")
    if f["peak"] >= GOALS["peak"] or f["clipped"]:
        out.append("too loud")
    if f["clicks"]:
        out.append("clicks")
    return ["%s: %s" % (label, m) for m in out]


def write_wav(path, stereo):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(np.ascontiguousarray(stereo, dtype=np.int16).tobytes())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("audio")
    parser.add_argument("--module")
    parser.add_argument("--second-player", action="store_true")
    args = parser.parse_args()
    failures = []
    recorded = read_wav(args.audio)
    f = figures(recorded, LEADING_SILENCE, "recording")
    f.update(listening(recorded, args.audio))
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
        sounding = len({i for i, _, _, _, _ in samples})
        print("  %d instruments with sample data (goal >= %d)" % (sounding, GOALS["instruments"]))
        if sounding < GOALS["instruments"]:
            problems.append("fewer than %d instruments with sample data" % GOALS["instruments"])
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
        # The show's first 150 s as openmpt123 plays them: the leading silence, the song, the loop again.
        show = np.concatenate([np.zeros((LEADING_SILENCE, 2), np.int16), other] + [other[12 * ORDER:]] * 2)
        g = figures(show, LEADING_SILENCE, "openmpt123")
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "openmpt-show.wav")
            write_wav(path, show[:SHOW])
            g.update(listening(show, path))
        report(g, "openmpt123")
        # Its mixer differs (its own interpolation, ramps and gain): the same goals but those of loudness,
        # and figures close to libxmp's.
        failures += missed(g, "openmpt123", loudness=False)
        for key, unit, tolerance in (("side", "dB", 2.0), ("high", "%", 2.0), ("centroid", "Hz", 100.0),
                                     ("crest", "dB", 1.5), ("rise", "dB", 2.0), ("others", "%", 2.0)):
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
        for n in [n for n in range(8, 24) if not 16 <= n <= 18]:  # the breakdown's pad has no edges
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
