// glow.cpp — glow sprites: a coloured light blob at a 3D point, sorted with the faces of its World and
// added onto the World's target as a soft round picture scaled with distance.
#include <algorithm>
#include <array>
#include <cstddef>

#include "base/base.h"
#include "display/display.h"
#include "engine3d/internal.h"
#include "fpu/fpu.h"

using engine3d_internal::wide;

namespace {

constexpr int32_t glowImageSide = 256;

// glowColour 1..6 from its letter; 0 (never drawn) for any other.
int32_t colourOfLetter(char letter)
{
    for (int32_t i = 0; i < 6; ++i) {
        if (glowLetters[i] == letter) {
            return i + 1;
        }
    }
    return 0;
}

// The channels that carry the profile value in each colour: bit 2 red, bit 1 green, bit 0 blue.
constexpr std::array<uint32_t, 6> channelsOfColour = {0b111, 0b100, 0b010, 0b001, 0b110, 0b101};

}  // namespace

void addGlow(World* world, char letter)
{
    auto* glow = allocArrayOrDie<GlowSprite>(1);
    world->glows[world->glowCount].pointer = glow;
    Mesh* mesh = allocArrayOrDie<Mesh>(1);
    glow->mesh = mesh;
    mesh->screenPoints = allocArrayOrDie<ScreenPoint>(1);
    mesh->vertices = allocArrayOrDie<Vec3>(1);
    mesh->viewVertices = allocArrayOrDie<Vec3>(1);
    mesh->vertices[0] = {0.0f, 0.0f, 0.0f};
    // Not used by a glow; set so that no field of the record is left undefined.
    mesh->faces = nullptr;
    mesh->faceNormals = nullptr;
    mesh->vertexNormals = nullptr;
    mesh->viewNormals = nullptr;
    mesh->envCoords = nullptr;
    engine3d_internal::initMeshRecord(mesh, MaterialKind::glow, nullptr, 1, 0);
    mesh->glowColour = colourOfLetter(letter);
    engine3d_internal::growDrawLists(world, 1);
    world->glowCount += 1;
}

void setGlowPosition(GlowSprite* glow, float x, float y, float z)
{
    setMeshPosition(glow->mesh, x, y, z);
}

void buildGlowImages()
{
    for (size_t colour = 0; colour < 6; ++colour) {
        GlowImage& image = engine3d.glowImages[colour];
        image.width = glowImageSide;
        image.height = glowImageSide;
        image.pixels = allocArrayOrDie<PixelRGB>(glowImageSide * glowImageSide);
    }
    constexpr double oneOver256 = 1.0 / 256.0;
    constexpr int32_t half = glowImageSide / 2;
    // The value depends only on (x - 127.5)^2 + (y - 127.5)^2, which the eight mirror images of a
    // pixel share exactly (half-integer squares are exact in extended precision): each is worked out
    // once, for x >= y in one quarter, and the images are then written row by row from that quarter.
    // A band of rows y writes [y][x] and [x][y] for x >= y: no other band writes those.
    std::array<std::array<uint8_t, half>, half> quarter;  // [y - 128][x - 128]
    forEachItemBand(half, [&](uint32_t first, uint32_t end) {
        for (auto y = static_cast<int32_t>(half + first); y < static_cast<int32_t>(half + end); ++y) {
            for (int32_t x = y; x < glowImageSide; ++x) {
                const Extended dx = x - Extended{127.5};
                const Extended dy = y - Extended{127.5};
                auto d = static_cast<float>(x87Sqrt(dx * dx + dy * dy));
                if (d > 128.0f) {
                    d = 128.0f;
                }
                // Full brightness out to about 22.4 texels, then down the sine to 0 at distance 128.
                const int32_t o =
                    std::clamp(truncToInt32(Extended{350.0} - Extended{350.0} * x87Sin(wide(d) * pi * oneOver256)), 0, 255);
                quarter[static_cast<size_t>(y - half)][static_cast<size_t>(x - half)] = static_cast<uint8_t>(o);
                quarter[static_cast<size_t>(x - half)][static_cast<size_t>(y - half)] = static_cast<uint8_t>(o);
            }
        }
    });
    // Pixel x of the image lies at distance index x - 128 or 127 - x from the centre line.
    const auto fromCentre = [](int32_t i) { return static_cast<size_t>(i >= half ? i - half : half - 1 - i); };
    forEachRowBand([&](uint32_t firstRow, uint32_t endRow) {
        for (size_t colour = 0; colour < 6; ++colour) {
            const uint32_t channels = channelsOfColour[colour];
            const PixelRGB spread = ((channels & 4) != 0 ? 0x10000u : 0) | ((channels & 2) != 0 ? 0x100u : 0) |
                                    ((channels & 1) != 0 ? 1u : 0);
            PixelRGB* image = engine3d.glowImages[colour].pixels;
            for (auto y = static_cast<int32_t>(firstRow); y < static_cast<int32_t>(endRow); ++y) {
                const std::array<uint8_t, half>& row = quarter[fromCentre(y)];
                for (int32_t x = 0; x < glowImageSide; ++x) {
                    image[y * glowImageSide + x] = row[fromCentre(x)] * spread;
                }
            }
        }
    });
}

void drawGlow(const Mesh* mesh, PixelRGB* destination)
{
    const int32_t colour = mesh->glowColour;
    if (colour < 1 || colour > 6) {
        return;
    }
    const Extended z = mesh->viewVertices[0].z;
    if (!(z > Extended{0.0})) {
        return;  // renderWorld only draws glows in front of the camera; nothing here divides by 0
    }
    const Extended size = engine3d.glowScale / z;
    const Extended w = size * engine3d.glowScaleX;
    const Extended h = size * engine3d.glowScaleY;
    // A glow nearer than about 0.38 units is not drawn: its picture would be more than 32767 pixels
    // wide or high, beyond the range the engine keeps screen coordinates in, and the blit would walk
    // that many hidden columns of every row.
    if (!(w < fixedPointLimit + 1 && h < fixedPointLimit + 1)) {
        return;
    }
    const ScreenPoint centre = mesh->screenPoints[0];
    const Extended left = centre.x - Extended{0.5} * w;
    const Extended top = centre.y - Extended{0.5} * h;
    const GlowImage& image = engine3d.glowImages[static_cast<size_t>(colour - 1)];
    blitScaledAdditive(truncToInt32(left), truncToInt32(top), truncToInt32(w), truncToInt32(h), image.width,
                       image.height, image.pixels, destination);
}
