// generators.cpp — the operations that make image content from their parameter bytes: plasma, sine
// pattern, radial gradient and the 1-bit picture.
#include <algorithm>
#include <array>
#include <numeric>

#include "fpu/fpu.h"
#include "texgen/layer.h"

namespace {

// plasmaRandomState := plasmaRandomState * 22695477 + 1; returns the new state's bits 16..31 as a
// signed 16-bit number s, times k.  |s * k| < 2^31 for every k the format allows (3 * 255 * 64).
int32_t nextPlasmaRandom(uint32_t& state, int32_t k)
{
    state = state * 22695477u + 1u;
    const auto s = static_cast<int16_t>(state >> 16);
    return s * k;
}

// floor(s * k / 65536) for the next s: -k/2 up to below k/2.
int32_t displacement(uint32_t& state, int32_t k)
{
    return nextPlasmaRandom(state, k) >> 16;
}

// n steps of the plasma generator at once.  A step is the affine map x -> 22695477 x + 1 (mod 2^32),
// so n of them are one such map, found by squaring: the draws of a pass can be shared out in bands,
// each starting from the state that the draws before it would have left.
struct PlasmaJump {
    uint32_t multiplier = 1;
    uint32_t increment = 0;

    static PlasmaJump of(uint32_t n)
    {
        PlasmaJump jump;
        PlasmaJump power{22695477u, 1u};
        for (; n != 0; n >>= 1) {
            if ((n & 1) != 0) {
                jump = {jump.multiplier * power.multiplier, jump.increment * power.multiplier + power.increment};
            }
            power = {power.multiplier * power.multiplier, power.increment * power.multiplier + power.increment};
        }
        return jump;
    }
    uint32_t operator()(uint32_t state) const
    {
        return state * multiplier + increment;
    }
};

// 2 + the four cells + R, quartered; any sum outside 0..1023 gives a black cell, not a clamped one.
uint8_t plasmaCell(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int32_t r)
{
    const int32_t t = 2 + static_cast<int32_t>(a + b + c + d) + r;
    return t >= 0 && t < 1024 ? static_cast<uint8_t>(t / 4) : 0;
}

// One pass of a level: cell(y, x, state) for every (y, x) on the grid of the step, in row order, each
// taking the next draw of the generator.  A pass writes only its own cells and reads cells of earlier
// passes, so its rows of cells go in bands once there are enough of them to be worth it.
template <class Cell>
void plasmaPass(uint32_t step, uint32_t& state, const Cell& cell)
{
    const uint32_t side = 256 / step;
    const uint32_t start = state;
    const auto cellRows = [&](uint32_t firstRow, uint32_t endRow) {
        uint32_t s = PlasmaJump::of(firstRow * side)(start);
        for (uint32_t row = firstRow; row < endRow; ++row) {
            for (uint32_t column = 0; column < side; ++column) {
                cell(row * step, column * step, s);
            }
        }
    };
    if (side < 64) {
        cellRows(0, side);
    } else {
        forEachItemBand(side, cellRows);
    }
    state = PlasmaJump::of(side * side)(start);
}

// Diamond-square on the 256 x 256 torus; coordinates are 8-bit so every sum wraps by itself.
void fillPlasma(int32_t amplitude, uint32_t seed)
{
    TextureGenerator& g = textureGenerator;
    uint8_t* map = g.plasmaMap.data();
    const auto m = [map](uint32_t y, uint32_t x) -> uint8_t& { return map[(y & 255) << 8 | (x & 255)]; };
    uint32_t state = seed;
    m(0, 0) = static_cast<uint8_t>(nextPlasmaRandom(state, 1));
    int32_t a = amplitude;
    for (uint32_t step = 256, h = 128; step >= 2; step /= 2, h /= 2, a /= 2) {
        plasmaPass(step, state, [=](uint32_t y, uint32_t x, uint32_t& s) {
            const int32_t r = displacement(s, 3 * a);
            m(y + h, x + h) = plasmaCell(m(y, x), m(y + step, x), m(y, x + step), m(y + step, x + step), r);
        });
        plasmaPass(step, state, [=](uint32_t y, uint32_t x, uint32_t& s) {
            const int32_t r = displacement(s, a);
            m(y + h, x) = plasmaCell(m(y, x), m(y + h, x - h), m(y + h, x + h), m(y + step, x), r);
        });
        plasmaPass(step, state, [=](uint32_t y, uint32_t x, uint32_t& s) {
            const int32_t r = displacement(s, a);
            m(y, x + h) = plasmaCell(m(y, x), m(y - h, x + h), m(y, x + step), m(y + h, x + h), r);
        });
    }
    g.plasmaRandomState = state;
}

// A value as trunc(value) and the rest, value - trunc(value), which has the value's sign and is exact:
// it is made of the value's own lowest bits.
struct WholeAndFraction {
    int32_t whole;
    Extended fraction;  // -1 < fraction < 1

    static WholeAndFraction of(Extended v)
    {
        const int32_t whole = truncToInt32(v);
        return {whole, v - whole};
    }
};

}  // namespace

void opPlasma(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const PlasmaParameters p = PlasmaParameters::of(instruction);
    fillPlasma(p.roughness * 64, p.seed * 257u);
    const uint32_t shift = channelShift(p.channel);
    const uint8_t* map = textureGenerator.plasmaMap.data();
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            targetLayer[i] = withChannel(targetLayer[i], shift, map[i]);
        }
    });
}

