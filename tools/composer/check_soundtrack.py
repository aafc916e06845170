#!/usr/bin/env python3
"""check_soundtrack.py AUDIO.WAV — looks at a recording's soundtrack the way a listener would.

Record first (the stream opens with the 2422 samples of leading silence, then 2250 samples a row):
    build/kradulf6 --record /tmp/rec --fps 10 --seconds 118
    tools/composer/check_soundtrack.py /tmp/rec/audio.wav

Prints the peak, the loudness and spectral balance of every order played, and how many of the
picture's flashes (white flashes and flash pictures) an onset detector finds a hit for within 12 ms.
Needs numpy and aubio (Debian: python3-numpy, python3-aubio).
"""
import sys
import wave

import aubio
import numpy as np

RATE = 44100
LEADING_SILENCE = 2422
ROW = 3 * 750


def order_played(n):
    return n if n < 24 else 12 + (n - 24) % 12


def flash_rows(order):
    rows = set()
    for r in range(64):
        white = (8 <= order <= 11 and r & 31 == 0) or (order >= 12 and r % 63 == 0)
        picture = (order in (8, 9) and r & 7 <= 1) or ((order in (12, 13) or order >= 16) and r & 15 <= 1)
        if white or picture:
            rows.add(r)
    return rows


def main(path):
    w = wave.open(path)
    stereo = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).reshape(-1, 2).astype(np.float64)
    mono = stereo.mean(axis=1)
    peak = np.abs(stereo).max()
    print("peak %d (%.2f dBFS)" % (peak, 20 * np.log10(max(peak, 1) / 32768)))
    played = (len(mono) - LEADING_SILENCE) // (64 * ROW)
    print("played order  rms dB  <150 Hz  150 Hz-4 kHz  >4 kHz")
    for n in range(played):
        a = LEADING_SILENCE + n * 64 * ROW
        seg = mono[a:a + 64 * ROW]
        power = np.abs(np.fft.rfft(seg)) ** 2
        f = np.fft.rfftfreq(len(seg), 1 / RATE)
        total = power.sum() + 1e-9
        rms = np.sqrt((seg ** 2).mean()) / 32768 + 1e-12
        print("%6d %5d  %6.1f   %5.2f      %5.2f       %5.3f" % (
            n, order_played(n), 20 * np.log10(rms), power[f < 150].sum() / total,
            power[(f >= 150) & (f < 4000)].sum() / total, power[f >= 4000].sum() / total))
    hop = 256
    detector = aubio.onset("default", 1024, hop, RATE)
    detector.set_threshold(0.3)
    detector.set_minioi_s(0.03)
    signal = (mono / 32768).astype(np.float32)
    onsets = []
    for i in range(0, len(signal) - hop, hop):
        if detector(signal[i:i + hop]):
            onsets.append(detector.get_last())
    onsets = np.array(onsets)
    found = total = 0
    for n in range(played):
        rows = flash_rows(order_played(n))
        for r in sorted(rows):
            if r != 0 and r - 1 in rows:
                continue  # the second row of a two-row flash
            at = LEADING_SILENCE + (n * 64 + r) * ROW
            total += 1
            nearest = np.abs(onsets - at).min() if len(onsets) else 1e9
            if nearest <= 0.012 * RATE:
                found += 1
            else:
                print("  no hit at played order %d (order %d) row %d: nearest onset %.1f ms away" % (
                    n, order_played(n), r, nearest * 1000 / RATE))
    print("flashes with a hit within 12 ms: %d of %d (%d onsets in all)" % (found, total, len(onsets)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
