// shade_tables.cpp — the tables of the two shade-index effects, built once at start-up.
//
//   LerpTable         64 x 64 bytes      fraction times difference, so the sampler never multiplies
//   LerpSteps         64 x 128 bytes     the same with the sign of the difference, what the sampler reads
//   LayerWeightTable  256 bytes          weight of a zoom layer at each zoom value
//   LayerOffsets      8 words            texture offsets of the four zoom layers
//   ShadeTexture      256 x 256 words    grey levels 0..31 (Arena)
//   SphereHitTable    160 x 100 x 3 words exit points of the view rays, times 4096 (Arena)
//   SinTable/CosTable 1024 doubles each  one turn of 6.28318 in 1024 steps
#include "base/base.h"
#include "fpu/fpu.h"
#include "scenes/scenes.h"
#include "texgen/texgen.h"

ShadeEffects shadeEffects;

namespace {

// 6.28318 / 1024, a double constant: 2 pi taken as 6.28318, so step 1024 falls just short of a turn.
constexpr double angleStep = 0.00613591796875;

// The eye sits off-centre, 5 units behind the middle of a sphere of radius sqrt(200).
constexpr Extended eyeZ = -Extended{5.0};
constexpr Extended sphereRadiusSquared = Extended{200.0};

// The step of lerp(p, q, f) for d = q - p: LerpTable[f * 64 + d] for d > 0, otherwise
// -LerpTable[f * 64 - d], so the sampler blends two levels with one lookup and no branch on the sign.
// A difference of 64 (no blend of levels 0..63 has one) is taken mod 64, staying within the row.
int32_t lerpStep(uint32_t f, int32_t d)
{
    const uint8_t* row = shadeEffects.lerpTable.data() + f * 64;
    return d > 0 ? row[d & 63] : -row[-d & 63];
}

void fillLerpTables()
{
    for (uint32_t f = 0; f < 64; ++f) {
        for (uint32_t k = 0; k < 64; ++k) {
            shadeEffects.lerpTable[f * 64 + k] = static_cast<uint8_t>((f * k) >> 6);
        }
    }
    for (uint32_t f = 0; f < 64; ++f) {
        for (int32_t d = -64; d < 64; ++d) {
            shadeEffects.lerpSteps[f * 128 + 64 + d] = static_cast<int8_t>(lerpStep(f, d));
        }
    }
}

void fillLayerWeightTable()
{
    for (uint32_t i = 0; i < 128; ++i) {
        shadeEffects.layerWeightTable[i] = static_cast<uint8_t>(2 * i);
        shadeEffects.layerWeightTable[128 + i] = static_cast<uint8_t>(254 - 2 * i);
    }
}

void buildShadeTexture()
{
    shadeEffects.shadeTexture = allocArrayOrDie<uint32_t>(texturePixels);
    const PixelRGB* source = textures.introTextures[8];
    for (uint32_t i = 0; i < texturePixels; ++i) {
        const uint32_t level = (source[i] & 255) / 5;
        shadeEffects.shadeTexture[i] = level < 31 ? level : 31;
    }
}

}  // namespace

void normalizeVector(std::array<double, 3>& vector)
{
    const Extended x = vector[0];
    const Extended y = vector[1];
    const Extended z = vector[2];
    const auto squared = static_cast<float>(y * y + x * x + z * z);
    if (squared == 0.0f) {
        return;
    }
    const auto length = static_cast<float>(x87Sqrt(squared));
    if (length == 0.0f) {
        return;
    }
    for (double& component : vector) {
        component = static_cast<double>(static_cast<Extended>(component) / length);
    }
}

void buildSphereHitTable()
{
    // The rays of mirrored pixels differ only in the signs of their x and y (every step below is odd in
    // them, and truncation too), so one quarter of the screen is worked out and mirrored into the rest.
    SphereHit* table = shadeEffects.sphereHitTable;
    forEachItemBand(frameHeight / 2, [&](uint32_t firstRow, uint32_t endRow) {
        for (auto i = static_cast<int32_t>(firstRow); i < static_cast<int32_t>(endRow); ++i) {
            for (int32_t j = 0; j < frameWidth / 2; ++j) {
                std::array<double, 3> d = {static_cast<double>((j - Extended{79.5}) * 8), static_cast<double>((i - Extended{49.5}) * 8),
                                           256.0};
                normalizeVector(d);
                // b = 2 (O . D) with O = (0, 0, -5); c = |O|^2 - 200.
                const auto b = static_cast<double>(2 * (eyeZ * d[2]));
                const Extended c = eyeZ * eyeZ - sphereRadiusSquared;
                const Extended bl = b;
                const auto s = static_cast<double>(x87Sqrt(bl * bl - 4 * c));
                const auto t1 = static_cast<double>((s - bl) * Extended{0.5});
                const auto t2 = static_cast<double>((-bl - s) * Extended{0.5});
                // The larger root: the eye is inside, so that is where the ray leaves ahead of it.
                const Extended t = t1 > t2 ? t1 : t2;
                const auto px = static_cast<double>(Extended{0.0} + t * d[0]);
                const auto py = static_cast<double>(Extended{0.0} + t * d[1]);
                const auto pz = static_cast<double>(eyeZ + t * d[2]);
                const SphereHit hit{truncToInt32(px * Extended{4096.0}), truncToInt32(py * Extended{4096.0}), truncToInt32(pz * Extended{4096.0})};
                const int32_t mirroredRow = frameHeight - 1 - i;
                const int32_t mirroredColumn = frameWidth - 1 - j;
                table[i * frameWidth + j] = hit;
                table[i * frameWidth + mirroredColumn] = {-hit.x, hit.y, hit.z};
                table[mirroredRow * frameWidth + j] = {hit.x, -hit.y, hit.z};
                table[mirroredRow * frameWidth + mirroredColumn] = {-hit.x, -hit.y, hit.z};
            }
        }
    });
}

void buildSinCosTables()
{
    forEachItemBand(angleSteps, [](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            const Extended angle = static_cast<Extended>(i) * angleStep;
            shadeEffects.sinTable[i] = static_cast<double>(x87Sin(angle));
            shadeEffects.cosTable[i] = static_cast<double>(x87Cos(angle));
        }
    });
}

void initShadeEffects()
{
    fillLerpTables();
    fillLayerWeightTable();
    // The glow torus drew before us: these are the program's draws 307 to 314.  Each is below 32768, so
    // keeping 16 bits leaves it as drawn.
    for (int32_t& offset : shadeEffects.layerOffsets) {
        offset = static_cast<int32_t>(nextRandom() & 0xFFFF);
    }
    buildShadeTexture();
    shadeEffects.sphereHitTable = allocArrayOrDie<SphereHit>(frameWidth * frameHeight);
    buildSphereHitTable();
    buildSinCosTables();
}
