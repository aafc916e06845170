#!/usr/bin/python3
"""soundtrack_figures_test.py — the soundtrack checker's figures measure what they are defined as, on
streams whose answer is known: panned and independent noise for the width, sines for the brightness and
the bass, blocks of two levels for the loudness spread, two textures taking turns for the sections and
the changes of texture.  Debian's python3 with numpy, like the checker itself."""
import importlib.util
import os
import sys
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "check_soundtrack", os.path.join(HERE, "..", "tools", "composer", "check_soundtrack.py"))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)
RATE = check.RATE


def noise(seconds, seed):
    return np.random.default_rng(seed).uniform(-0.5, 0.5, int(seconds * RATE))


def band(x, low, high):
    """`x` with only its components from `low` to `high` Hz."""
    spectrum = np.fft.rfft(x)
    freq = np.fft.rfftfreq(len(x), 1 / RATE)
    spectrum[(freq < low) | (freq > high)] = 0
    return np.fft.irfft(spectrum, len(x))


def sine(seconds, hz, level=0.5):
    return level * np.sin(2 * np.pi * hz * np.arange(int(seconds * RATE)) / RATE)


def stereo(left, right=None):
    return np.stack([left, left if right is None else right], axis=1)


def figures(x):
    with np.errstate(divide="ignore", invalid="ignore"):
        return check.mix_figures(x)


class Width(unittest.TestCase):
    def test_correlation_and_side_against_mid(self):
        n, m = noise(8, 1), noise(8, 2)
        cases = [
            # what, stream, correlation, side against mid (dB)
            ("one source in the middle", stereo(n), 1.0, -np.inf),
            ("one source at three to one", stereo(0.75 * n, 0.25 * n), 1.0, 10 * np.log10(0.25 ** 2 / 0.5 ** 2)),
            ("two independent sources, one each side", stereo(n, m), 0.0, 0.0),
            ("one source in antiphase", stereo(n, -n), -1.0, np.inf),
        ]
        for what, x, correlation, side in cases:
            with self.subTest(what):
                f = figures(x)
                self.assertAlmostEqual(f["correlation"], correlation, delta=0.02)
                if np.isinf(side):
                    self.assertEqual(f["side"], side)
                else:
                    self.assertAlmostEqual(f["side"], side, delta=0.2)


class Brightness(unittest.TestCase):
    def test_energy_above_4_khz_below_150_hz_and_the_centroid(self):
        cases = [
            # what, stream, % above 4 kHz, % below 150 Hz, mean centroid (Hz)
            ("a sine at 1 kHz", stereo(sine(6, 1000)), 0.0, 0.0, 1000),
            ("a sine at 6 kHz", stereo(sine(6, 6000)), 100.0, 0.0, 6000),
            ("a sine at 80 Hz", stereo(sine(6, 80)), 0.0, 100.0, 80),
            ("1 kHz and 5 kHz, as loud", stereo(sine(6, 1000) + sine(6, 5000)), 50.0, 0.0, 3000),
            # the seconds below -60 dBFS are left out of the centroid, not counted as silence's 0 Hz
            ("1 kHz, then 5 kHz at -70 dBFS", stereo(np.concatenate([sine(3, 1000), sine(3, 5000, 0.0003)])),
             0.0, 0.0, 1000),
        ]
        for what, x, high, low, centroid in cases:
            with self.subTest(what):
                f = figures(x)
                self.assertAlmostEqual(f["high"], high, delta=0.5)
                self.assertAlmostEqual(f["low"], low, delta=0.5)
                self.assertAlmostEqual(f["centroid"], centroid, delta=centroid * 0.02)


class Form(unittest.TestCase):
    def test_loudness_spread_sections_and_changes(self):
        # Two textures over a floor of faint noise, so that no band is ever empty: a low rumble, and a
        # high hiss.
        floor = 0.001 * noise(120, 3)
        low = band(noise(120, 4), 100, 1000) + floor
        high = band(noise(120, 5), 2000, 8000) + floor
        turns = (np.arange(len(low)) // (20 * RATE)) % 2 == 1
        blocks = np.where((np.arange(len(low)) // (4 * RATE)) % 2 == 1, 10 ** (-2 / 20), 1.0)
        cases = [
            # what, stream, 4-s loudness quartiles apart (dB), longest section (s), changes at (s)
            ("one texture throughout", stereo(low), 0.0, 120.0, []),
            ("two textures taking turns every 20 s", stereo(np.where(turns, high, low) * 3), None, 20.0,
             [20.0, 40.0, 60.0, 80.0, 100.0]),
            # a section is a texture within 6 dB: 2 dB louder and softer it stays one
            ("one texture, 4-s blocks 2 dB apart", stereo(low * blocks), 2.0, 120.0, []),
        ]
        for what, x, spread, section, changes in cases:
            with self.subTest(what):
                f = figures(x)
                if spread is not None:
                    self.assertAlmostEqual(f["spread"], spread, delta=0.3)
                self.assertAlmostEqual(f["section"], section, delta=2.0)
                self.assertEqual(len(f["changes"]), len(changes), f["changes"])
                for found, expected in zip(f["changes"], changes):
                    self.assertAlmostEqual(found, expected, delta=1.0)
                self.assertAlmostEqual(f["novelty"], len(changes) / 2.0)

    def test_complete_linkage_keeps_every_member_within_the_limit(self):
        cases = [
            # what, one-band frames (dB), labels as groups
            ("all within 6 dB of each other", [0, 3, 6], [[0, 1, 2]]),
            ("a chain whose ends lie 8 dB apart", [0, 4, 8], None),
            ("two groups far apart", [0, 1, 20, 21, 2], [[0, 1, 4], [2, 3]]),
        ]
        for what, values, groups in cases:
            with self.subTest(what):
                label = check.clusters(np.array(values, float)[:, None], 6.0)
                found = sorted(sorted(np.nonzero(label == k)[0].tolist()) for k in set(label.tolist()))
                if groups is not None:
                    self.assertEqual(found, groups)
                else:
                    # single linkage would join the chain; complete linkage splits it where it may
                    self.assertEqual(len(found), 2)
                    for g in found:
                        self.assertLessEqual(max(values[i] for i in g) - min(values[i] for i in g), 6)


if __name__ == "__main__":
    unittest.main()