void opSinePattern(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const SinePatternParameters p = SinePatternParameters::of(instruction);
    // 127 + the horizontal term depends only on the column, the vertical term only on the row.
    std::array<WholeAndFraction, 256> columnTerm;
    std::array<WholeAndFraction, 256> rowTerm;
    forEachRowBand([&](uint32_t first, uint32_t end) {  // 512 sines: the terms are shared out like rows
        for (uint32_t i = first; i < end; ++i) {
            columnTerm[i] = WholeAndFraction::of(Extended{127.0} + Extended{63.0} * x87Sin(waveArgument(i, p.phaseX, p.halfPeriodX)));
            rowTerm[i] = WholeAndFraction::of(Extended{63.0} * x87Sin(waveArgument(i, p.phaseY, p.halfPeriodY)));
        }
    });
    // A pixel is trunc(c + r), c the column's term (64..190) and r the row's (-63..63).  The sum is at
    // least 1, and rounded toward zero it truncates to the floor of the exact sum (the whole number
    // below is representable).  With c = cw + cf and r = rw + rf (whole parts, and fractions of the
    // sign of the value), that floor is cw + rw, plus 1 where cf >= 1 - rf for rf >= 0, minus 1 where
    // cf < -rf for rf < 0; 1 - cf and -rf are exact, so each test is too.  Both follow the order of cf:
    // the columns are ranked by it, and a row carries from one rank on or borrows below another.
    std::array<uint8_t, 256> byFraction;
    std::iota(byFraction.begin(), byFraction.end(), uint8_t{0});
    std::sort(byFraction.begin(), byFraction.end(),
              [&](uint8_t a, uint8_t b) { return columnTerm[a].fraction < columnTerm[b].fraction; });
    std::array<uint32_t, 256> rankOf;
    for (uint32_t k = 0; k < 256; ++k) {
        rankOf[byFraction[k]] = k;
    }
    std::array<uint32_t, 256> firstCarry;     // columns ranked here or higher add 1
    std::array<uint32_t, 256> firstNoBorrow;  // columns ranked below take 1 away
    for (uint32_t y = 0; y < 256; ++y) {
        const Extended rf = rowTerm[y].fraction;
        const auto rankWhere = [&](auto below) {
            return static_cast<uint32_t>(std::partition_point(byFraction.begin(), byFraction.end(), below) -
                                         byFraction.begin());
        };
        firstCarry[y] = rf < Extended{0.0} ? 256 : rankWhere([&](uint8_t x) { return Extended{1.0} - columnTerm[x].fraction > rf; });
        firstNoBorrow[y] = rf >= Extended{0.0} ? 0 : rankWhere([&](uint8_t x) { return columnTerm[x].fraction < -rf; });
    }
    const uint32_t shift = channelShift(p.channel);
    PixelRGB* staging = textureGenerator.stagingBuffer;
    forEachRowBand([&](uint32_t firstRow, uint32_t endRow) {
        for (uint32_t y = firstRow; y < endRow; ++y) {
            const int32_t rowWhole = rowTerm[y].whole;
            for (uint32_t x = 0; x < 256; ++x) {
                const uint32_t i = y << 8 | x;
                const uint32_t rank = rankOf[x];
                const int32_t v = columnTerm[x].whole + rowWhole + (rank >= firstCarry[y] ? 1 : 0) -
                                  (rank < firstNoBorrow[y] ? 1 : 0);  // 1..253
                staging[i] = static_cast<PixelRGB>(v & 0xFF) << shift;
                targetLayer[i] = withChannel(targetLayer[i], shift, staging[i] >> shift);
            }
        }
    });
}

void opRadialGradient(TextureInstruction, PixelRGB* targetLayer)
{
    // The value depends only on (x - 128)^2 + (y - 128)^2, at most 2 * 128^2.
    static const std::array<uint8_t, 2 * 128 * 128 + 1> valueOfSquare = [] {
        std::array<uint8_t, 2 * 128 * 128 + 1> table{};
        for (uint32_t s = 0; s < table.size(); ++s) {
            const int32_t v = truncToInt32(Extended{255.0} - Extended{2.0} * x87Sqrt(static_cast<Extended>(s)));
            table[s] = static_cast<uint8_t>(v < 0 ? 0 : v);
        }
        return table;
    }();
    forEachRowBand([&](uint32_t firstRow, uint32_t endRow) {
        for (auto y = static_cast<int32_t>(firstRow); y < static_cast<int32_t>(endRow); ++y) {
            for (int32_t x = 0; x < 256; ++x) {
                const uint32_t s = static_cast<uint32_t>((x - 128) * (x - 128) + (y - 128) * (y - 128));
                targetLayer[y << 8 | x] = valueOfSquare[s] * 0x010101u;
            }
        }
    });
}

void opPicture(TextureInstruction instruction, PixelRGB* targetLayer)
{
    const PictureParameters p = PictureParameters::of(instruction);
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            targetLayer[i] = (p.bits[i >> 3] >> (i & 7) & 1) != 0 ? p.setColour : p.clearColour;
        }
    });
}
