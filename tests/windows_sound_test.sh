#!/usr/bin/env bash
# windows_sound_test.sh BUILD — the Windows program's live sound under Wine: the window plays in an Xvfb
# of its own, its sound goes through SDL's WASAPI driver and Wine's PulseAudio driver into a null sink
# of a PulseAudio server of its own, whose monitor is recorded; the same program's recorder writes the
# reference audio.wav (the Linux build's byte for byte: compare-builds.sh).  Three 10 s slices from the
# sound's start must match the reference's in level (within 1 dB) and pitch (the strongest frequency
# within 2 %), with no gap of silence the reference does not have (an underrun).  Exits 77 (skipped)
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

def strongest(x):
    spectrum = np.abs(np.fft.rfft(x.mean(axis=1)))
    freqs = np.fft.rfftfreq(len(x), 1 / 44100)
    band = (freqs > 30) & (freqs < 5000)
    return freqs[band][np.argmax(spectrum[band])]

def silent_runs(x, start, length, step=441):
    # Indices of 10 ms blocks that are all zero.
    blocks = x[start:start + length].reshape(-1, step, 2)
    return set(np.nonzero(np.abs(blocks).max(axis=(1, 2)) == 0)[0])

reference, live = load(sys.argv[1]), load(sys.argv[2])
r0, l0 = onset(reference), onset(live)
slice_ = 441000
failed = []
if l0 + 3 * slice_ > len(live):
    failed.append(f"only {(len(live) - l0) / 44100:.1f} s of live sound")
else:
    for i in range(3):
        r = reference[r0 + i * slice_:r0 + (i + 1) * slice_]
        l = live[l0 + i * slice_:l0 + (i + 1) * slice_]
        level = 10 * np.log10((l ** 2).mean() / (r ** 2).mean())
        fr, fl = strongest(r), strongest(l)
        print(f"slice {i}: level {level:+.2f} dB, strongest {fr:.1f} Hz / {fl:.1f} Hz")
        if abs(level) > 1:
            failed.append(f"slice {i}: level {level:+.2f} dB")
        if abs(fl - fr) > 0.02 * fr:
            failed.append(f"slice {i}: strongest frequency {fl:.1f} Hz, the recording's {fr:.1f} Hz")
    gaps = silent_runs(live, l0, 3 * slice_) - silent_runs(reference, r0, 3 * slice_)
    if gaps:
        failed.append(f"{len(gaps)} silent 10 ms blocks the recording does not have, from {min(gaps) / 100:.2f} s")
for f in failed:
    print("windows_sound_test:", f, file=sys.stderr)
sys.exit(1 if failed else 0)
PY
