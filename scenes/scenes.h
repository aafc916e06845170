// scenes.h — effects and scenes: the font and the title zoom, the shade sampler and its tables, and the
// five scenes of the schedule, each an init routine run once at start-up and a draw routine run once per
// frame.
#pragma once

#include <cstdint>

#include "display/display.h"

// ---------------------------------------------------------------------------------------------------
// Font and title zoom
//
// FontTexture holds 32 x 32 glyph cells, eight a band of 32 texel rows: A..Z (cells 0..25), 1..9
// (26..34), 0 (35), a bar (36) and a blank cell (37).  Text is laid out 31 pixels a character; column 0
// of a cell is never drawn, so a cell's 31 drawn columns exactly fill the pitch.
// ---------------------------------------------------------------------------------------------------

inline constexpr int32_t glyphSize = 32;
inline constexpr int32_t glyphPitch = 31;
inline constexpr int32_t blankGlyph = 37;

struct TextLayout {
    int32_t textLineY;  // the line position renderTextLine continues at when given y = -1; 0 at start
};
extern TextLayout textLayout;

// The cell a character code draws: space the blank cell, "a".."z" cells 0..25, "1".."9" 26..34, "0"
// 35, any other code below 64 that cell itself, and every other code of 64 and above the blank cell.
int32_t glyphCell(uint8_t character);
// Copies columns 1..31 of the character's cell, all 32 bits and black texels too, with its top-left
// corner at (x, y) in a destination of ScreenGeometry.width x height; rows and columns outside it are
// skipped.  Draws nothing while FontTexture has not been generated.
void drawGlyph(uint8_t character, int32_t x, int32_t y, PixelRGB* destination);
// Character k of the zero-terminated text at (x + 31k, line), where line is y, or textLineY when y is -1
// (otherwise textLineY := y).  Afterwards textLineY grows by 32, whatever the text's length.
void renderTextLine(const char* text, int32_t x, int32_t y, PixelRGB* destination);

// The bitmap added onto target 2d wide and 2q high (q = d / 8, truncated) about column 79 and row 49:
// blitScaledAdditive at (79 - d, 49 - q).  Nothing shows for d below 8.
void drawTitleZoom(const TextBitmap& bitmap, int32_t d, PixelRGB* target);
// The zoom of titles 1 to 4 at demoTime t: trunc(sin(t / 4200) * 240), from -240 to 240.
int32_t titleZoomValue(int32_t t);
// The zoom of title 5 at demoTime t: trunc(sin(t / 4200) * 60 + 66), from 6 to 126.
int32_t finalTitleZoomValue(int32_t t);

// ---------------------------------------------------------------------------------------------------
// Shade sampler and effect tables
// ---------------------------------------------------------------------------------------------------

// The sphere interior and the zoom layers render no colour: they sample the grey levels of ShadeTexture
// with a cheap bilinear filter in 10.6 fixed point and write shade indices 0..15 for presentIndexed.

inline constexpr uint32_t angleSteps = 1024;  // SinTable / CosTable entries: one turn of 6.28318

// Where the view ray of one pixel leaves the sphere, each coordinate times 4096, truncated.
struct SphereHit {
    int32_t x;
    int32_t y;
    int32_t z;
};

// The tables of both shade effects, built once by initShadeEffects and never freed.
struct ShadeEffects {
    std::array<uint8_t, 64 * 64> lerpTable;     // [f * 64 + k] = (f * k) >> 6: 6-bit fraction f times difference k
    std::array<int8_t, 64 * 128> lerpSteps;     // [f * 128 + 64 + d]: LerpTable's step for q - p = d, signed
    std::array<uint8_t, 256> layerWeightTable;  // a triangle 0, 2, ..., 254, 254, ..., 2, 0: weight of zoom value i
    std::array<int32_t, 8> layerOffsets;        // x0, y0, x1, y1, x2, y2, x3, y3: draws 307..314, 0..32767
    uint32_t* shadeTexture;                     // 256 x 256 cells from the Arena: min(blue / 5, 31) of IntroTextures[8]
    SphereHit* sphereHitTable;                  // 160 x 100 from the Arena, index row * 160 + column
    std::array<double, angleSteps> sinTable;    // sin(i * 0.00613591796875)
    std::array<double, angleSteps> cosTable;    // cos(i * 0.00613591796875)
};
extern ShadeEffects shadeEffects;

