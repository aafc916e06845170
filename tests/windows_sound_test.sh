#!/usr/bin/env bash
# windows_sound_test.sh BUILD — the Windows program's live sound under Wine: the window plays in an Xvfb
# of its own, its sound goes through SDL's WASAPI driver and Wine's PulseAudio driver into a null sink
# of a PulseAudio server of its own, whose monitor is recorded; the same program's recorder writes the
# reference audio.wav (the Linux build's byte for byte: compare-builds.sh).  Three 10 s slices from the
# sound's start, each found again in the live sound to the sample, must match the reference's in level
# (within 1 dB) and pitch (its spectrum in 24ths of an octave most like the reference's unshifted), with
# no 10 ms of silence the reference does not have (an underrun).  Exits 77 (skipped)
# where there is no Xvfb, PulseAudio or NumPy.
set -euo pipefail
build=$(realpath "${1:?usage: windows_sound_test.sh BUILD}")
python=/usr/bin/python3  # Debian's, with Debian's NumPy
for need in Xvfb pulseaudio parec xdotool; do
  command -v $need >/dev/null || { echo "windows_sound_test: no $need" >&2; exit 77; }
done
$python -c 'import numpy' 2>/dev/null || { echo "windows_sound_test: no NumPy" >&2; exit 77; }
work=$(mktemp -d)
# A prefix of the test's own: Wine's desktop process, which every window of a prefix goes through, keeps
# the display of the program that started it, and the build's prefix may have been started without one.
wine="$(dirname "$(realpath "$0")")/../cmake/wine-run.sh $work/wine"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  WINEPREFIX=$work/wine /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The reference first: 40 s at 10 frames a second (the sound does not depend on the frame rate).
# A display and a sound server of the test's own.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=:$(cat "$work/display")
export XDG_RUNTIME_DIR=$work/pulse PULSE_RUNTIME_PATH=$work/pulse HOME=$work
mkdir -m 700 "$XDG_RUNTIME_DIR"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --load="module-native-protocol-unix" \
  --load="module-null-sink sink_name=null rate=44100" --log-target=file:"$work/pulse.log" &
pids+=($!)
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/native
for _ in $(seq 100); do pactl list short sinks 2>/dev/null | grep -q null && break; sleep 0.1; done
pactl set-default-sink null

# The reference, in the same prefix now that it has the display.
(cd "$work" && DISPLAY=$display $wine "$build/kradulf6.exe" --record rec --seconds 40 --fps 10 >/dev/null)

parec -d null.monitor --rate=44100 --channels=2 --format=s16le --file-format=wav "$work/live.wav" &
parec=$!
pids+=($parec)
(cd "$work" && DISPLAY=$display $wine "$build/kradulf6.exe" --window >out 2>err) &
program=$!
pids+=($program)
sleep 38
DISPLAY=$display xdotool search --name '^kradulf6$' key Escape >/dev/null 2>&1 || true
wait $program || { echo "windows_sound_test: the window ended with status $?: $(cat "$work/err")" >&2; exit 1; }
kill $parec
wait $parec 2>/dev/null || true

$python - "$work/rec/audio.wav" "$work/live.wav" <<'PY'
import sys, wave
import numpy as np

def load(path):
    with wave.open(path) as w:
        return np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).reshape(-1, 2).astype(float)

def onset(x):
    return int(np.argmax(np.abs(x).max(axis=1) > 200))

def bands(x):
    # The energy in 24th-of-an-octave bands (2.9 % wide) from 40 Hz to 10 kHz, in dB: the notes and
    # their timbre, not the phase, which Wine's mixer may change.
    spectrum = np.abs(np.fft.rfft(x.mean(axis=1))) ** 2
    freqs = np.fft.rfftfreq(len(x), 1 / 44100)
    edges = 40 * 2 ** (np.arange(0, 8 * 24 + 1) / 24)
    return 10 * np.log10(np.array([spectrum[(freqs >= lo) & (freqs < hi)].sum() + 1
                                   for lo, hi in zip(edges[:-1], edges[1:])]))

def pitch_shift(r, l, most=4):
    # The shift in bands that makes the live spectrum most like the recording's: 0 when the pitch is the
    # same, 3 for a 48000 Hz stream played at 44100 Hz.
    likeness = {k: np.corrcoef(r[most:len(r) - most], l[most + k:len(l) - most + k])[0, 1]
                for k in range(-most, most + 1)}
    return max(likeness, key=likeness.get), likeness[0]

def silent_blocks(x, step=441):
    # The 10 ms blocks that are all zero.
    blocks = x[:len(x) // step * step].reshape(-1, step, 2)
    return set(np.nonzero(np.abs(blocks).max(axis=(1, 2)) == 0)[0])

reference, live = load(sys.argv[1]), load(sys.argv[2])
# From a second after the sound's start: under Wine the device's first buffers sometimes come with a
# gap of about 0.2 s (seen in some runs on a loaded machine), before which nothing is compared.
r0, l0 = onset(reference) + 44100, onset(live) + 44100
slice_ = 441000
failed = []
if l0 + 3 * slice_ + 44100 > len(live):
    failed.append(f"only {(len(live) - l0) / 44100:.1f} s of live sound")
else:
    for i in range(3):
        r = reference[r0 + i * slice_:r0 + (i + 1) * slice_]
        # Each slice found again in the live sound, to the sample, within half a second of where the
        # sound's start puts it: a device that started late or lost a buffer moves what follows.
        mono = r.mean(axis=1)
        start = l0 + i * slice_
        window = live[max(0, start - 22050):start + slice_ + 22050].mean(axis=1)
        n = 1 << (len(window) + len(mono)).bit_length()
        correlation = np.fft.irfft(np.fft.rfft(window, n) * np.conj(np.fft.rfft(mono, n)), n)[:len(window) - len(mono) + 1]
        at = max(0, start - 22050) + int(np.argmax(correlation))
        l = live[at:at + slice_]
        level = 10 * np.log10((l ** 2).mean() / (r ** 2).mean())
        shift, likeness = pitch_shift(bands(r), bands(l))
        print(f"slice {i}: at {(at - l0 - i * slice_) / 44.1:+.1f} ms, level {level:+.2f} dB, "
              f"pitch {shift:+d} bands, spectra alike {likeness:.4f}")
        if abs(level) > 1:
            failed.append(f"slice {i}: level {level:+.2f} dB")
        if shift != 0:
            failed.append(f"slice {i}: the pitch is {shift:+d} 24ths of an octave off the recording's")
        gaps = silent_blocks(l) - silent_blocks(r)
        if gaps:
            failed.append(f"slice {i}: {len(gaps)} silent 10 ms blocks the recording does not have, "
                          f"from {min(gaps) / 100:.2f} s")
for f in failed:
    print("windows_sound_test:", f, file=sys.stderr)
sys.exit(1 if failed else 0)
PY
