// synth.cpp — the six instruments, synthesised as 8-bit samples.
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
        out[i] = static_cast<int8_t>(static_cast<int>(v < 0.0 ? v - 0.5 : v + 0.5));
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

Sample makeSample(const char* name, double rate, uint8_t baseNote)
{
    Sample s;
    s.name = name;
    s.rate = rate;
    s.baseNote = baseNote;
    return s;
}

// Kick: a sine swept from 170 to 46 Hz with a short noise click, 0.28 s at 12 kHz.
Sample kick()
{
    Sample s = makeSample("kick", 12000.0, 49);
    const int length = 3360;
    std::vector<double> wave(length);
    Noise noise{0x6b1c};
    double phase = 0.0;
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double f = 46.0 + 124.0 * exponential(-t / 0.028);
        phase += twoPi * f / s.rate;
        const double body = sine(phase) * exponential(-t / 0.13);
        const double click = noise.next() * exponential(-t / 0.0025) * 0.6;
        wave[static_cast<size_t>(i)] = saturate(1.6 * (body + click));
    }
    fadeHead(wave, 6);
    fadeTail(wave, 240);
    s.data = quantise(wave, 124.0);
    return s;
}

// Snare: two damped tones (190 and 340 Hz) under band-limited noise, 0.24 s at 16 kHz.
Sample snare()
{
    Sample s = makeSample("snare", 16000.0, 49);
    const int length = 3840;
    std::vector<double> wave(length);
    Noise noise{0x51a7e};
    OnePole lowCut, highCut;
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double tone = (sine(twoPi * 190.0 * t) + 0.6 * sine(twoPi * 340.0 * t)) * exponential(-t / 0.045);
        const double n = highCut.low(lowCut.high(noise.next(), 0.22), 0.75);
        const double rattle = n * (0.75 * exponential(-t / 0.055) + 0.25 * exponential(-t / 0.11));
        wave[static_cast<size_t>(i)] = saturate(1.4 * (0.55 * tone + 1.3 * rattle));
    }
    fadeHead(wave, 8);
    fadeTail(wave, 320);
    s.data = quantise(wave, 122.0);
    return s;
}

// Metallic noise: six detuned square partials (the classic analogue cymbal) plus noise, through two
// one-pole high-passes of coefficient `highPass` (0.35: about 1.5 kHz at 22050 Hz, 0.6: about 3.2 kHz).
// The partials near 1.0, 1.5, 1.8, 2.5, 3.1 and 4.0 kHz make whole cycles in the crash's loop of
// cymbalLoop samples, so that loop has no seam.
constexpr int cymbalLoop = 3969;  // 0.18 s at 22050 Hz

double metal(int i, Noise& noise, OnePole& hp1, OnePole& hp2, double noiseShare, double highPass)
{
    static constexpr std::array<int, 6> cyclesPerLoop = {188, 267, 336, 448, 565, 711};
    double square = 0.0;
    for (int k : cyclesPerLoop) {
        square += sine(twoPi * static_cast<double>(k) * i / cymbalLoop) >= 0.0 ? 1.0 : -1.0;
    }
    const double x = square / 6.0 * (1.0 - noiseShare) + noise.next() * noiseShare;
    return hp2.high(hp1.high(x, highPass), highPass);
}

// Closed hi-hat: 0.075 s at 22050 Hz, base note C-6, thinner than the crash.
Sample hat()
{
    Sample s = makeSample("hat", 22050.0, 73);
    const int length = 1654;
    std::vector<double> wave(length);
    Noise noise{0x4a7};
    OnePole hp1, hp2;
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        wave[static_cast<size_t>(i)] = metal(i, noise, hp1, hp2, 0.55, 0.6) * exponential(-t / 0.016);
    }
    fadeHead(wave, 8);
    fadeTail(wave, 200);
    s.data = quantise(wave, 120.0);
    return s;
}