// Builds every table above: LerpTable (and LerpSteps from it), LayerWeightTable, LayerOffsets (eight
// draws of the shared random generator), ShadeTexture, SphereHitTable, SinTable and CosTable, in that
// order.  Runs among the scene
// set-ups, after the glow torus, whose 50 draws come before these 8.
void initShadeEffects();

// Fills SphereHitTable: the eye at (0, 0, -5) inside a sphere of radius sqrt(200) about the origin, one
// ray a pixel along ((column - 79.5) * 8, (row - 49.5) * 8, 256), the far root of the ray's quadratic.
void buildSphereHitTable();

// Scales (x, y, z) to unit length: the squared length y*y + x*x + z*z and its root are each cut to
// single precision; a zero vector stays as it is.
void normalizeVector(std::array<double, 3>& vector);

// SinTable[i] = sin(i * 0.00613591796875), CosTable[i] likewise, in extended precision stored as doubles.
void buildSinCosTables();

// p moved towards q by f / 64 of their difference, truncated towards p: for q > p it is
// p + LerpTable[f * 64 + (q - p)], otherwise p - LerpTable[f * 64 + (p - q)].  stepRow is
// LerpSteps + f * 128.  Exact while |q - p| < 64, which levels 0..63 ensure (ShadeTexture's are 0..31,
// and a blend of two levels lies between them); with a larger one the index wraps within the row
// instead of reading past it.
inline uint32_t lerpShade(uint32_t p, uint32_t q, const int8_t* stepRow)
{
    return p + static_cast<uint32_t>(stepRow[(q - p + 64) & 127]);
}

// The level of a 256 x 256 texture of levels 0..63 (the low byte of each cell) at (u, v) in 10.6 fixed
// point: bits 6..13 the texel (mod 256, so the texture tiles), bits 0..5 the fraction.  The four texels
// blend along u first, then along v; the result is the level times 4 in 8 bits, 0..124 for levels 0..31.
inline uint8_t sampleShade(const uint32_t* texture, uint16_t u, uint16_t v)
{
    const uint32_t x = u >> 6 & 255;
    const uint32_t y = v >> 6 & 255;
    const uint32_t x1 = (x + 1) & 255;
    const uint32_t y1 = (y + 1) & 255;
    const int8_t* stepsU = shadeEffects.lerpSteps.data() + (u & 63u) * 128;
    const int8_t* stepsV = shadeEffects.lerpSteps.data() + (v & 63u) * 128;
    const uint32_t a = texture[y * 256 + x] & 255;
    const uint32_t b = texture[y * 256 + x1] & 255;
    const uint32_t c = texture[y1 * 256 + x] & 255;
    const uint32_t d = texture[y1 * 256 + x1] & 255;
    const uint32_t top = lerpShade(a, b, stepsU);
    const uint32_t bottom = lerpShade(c, d, stepsU);
    return static_cast<uint8_t>(lerpShade(top, bottom, stepsV) * 4);
}

// ---------------------------------------------------------------------------------------------------
// Sphere interior
// ---------------------------------------------------------------------------------------------------

// Row-major 4 x 4 doubles, [row][column]; points are row vectors multiplied on the left (p * M).
using Matrix4 = std::array<std::array<double, 4>, 4>;
// The frame's rotation in integers, trunc(M * 1024); the sphere reads only its upper-left 3 x 2 block.
using RotationR = std::array<std::array<int32_t, 4>, 4>;

void setIdentity(Matrix4& matrix);
// The identity with one plane turned by angle & 1023 steps of SinTable / CosTable (1024 steps a turn).
void setRotationX(Matrix4& matrix, int32_t angle);
void setRotationY(Matrix4& matrix, int32_t angle);
void setRotationZ(Matrix4& matrix, int32_t angle);
// a := a * b, each entry summed over k = 1, 0, 2, 3 in that order in extended precision.  b may be a.
void multiplyMatrix(Matrix4& a, const Matrix4& b);

