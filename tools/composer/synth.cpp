// synth.cpp — the instruments, synthesised as 8-bit samples.
//
// Only +, -, * and / on doubles are used (with the build's -ffp-contract=off there are no fused
// operations), plus this file's own sine, exponential and noise: the samples come out the same on every
// x86-64 machine, whatever its C library.  Looped samples hold a whole number of cycles of every partial,
// so the loop point is as smooth as any other point of the wave.
#include <cstdio>

#include "composer.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

// sin(x) from its Taylor series after reduction to [-pi, pi]; error below 1e-15 there.
double sine(double x)
{
    const double turns = x / twoPi;
    long long whole = static_cast<long long>(turns);
    if (turns < 0.0) {
        --whole;
    }
    double r = x - static_cast<double>(whole) * twoPi;  // [0, 2 pi)
    if (r > pi) {
        r -= twoPi;
    }
    const double r2 = r * r;
    double term = r;
    double sum = r;
    for (int k = 1; k < 14; ++k) {
        term = -term * r2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

// e^x: the series for x / 2^k, then squared k times.
double exponential(double x)
{
    int halvings = 0;
    while (x > 0.5 || x < -0.5) {
        x /= 2.0;
        ++halvings;
    }
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 20; ++k) {
        term = term * x / static_cast<double>(k);
        sum += term;
    }
    for (int i = 0; i < halvings; ++i) {
        sum *= sum;
    }
    return sum;
}

// Soft saturation, tanh-like: x for small x, approaching +-1.
double saturate(double x)
{
    if (x > 3.0) {
        return 1.0;
    }
    if (x < -3.0) {
        return -1.0;
    }
    return x * (27.0 + x * x) / (27.0 + 9.0 * x * x);
}

// White noise in [-1, 1) from a 32-bit linear congruential generator, its top bits only.
struct Noise {
    uint32_t state;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

// One-pole filters: the coefficient is the fraction of the way moved towards the input per sample.
struct OnePole {
    double y = 0.0;
    double low(double x, double k) { return y += k * (x - y); }
    double high(double x, double k) { return x - low(x, k); }
};

// Equal-tempered frequency of an XM note (49 = C-4, A-4 = 58 at 440 Hz).
double noteFrequency(int note)
{
    double f = 440.0;
    const int semitones = note - 58;
    const double up = 1.0594630943592952646;  // 2^(1/12)
    for (int i = 0; i < (semitones < 0 ? -semitones : semitones); ++i) {
        f = semitones < 0 ? f / up : f * up;
    }
    return f;
}

// The first `count` samples rise linearly from zero: a hit starts with its transient, not with a step.
void fadeHead(std::vector<double>& wave, size_t count)
{
    for (size_t i = 0; i < count && i < wave.size(); ++i) {
        wave[i] *= static_cast<double>(i) / static_cast<double>(count);
    }
}

// Scales a wave so that its largest magnitude is `peak` (of 127) and rounds it to 8 bits.
std::vector<int8_t> quantise(const std::vector<double>& wave, double peak)
{
    double largest = 1e-9;
    for (double v : wave) {
        largest = v > largest ? v : (-v > largest ? -v : largest);
    }
    std::vector<int8_t> out(wave.size());
    for (size_t i = 0; i < wave.size(); ++i) {
        const double v = wave[i] / largest * peak;
        const double rounded = v < 0.0 ? v - 0.5 : v + 0.5;
        // A recipe gone wrong (an infinity, a NaN) gives silence, which the soundtrack checker reports,
        // and never an undefined conversion.
        out[i] = rounded > -128.0 && rounded < 128.0 ? static_cast<int8_t>(static_cast<int>(rounded)) : int8_t{0};
    }
    return out;
}

// The last `count` samples of a one-shot wave fall linearly to zero, so its end never clicks.
void fadeTail(std::vector<double>& wave, size_t count)
{
    for (size_t i = 0; i < count && i < wave.size(); ++i) {
        wave[wave.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(count);
    }
}

// A state-variable filter (Chamberlin): low, band and high outputs at once.  `f` is 2 sin(pi fc / rate),
// `damping` 1/Q; stable while f stays below about 1.
struct StateVariable {
    double low = 0.0;
    double band = 0.0;
    double high = 0.0;
    void run(double x, double f, double damping)
    {
        low += f * band;
        high = x - low - damping * band;
        band += f * high;
    }
};

double svfCoefficient(double cutoff, double rate)
{
    return 2.0 * sine(pi * cutoff / rate);
}

// Four one-pole high-passes in a row: 24 dB an octave below the corner, nothing lost above it.
struct SteepHighPass {
    std::array<OnePole, 4> stages{};
    double run(double x, double k)
    {
        for (OnePole& p : stages) {
            x = p.high(x, k);
        }
        return x;
    }
};

Sample makeSample(const char* name, double rate, uint8_t baseNote)
{
    Sample s;
    s.name = name;
    s.rate = rate;
    s.baseNote = baseNote;
    return s;
}

// A one-shot sample of `length` samples: voice(i, t) for each, the head and tail faded, scaled to `peak`.
template <class Voice>
Sample oneShot(const char* name, double rate, uint8_t baseNote, int length, size_t tail, double peak, Voice voice)
{
    Sample s = makeSample(name, rate, baseNote);
    std::vector<double> wave(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        wave[static_cast<size_t>(i)] = voice(i, static_cast<double>(i) / rate);
    }
    fadeHead(wave, 4);
    fadeTail(wave, tail);
    s.data = quantise(wave, peak);
    return s;
}

// Kick: a 3 ms click of high-passed noise and a 2.6 kHz blip over a sine body swept from 330 to 48 Hz,
// driven into soft saturation so its second and third harmonics carry it on small speakers; 0.28 s at
// 16 kHz.
Sample kick()
{
    Noise noise{0x6b1c};
    OnePole clickHigh;
    double phase = 0.0;
    return oneShot("kick", 16000.0, 49, 4480, 320, 124.0, [&](int, double t) {
        const double f = 48.0 + 110.0 * exponential(-t / 0.045) + 172.0 * exponential(-t / 0.007);
        phase += twoPi * f / 16000.0;
        const double body = sine(phase) * (0.25 + 0.75 * exponential(-t / 0.12)) * exponential(-t / 0.3);
        const double gate = t < 0.002 ? 1.0 : exponential(-(t - 0.002) / 0.0007);  // 2 ms flat, gone by 4
        const double click = (clickHigh.high(noise.next(), 0.5) * 0.9 + sine(twoPi * 2600.0 * t) * 0.5) * gate;
        return saturate(2.2 * body) + 0.35 * click;
    });
}

// Snare: a 1.5 ms crack, a pitched shell (two modes falling from 245 and 410 Hz) and noise band-passed
// around 1.9 kHz with a little air up to about 5 kHz, its top cut so that the lead and the chords carry
// the brightness; 0.2 s at 22.05 kHz.
Sample snare()
{
    constexpr double rate = 22050.0;
    Noise noise{0x51a7e};
    StateVariable band;
    std::array<OnePole, 2> airLow{};
    OnePole airHigh;
    const double bandF = svfCoefficient(1900.0, rate);
    double p1 = 0.0;
    double p2 = 0.0;
    return oneShot("snare", rate, 51, 4410, 400, 124.0, [&](int, double t) {
        const double bend = 1.0 + 0.25 * exponential(-t / 0.012);
        p1 += twoPi * 196.0 * bend / rate;
        p2 += twoPi * 328.0 * bend / rate;
        const double shell = (sine(p1) + 0.55 * sine(p2)) * exponential(-t / 0.035);
        const double n = noise.next();
        band.run(n, bandF, 1.1);
        // The air: the noise low-passed twice (corners near 3 kHz) with its lows taken out.
        const double air = airHigh.high(airLow[1].low(airLow[0].low(n, 0.6), 0.6), 0.4);
        const double crack = t < 0.0015 ? air * 0.5 : 0.0;
        const double body = band.band * 1.6 * (0.8 * exponential(-t / 0.05) + 0.2 * exponential(-t / 0.12));
        const double hiss = air * 0.5 * exponential(-t / 0.03);
        return saturate(1.3 * (1.0 * shell + body + hiss + crack));
    });
}

// Metallic noise: six detuned square partials (the analogue cymbal) mixed with noise, a steep
// high-pass, and two gentle low-passes that take the edge off the top.  The partials make whole cycles
// in `loop` samples (`cycles` of them), so a loop of that length has no seam.
struct Metal {
    SteepHighPass high;
    std::array<OnePole, 2> low{};
    double run(double x, double highK, double lowK)
    {
        x = high.run(x, highK);
        for (OnePole& p : low) {
            x = p.low(x, lowK);
        }
        return x;
    }
};

double metal(int i, int loop, const std::array<int, 6>& cycles, Noise& noise, Metal& filters, double noiseShare,
             double k)
{
    double square = 0.0;
    for (int c : cycles) {
        square += sine(twoPi * static_cast<double>(c) * i / loop) >= 0.0 ? 1.0 : -1.0;
    }
    return filters.run(square / 6.0 * (1.0 - noiseShare) + noise.next() * noiseShare, k, 0.7);
}

// The cymbals are sampled at 22.05 kHz: nothing of them lies above 11 kHz, and little above 7.  Partials
// near 3.0, 4.4, 5.3, 6.3, 7.6 and 8.9 kHz in a 0.3 s loop: long enough that the crash's repeats do not
// buzz.
constexpr double cymbalRate = 22050.0;
constexpr int cymbalLoop = 6615;
constexpr std::array<int, 6> cymbalCycles = {901, 1321, 1589, 1889, 2281, 2671};

// Closed hi-hat: 0.055 s, base note C-6.
Sample closedHat()
{
    Noise noise{0x4a7};
    Metal filters;
    return oneShot("closed hat", cymbalRate, 73, 1213, 150, 122.0, [&](int i, double t) {
        return metal(i, cymbalLoop, cymbalCycles, noise, filters, 0.6, 0.5) * exponential(-t / 0.011);
    });
}

// Open hi-hat: 0.15 s, base note C-7; the next closed hat on its channel chokes it.
Sample openHat()
{
    Noise noise{0x0be4};
    Metal filters;
    return oneShot("open hat", cymbalRate, 85, 3308, 400, 122.0, [&](int i, double t) {
        const double env = 0.6 * exponential(-t / 0.01) + 0.4 * exponential(-t / 0.07);
        return metal(i, cymbalLoop, cymbalCycles, noise, filters, 0.5, 0.4) * env;
    });
}

// Crash: a 0.05 s bright attack, then 0.3 s of metallic noise made circular (the filters run twice
// round it) and looped; the instrument's envelope lets it ring out over about a second and a half.
Sample crash()
{
    Sample s = makeSample("crash", cymbalRate, 49);
    const int attack = 1102;
    const int loop = cymbalLoop;
    Noise noise{0xc2a5};
    Metal filters;
    std::vector<double> ring(loop);
    for (int pass = 0; pass < 2; ++pass) {
        Noise n = noise;  // the same noise both passes: the second pass starts from the end state
        for (int i = 0; i < loop; ++i) {
            ring[static_cast<size_t>(i)] = metal(i, loop, cymbalCycles, n, filters, 0.75, 0.2);
        }
    }
    std::vector<double> wave(static_cast<size_t>(attack + loop));
    Noise burst{0x77e1};
    Metal b;
    const int blend = 344;  // the attack's last samples turn into the ring's last ones, which precede its first
    for (int i = 0; i < attack; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double bright = metal(i, loop, cymbalCycles, burst, b, 0.9, 0.2) * (0.6 + 1.0 * exponential(-t / 0.01));
        const int k = i - (attack - blend);
        const double w = k < 0 ? 0.0 : static_cast<double>(k + 1) / blend;
        const double tail = ring[static_cast<size_t>(loop - attack + i)] * 0.6;
        wave[static_cast<size_t>(i)] = bright * (1.0 - w) + tail * w;
    }
    for (int i = 0; i < loop; ++i) {
        wave[static_cast<size_t>(attack + i)] = ring[static_cast<size_t>(i)] * 0.6;
    }
    fadeHead(wave, 8);
    s.data = quantise(wave, 122.0);
    s.loopStart = static_cast<uint32_t>(attack);
    s.loopLength = static_cast<uint32_t>(loop);
    return s;
}

// A band-limited sawtooth of `harmonics` partials at phase p (in cycles), amplitude 1/h times gain(h).
template <class Gain>
double saw(double p, int harmonics, Gain gain)
{
    double sum = 0.0;
    for (int h = 1; h <= harmonics; ++h) {
        sum += sine(twoPi * h * p) * gain(h) / h;
    }
    return sum;
}

// sqrt(x) for x >= 0 by Newton's method, which from a start at or above the root only falls towards it.
double squareRoot(double x)
{
    double s = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 60; ++i) {
        s = 0.5 * (s + x / s);
    }
    return s;
}

// The gain of a resonant two-pole low-pass at frequency ratio r = f / cutoff, quality q.
double resonantLowPass(double r, double q)
{
    const double a = 1.0 - r * r;
    const double b = r / q;
    return 1.0 / squareRoot(a * a + b * b);
}

// Bass at one pitch: a sawtooth through a resonant low-pass whose corner falls from 2.4 kHz to eight and
// a half harmonics over about 0.1 s (the same sweep in time and Hz at every pitch it is sampled at),
// 64 samples a cycle, then one cycle of the settled tone, looped.
Sample bassAt(const char* name, int note)
{
    constexpr int period = 64;
    const double f = noteFrequency(note);
    Sample s = makeSample(name, f * period, static_cast<uint8_t>(note));
    const int sweepCycles = static_cast<int>(0.13 * f) + 1;
    const int harmonics = period / 2 - 1;
    std::vector<double> wave(static_cast<size_t>(period * (sweepCycles + 1)));
    for (size_t i = 0; i < wave.size(); ++i) {
        const double cycles = static_cast<double>(i) / period;
        const double t = cycles < sweepCycles ? cycles / f : sweepCycles / f;  // held at the loop
        const double settled = 8.5 * f;
        const double cutoff = settled + (2400.0 - settled) * exponential(-t / 0.035);
        const double q = 1.2 + 4.3 * exponential(-t / 0.06);
        wave[i] = saw(cycles, harmonics, [f, cutoff, q](int h) { return resonantLowPass(h * f / cutoff, q); });
    }
    fadeHead(wave, 3);
    s.data = quantise(wave, 122.0);
    s.loopStart = static_cast<uint32_t>(period * sweepCycles);
    s.loopLength = period;
    return s;
}

// A triad with the octave above (just intervals, so every voice makes whole cycles in the loop), each
// voice three sawtooths one cycle apart in a loop of 120 cycles of the root (a 14-cent chorus),
// `period` samples a root cycle at G-4.  `thirdCycles` is 150 for major (4:5:6:8 as 120:150:180:240),
// 144 for minor (10:12:15:20 as 120:144:180:240).  The three sawtooths of voice v start `spread` and
// twice that of a cycle apart, offset by `stagger` times v; `gain` rolls off their harmonics.
template <class Gain>
Sample justChord(const char* name, uint8_t baseNote, int thirdCycles, int period, const std::array<double, 4>& levels,
                 double spread, double stagger, Gain gain)
{
    constexpr int rootCycles = 120;
    const int loop = period * rootCycles;
    Sample s = makeSample(name, noteFrequency(56) * period, baseNote);
    const std::array<int, 4> voices = {rootCycles, thirdCycles, 180, 240};
    std::vector<double> wave(static_cast<size_t>(loop));
    for (int i = 0; i < loop; ++i) {
        double sum = 0.0;
        for (size_t v = 0; v < voices.size(); ++v) {
            const int harmonics = loop / 2 / (voices[v] + 1) - 1;  // below half the rate
            for (int d = -1; d <= 1; ++d) {
                const double p = static_cast<double>(i) * (voices[v] + d) / loop + spread * (d + 1) + stagger * static_cast<double>(v);
                sum += levels[v] * saw(p, harmonics, gain);
            }
        }
        wave[static_cast<size_t>(i)] = sum;
    }
    s.data = quantise(wave, 120.0);
    s.loopStart = 0;
    s.loopLength = static_cast<uint32_t>(loop);
    return s;
}

// Chord: the triad bright, 32 samples a root cycle.
Sample chord(const char* name, uint8_t baseNote, int thirdCycles)
{
    return justChord(name, baseNote, thirdCycles, 32, {1.0, 0.8, 0.85, 0.55}, 0.37, 0.11,
                     [](int h) { return 1.0 / (1.0 + 0.04 * h); });
}

// A struck sound at C-5, 32 samples a cycle: voice(p, t) at cycle p and time t for `strikeCycles`
// cycles, then `loopCycles` cycles of the settled tone (t held where the loop starts), looped.
template <class Voice>
Sample struck(const char* name, int strikeCycles, int loopCycles, Voice voice)
{
    constexpr int period = 32;
    const double f = noteFrequency(61);
    Sample s = makeSample(name, f * period, 61);
    std::vector<double> wave(static_cast<size_t>(period * (strikeCycles + loopCycles)));
    for (size_t i = 0; i < wave.size(); ++i) {
        const double p = static_cast<double>(i) / period;
        const double t = p < strikeCycles ? p / f : strikeCycles / f;  // held at the loop
        wave[i] = voice(p, t);
    }
    fadeHead(wave, 3);
    s.data = quantise(wave, 120.0);
    s.loopStart = static_cast<uint32_t>(period * strikeCycles);
    s.loopLength = static_cast<uint32_t>(period * loopCycles);
    return s;
}

// Bell: FM in the manner of the 1980s synthesisers' electric pianos.  A body whose modulator runs at the
// carrier's frequency (every harmonic), its index falling from 2.6 to 0.5 in the first 60 ms, a second
// pair an octave up for shimmer, and a 10 ms tine on the seventh harmonic; 32 samples a cycle at C-5,
// then 16 cycles of the settled tone, looped (the envelope lets it ring out).  A loop of one cycle would
// do, but libxmp now and then steps the wave where so short a loop wraps at the end of a tick.
Sample bell()
{
    return struck("bell", 48, 16, [](double p, double t) {
        const double index = 0.5 + 2.1 * exponential(-t / 0.02);
        const double body = sine(twoPi * p + index * sine(twoPi * p));
        const double shimmer = 0.3 * sine(twoPi * 2.0 * p + 0.8 * index * sine(twoPi * p));
        const double tine = 0.3 * sine(twoPi * 7.0 * p) * exponential(-t / 0.01);
        return body + shimmer + tine;
    });
}

// Lead: a pulse whose width sweeps 15..85 % once round a loop of 128 cycles (32 samples each), the
// difference of two band-limited sawtooths.
Sample lead()
{
    constexpr int period = 32;
    constexpr int loop = period * 128;
    Sample s = makeSample("lead", noteFrequency(49) * period, 49);
    std::vector<double> wave(loop);
    for (int i = 0; i < loop; ++i) {
        const double p = static_cast<double>(i) / period;
        const double width = 0.5 + 0.35 * sine(twoPi * i / loop);
        const auto gain = [](int h) { return 1.0 / (1.0 + 0.012 * h * h); };
        wave[static_cast<size_t>(i)] = saw(p, 15, gain) - saw(p + width, 15, gain);
    }
    s.data = quantise(wave, 120.0);
    s.loopStart = 0;
    s.loopLength = loop;
    return s;
}

// Pad: the chord's voices again, but soft: each voice a sawtooth rolled off with the square of its
// harmonic, 16 samples a root cycle, so that an octave below, where the breakdown plays it, nothing of it
// lies above 2 kHz.
Sample pad(const char* name, uint8_t baseNote, int thirdCycles)
{
    return justChord(name, baseNote, thirdCycles, 16, {1.0, 0.7, 0.8, 0.4}, 0.29, 0.17,
                     [](int h) { return 1.0 / (1.0 + 0.5 * h * h); });
}

// Pluck: a mallet on a soft bar: the fundamental with a little of the second and third harmonics, and
// the fourth and the tenth struck and dying away.  The sample itself falls to under half in its first
// 24 cycles (32 samples each at C-5), then 40 cycles of the settled tone are looped (a shorter loop
// clicks where it wraps at the end of a tick at some pitches): the envelope
// that lets it die then changes slowly enough that its steps, one a tick, do not click.
Sample pluck()
{
    return struck("pluck", 24, 40, [](double p, double t) {
        const double strike = exponential(-t / 0.004);
        const double level = 0.4 + 0.6 * exponential(-t / 0.015);
        return level * (sine(twoPi * p) + 0.25 * sine(twoPi * 2.0 * p) + 0.08 * sine(twoPi * 3.0 * p)) +
               strike * (0.4 * sine(twoPi * 4.0 * p) + 0.15 * sine(twoPi * 10.0 * p));
    });
}

// Several samples in one instrument: sample k plays the notes from splits[k - 1] (1-based XM notes)
// below splits[k]; every sample takes the instrument's volume and panning.
void useSamples(Instrument& ins, std::vector<Sample> samples, const std::vector<int>& splits)
{
    for (Sample& s : samples) {
        s.volume = ins.volume;
        s.panning = ins.panning;
    }
    ins.samples = std::move(samples);
    for (size_t n = 0; n < ins.keymap.size(); ++n) {
        uint8_t k = 0;
        while (k < splits.size() && static_cast<int>(n) + 1 >= splits[k]) {
            ++k;
        }
        ins.keymap[n] = k;
    }
}

}  // namespace

bool synthesiseInstruments(Song& song)
{
    for (Instrument& ins : song.instruments) {
        if (ins.synth == "drums") {
            // The kick below D-4, the snare from D-4 up; each sounds at its own pitch on C-4 and D-4.
            useSamples(ins, {kick(), snare()}, {51});
        } else if (ins.synth == "cymbals") {
            // The crash below C-6, the closed hat from C-6, the open hat from C-7.  The envelope lets the
            // crash's loop die away; the hats end on their own long before it matters.
            useSamples(ins, {crash(), closedHat(), openHat()}, {73, 85});
            ins.envelope = {{0, 64}, {6, 48}, {20, 28}, {44, 13}, {72, 5}, {96, 0}};
        } else if (ins.synth == "bass") {
            useSamples(ins, {bassAt("bass E-1", 17), bassAt("bass C-2", 25), bassAt("bass G#2", 33)}, {22, 30});
            // Held while the key is down, gone three ticks after a key-off.
            ins.envelope = {{0, 64}, {3, 52}, {6, 0}};
            ins.sustainPoint = 1;
            ins.fadeout = 2048;
        } else if (ins.synth == "chords") {
            // Major chords on their root's note, minor chords written with the score's 'm' (the note
            // secondBank semitones up): one sample each, so a chord takes one channel.
            Sample minor = chord("minor chord", static_cast<uint8_t>(56 + secondBank), 144);
            useSamples(ins, {chord("major chord", 56, 150), minor}, {61});
            // A quick swell (0.1 s) and a long release (0.7 s).
            ins.envelope = {{0, 8}, {6, 64}, {7, 64}, {47, 0}};
            ins.sustainPoint = 2;
            ins.fadeout = 1024;
        } else if (ins.synth == "bell") {
            useSamples(ins, {bell()}, {});
            ins.envelope = {{0, 64}, {4, 46}, {12, 26}, {30, 10}, {60, 0}};
        } else if (ins.synth == "lead") {
            useSamples(ins, {lead()}, {});
            ins.envelope = {{0, 56}, {2, 64}, {8, 50}, {16, 0}};
            ins.sustainPoint = 2;
            ins.fadeout = 1024;
            ins.vibratoType = 0;   // sine
            ins.vibratoSweep = 40;
            ins.vibratoDepth = 3;
            ins.vibratoRate = 12;
        } else if (ins.synth == "pad") {
            // Like the chords: major on the root's note, minor written with 'm'.
            Sample minor = pad("minor pad", static_cast<uint8_t>(56 + secondBank), 144);
            useSamples(ins, {pad("major pad", 56, 150), minor}, {61});
            // A slow swell (half a second) from a quarter, so that a chord following another does not
            // start from nothing, and a release of a second.
            ins.envelope = {{0, 16}, {28, 64}, {29, 64}, {90, 0}};
            ins.sustainPoint = 2;
            ins.fadeout = 512;
            ins.vibratoType = 0;
            ins.vibratoSweep = 80;
            ins.vibratoDepth = 2;
            ins.vibratoRate = 6;
        } else if (ins.synth == "pluck") {
            useSamples(ins, {pluck()}, {});
            ins.envelope = {{0, 64}, {8, 50}, {24, 26}, {50, 8}, {80, 0}};
        } else {
            std::fprintf(stderr, "instrument %s: no recipe \"%s\"\n", ins.name.c_str(), ins.synth.c_str());
            return false;
        }
    }
    return true;
}