// Crash: a 0.06 s bright attack, then 0.18 s of metallic noise made circular (the filters run twice
// round it) and looped; the instrument's envelope lets it ring out over about a second and a half.
Sample crash()
{
    Sample s = makeSample("crash", 22050.0, 49);
    const int attack = 1323;
    const int loop = cymbalLoop;
    Noise noise{0xc2a5};
    OnePole hp1, hp2;
    std::vector<double> ring(loop);
    for (int pass = 0; pass < 2; ++pass) {
        Noise n = noise;  // the same noise both passes: the second pass starts from the end state
        for (int i = 0; i < loop; ++i) {
            ring[static_cast<size_t>(i)] = metal(i, n, hp1, hp2, 0.8, 0.35);
        }
    }
    std::vector<double> wave(static_cast<size_t>(attack + loop));
    Noise burst{0x77e1};
    OnePole b1, b2;
    const int blend = 400;  // the attack's last samples turn into the ring's last ones, which precede its first
    for (int i = 0; i < attack; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double bright = metal(i, burst, b1, b2, 0.9, 0.35) * (0.55 + 0.9 * exponential(-t / 0.012));
        const int k = i - (attack - blend);
        const double w = k < 0 ? 0.0 : static_cast<double>(k + 1) / blend;
        const double tail = ring[static_cast<size_t>(loop - attack + i)] * 0.55;
        wave[static_cast<size_t>(i)] = bright * (1.0 - w) + tail * w;
    }
    for (int i = 0; i < loop; ++i) {
        wave[static_cast<size_t>(attack + i)] = ring[static_cast<size_t>(i)] * 0.55;
    }
    fadeHead(wave, 24);
    s.data = quantise(wave, 120.0);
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

// Bass: a plucked, resonant-filtered sawtooth, 64 samples a cycle (C-4 at 64 x 261.6 Hz): 24 cycles
// whose brightness falls from 14 to 4 harmonics, then one cycle of the settled tone, looped.
Sample bass()
{
    constexpr int period = 64;
    constexpr int pluckCycles = 24;
    Sample s = makeSample("bass", noteFrequency(49) * period, 49);
    std::vector<double> wave(static_cast<size_t>(period * (pluckCycles + 1)));
    for (size_t i = 0; i < wave.size(); ++i) {
        const double cycles = static_cast<double>(i) / period;
        const double x = cycles < pluckCycles ? 1.0 - cycles / pluckCycles : 0.0;  // 1 -> 0, then held
        const double cutoff = 4.0 + 10.0 * x * x;
        wave[i] = saw(cycles, 31, [cutoff](int h) {
            const double r = h / cutoff;
            const double d = h - cutoff;
            return (1.0 + 1.2 * exponential(-d * d / 2.0)) / (1.0 + r * r * r * r);
        });
    }
    s.data = quantise(wave, 124.0);
    s.loopStart = static_cast<uint32_t>(period * pluckCycles);
    s.loopLength = period;
    return s;
}

// Pad: three sawtooths 13.5 cents apart (127, 128 and 129 cycles in a 4096-sample loop, 32 samples a
// cycle for the middle one), soft-edged by a 1/h^1.5 spectrum; the loop is the whole sample.
Sample pad()
{
    constexpr int loop = 4096;
    Sample s = makeSample("pad", noteFrequency(49) * 32, 49);
    std::vector<double> wave(loop);
    constexpr std::array<int, 3> cycles = {127, 128, 129};
    constexpr std::array<double, 3> offsets = {0.0, 0.31, 0.67};
    for (int i = 0; i < loop; ++i) {
        double sum = 0.0;
        for (size_t v = 0; v < cycles.size(); ++v) {
            const double p = static_cast<double>(i) * cycles[v] / loop + offsets[v];
            sum += saw(p, 15, [](int h) { return h == 1 ? 1.0 : 1.0 / (h == 2 ? 1.41 : 1.0 + 0.55 * h); });
        }
        wave[static_cast<size_t>(i)] = sum;
    }
    s.data = quantise(wave, 120.0);
    s.loopStart = 0;
    s.loopLength = loop;
    return s;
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
        const auto gain = [](int h) { return 1.0 / (1.0 + 0.02 * h * h); };
        wave[static_cast<size_t>(i)] = saw(p, 15, gain) - saw(p + width, 15, gain);
    }
    s.data = quantise(wave, 120.0);
    s.loopStart = 0;
    s.loopLength = loop;
    return s;
}

void useOneSample(Instrument& ins, Sample sample)
{
    sample.volume = ins.volume;
    sample.panning = ins.panning;
    ins.samples = {sample};
    ins.keymap.fill(0);
}

}  // namespace

bool synthesiseInstruments(Song& song)
{
    for (Instrument& ins : song.instruments) {
        if (ins.synth == "kick") {
            useOneSample(ins, kick());
        } else if (ins.synth == "snare") {
            useOneSample(ins, snare());
        } else if (ins.synth == "cymbals") {
            // Two samples: the crash below C-6, the closed hat from C-6 up.  The envelope lets the
            // crash's loop die away; the hat has ended long before it matters.
            Sample c = crash();
            Sample h = hat();
            c.volume = h.volume = ins.volume;
            c.panning = h.panning = ins.panning;
            ins.samples = {c, h};
            for (size_t n = 0; n < ins.keymap.size(); ++n) {
                ins.keymap[n] = n + 1 >= 73 ? 1 : 0;
            }
            ins.envelope = {{0, 64}, {6, 46}, {20, 26}, {44, 12}, {72, 4}, {96, 0}};
        } else if (ins.synth == "bass") {
            useOneSample(ins, bass());
            // Held while the key is down, gone three ticks after a key-off.
            ins.envelope = {{0, 64}, {3, 56}, {6, 0}};
            ins.sustainPoint = 1;
            ins.fadeout = 2048;
        } else if (ins.synth == "pad") {
            useOneSample(ins, pad());
            // A slow swell (0.2 s) and a long release (0.7 s).
            ins.envelope = {{0, 0}, {12, 64}, {13, 64}, {53, 0}};
            ins.sustainPoint = 2;
            ins.fadeout = 1024;
        } else if (ins.synth == "lead") {
            useOneSample(ins, lead());
            ins.envelope = {{0, 56}, {2, 64}, {8, 50}, {16, 0}};
            ins.sustainPoint = 2;
            ins.fadeout = 1024;
            ins.vibratoType = 0;   // sine
            ins.vibratoSweep = 40;
            ins.vibratoDepth = 3;
            ins.vibratoRate = 12;
        } else {
            std::fprintf(stderr, "instrument %s: no recipe \"%s\"\n", ins.name.c_str(), ins.synth.c_str());
            return false;
        }
    }
    return true;
}