// R of the frame whose three demoTime reads were tx, ty and tz: the rotations by tx / 19 about x,
// ty / 12 about y and tz / 26 about z, multiplied in that order, times 1024, truncated.
RotationR sphereRotation(int32_t tx, int32_t ty, int32_t tz);
// Shade indices 0..15 of every pixel into the 160 x 100 entries of out: each exit point of
// SphereHitTable turned by R gives the texture coordinates into ShadeTexture.
void renderSphereInterior(const RotationR& r, PixelRGB* out);
// One frame's shade indices into target, demoTime read once for each rotation; presentIndexed shows them.
void drawSphereInterior(PixelRGB* target);

// ---------------------------------------------------------------------------------------------------
// Zoom layers
// ---------------------------------------------------------------------------------------------------

// The zoom values p_k = (-(t / 19) + 64 k) mod 256 of the four layers at demoTime t.
std::array<uint32_t, 4> zoomValues(int32_t t);
// Shade indices 0..15 of the four blended layers at demoTime t into the 160 x 100 entries of out.
void renderZoomLayers(int32_t t, PixelRGB* out);
// One frame's shade indices into target, demoTime read once; presentIndexed shows them.
void drawZoomLayers(PixelRGB* target);

// ---------------------------------------------------------------------------------------------------
// Light-mapped spheres
//
// The inside of a sphere textured with IntroTextures[8], its brightness painted by a second, invisible
// sphere textured with blue light levels: every light value is a row of the light table (ScaleTable
// then FadeTable), so low levels darken a pixel to black, 127 and 128 leave it, high levels wash it out.
// ---------------------------------------------------------------------------------------------------

struct World;

struct LightSpheres {
    PixelRGB* lightTexture;  // 256 x 256: the blue of IntroTextures[4] at (x, 3y mod 256), nothing else
    PixelRGB* lightBuffer;   // 160 x 100: the light world's picture, blue levels 0..255
    World* lightWorld;       // a sphere n = 16, radius 300, seen from inside, textured with lightTexture
    World* colourWorld;      // the same sphere textured with IntroTextures[8]
};
extern LightSpheres lightSpheres;

// LightTexture, LightBuffer, the light world, the colour world, in that order.
void initLightSpheres();
// Both cameras at demoTime t: the colour eye on a circle of radius 200, the light eye on an ellipse.
void placeLightCameras(int32_t t);
// Both cameras from demoTime, the colour world into target, the light world into LightBuffer, then the
// light applied to target.
void drawLightSpheres(PixelRGB* target);
// Each colour byte c of target pixel i becomes the light table's entry at row light[i] (above 255 taken
// as 255), column c; the top byte stays.
void applyLightMap(PixelRGB* target, const PixelRGB* light);

// ---------------------------------------------------------------------------------------------------
// Tube and torus flights
// ---------------------------------------------------------------------------------------------------

struct TubeFlights {
    World* tubeWorld;  // an open tube n = 31, radius 300, height 2000, highlighted, seen from inside
    World* glowTorus;  // a torus n = 16, radii 400 and 150, seen from inside, and 50 glow sprites
};
extern TubeFlights tubeFlights;

// The torus and its 50 glows, each glow's colour letter from one draw of the shared random generator.
void initGlowTorus();
void initTubeWorld();
// The tube's camera at demoTime t, its roll from a second reading t2.
void placeTubeCamera(int32_t t, int32_t t2);
// The torus's camera at demoTime t.
void placeTorusCamera(int32_t t);
// The eye circles the tube's axis 10 units inside the wall, rolling steadily.
void drawTubeWorld(PixelRGB* target);
// The eye flies round inside the torus looking one radian ahead, rolling back and forth.
void drawGlowTorus(PixelRGB* target);

// ---------------------------------------------------------------------------------------------------
// Waving torus
// ---------------------------------------------------------------------------------------------------

struct WavingTorus {
    World* displayTorus;  // n = 25, radii 128 and 127, environment-mapped; its depths rewritten every frame
    World* restTorus;     // the same shape, never drawn: the rest positions the wave starts from
};
extern WavingTorus wavingTorus;

void initWavingTorus();
// The display torus's depths at demoTime t, rebuilt from the rest torus.
void waveTorus(int32_t t);
// Its camera at demoTime t.
void placeWavingCamera(int32_t t);
// A sine wave along x scales every vertex's depth by 0.3 to 2.3; the eye circles below the torus.
void drawWavingTorus(PixelRGB* target);
