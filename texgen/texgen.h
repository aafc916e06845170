// texgen.h — the texture generator: TextureScript bytecode run over four 256 x 256 working layers, the
// generating, warping, filtering and colour operations, and the developer switch that exports and imports
// the textures as TGA files.
//
// A TextureScript is "ATG", an instruction count N (0..255), then N instructions of 9 bytes: opcode,
// layer (0..3, the targetLayer the operation writes), seven parameter bytes.  An opPicture instruction
// (opcode 40) is followed at once by its 8192 picture bytes.  Every script starts from four black layers
// and leaves its result in layer 0.  The interpreter prints one progress character per instruction.
//
// Channel numbers in parameter bytes: 0 red (bits 16..23), 1 green (8..15), 2 blue (0..7).  "Writing
// channel c" of a pixel replaces that byte, keeps the other two colours and clears the top byte.
// Parameter bytes naming a channel above 2 or a layer above 3 are outside the format: the interpreter
// skips such an instruction (it still prints its dot), so the operations below can rely on them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "display/display.h"

// A Texture is 256 x 256 PixelRGB, row-major, texel (x, y) at index y * 256 + x, from the Arena.
inline constexpr uint32_t textureSide = 256;
inline constexpr uint32_t texturePixels = textureSide * textureSide;
inline constexpr uint32_t textureBytes = texturePixels * 4;

// The Textures generated at start-up: the font first, then the twelve intro textures in script order.
struct Textures {
    PixelRGB* fontTexture;                   // 37 glyphs in 32 x 32 cells, 8 cells a row
    std::array<PixelRGB*, 12> introTextures;  // IntroTextures[0..11]
};
extern Textures textures;

// ---------------------------------------------------------------------------------------------------
// Working state
// ---------------------------------------------------------------------------------------------------

inline constexpr uint32_t textureLayerCount = 4;
inline constexpr uint32_t scratchBufferBytes = 307200;  // 76800 PixelRGB, of which 65536 are used
inline constexpr uint32_t transferBufferBytes = texturePixels * 3;
inline constexpr uint32_t textureFileBytes = 18 + transferBufferBytes;  // 196626
inline constexpr uint32_t pictureBytes = texturePixels / 8;             // opPicture's 1-bit image
inline constexpr uint8_t opcodePicture = 40;

// The generator's buffers (allocated once by initTextureGenerator, in the order stagingBuffer,
// swapBuffer, layers 0..3, transferBuffer) and its few pieces of state.
struct TextureGenerator {
    std::array<PixelRGB*, textureLayerCount> layers;  // layer 0 becomes a script's output
    PixelRGB* stagingBuffer;  // result of every operation that reads other pixels than it writes
    PixelRGB* swapBuffer;     // opSwapChannels' second half of the exchange
    uint8_t* transferBuffer;  // one texture file's pixels: 256 x 256 (blue, green, red), bottom row first
    bool textureFilesEnabled;                  // "netscape.sux" was found by initTextureGenerator
    std::array<char, 13> textureFileName;      // "texmapNN.tga": the next texture file
    std::array<uint8_t, texturePixels> plasmaMap;  // opPlasma's map, rewritten by every opPlasma
    uint32_t plasmaRandomState;                // opPlasma's own generator, reseeded by every opPlasma
};
extern TextureGenerator textureGenerator;

// ---------------------------------------------------------------------------------------------------
// Interpreter and start-up entry points
// ---------------------------------------------------------------------------------------------------

// Allocates the working buffers and switches texture files on if "netscape.sux" can be opened.
void initTextureGenerator();
// Frees swapBuffer, stagingBuffer and layers 0..3, each only if allocated (transferBuffer and the
// generated Textures stay).  Called on the way out.
void releaseTextureGenerator();
// Sets the first 65536 entries of a working buffer to 0.
void clearWorkBuffer(PixelRGB* buffer);

// Runs a script and copies layer 0 into destination (262144 bytes).  With texture files on, a texture
// file of the current number replaces the run.  A script without "ATG", or whose N instructions (and
// their picture bytes) do not fit in script, draws nothing, prints nothing and exports nothing; an
// instruction whose layer byte is above 3 ends the run before it without writing destination.
void runTextureScript(std::span<const uint8_t> script, PixelRGB* destination);
// A new Texture (zero-filled, so a rejected script leaves it black) from runTextureScript.
PixelRGB* generateTexture(std::span<const uint8_t> script);
// FontTexture from script 13.  The first texture generated.
void generateFontTexture();
// IntroTextures[i] from script i + 1, for i = 0..11 in order.
void generateIntroTextures();

// ---------------------------------------------------------------------------------------------------
// Operations.  Each is called as op(instruction, targetLayer); instruction holds the 9 instruction bytes
// (and, for opPicture, the 8192 picture bytes behind them).  An operation reads its parameter bytes
// once, into the record beside its contract, whose fields name them (the instruction byte of each is
// noted).  "in" is the targetLayer before the operation; all coordinates wrap modulo 256.
// ---------------------------------------------------------------------------------------------------

using TextureInstruction = std::span<const uint8_t>;
using TextureOperation = void (*)(TextureInstruction instruction, PixelRGB* targetLayer);

// Generators

// Channel `channel` := plasmaMap after fillPlasma(roughness * 64, seed * 257).
struct PlasmaParameters {
    uint8_t roughness;  // byte 2
    uint8_t seed;       // byte 3
    uint8_t channel;    // byte 8
    static PlasmaParameters of(TextureInstruction in) { return {in[2], in[3], in[8]}; }
};
void opPlasma(TextureInstruction instruction, PixelRGB* targetLayer);

// Channel `channel` := trunc(127 + 63 sin((x + phaseX) pi / halfPeriodX) + 63 sin((y + phaseY) pi / halfPeriodY)).
struct SinePatternParameters {
    uint8_t halfPeriodX;  // byte 2
    uint8_t halfPeriodY;  // byte 3
    uint8_t phaseX;       // byte 4
    uint8_t phaseY;       // byte 5
    uint8_t channel;      // byte 8
    static SinePatternParameters of(TextureInstruction in) { return {in[2], in[3], in[4], in[5], in[8]}; }
};
void opSinePattern(TextureInstruction instruction, PixelRGB* targetLayer);

// Grey max(0, trunc(255 - 2 sqrt((x - 128)^2 + (y - 128)^2))).  No parameters.
void opRadialGradient(TextureInstruction instruction, PixelRGB* targetLayer);

// Pixel i := setColour if bit i % 8 of picture byte i / 8 is set, else clearColour (top bytes 0).
struct PictureParameters {
    PixelRGB clearColour;  // red, green, blue: bytes 2, 3, 4
    PixelRGB setColour;    // bytes 5, 6, 7
    const uint8_t* bits;   // the 8192 bytes behind the instruction
    static PictureParameters of(TextureInstruction in)
    {
        return {static_cast<PixelRGB>(in[2] << 16 | in[3] << 8 | in[4]),
                static_cast<PixelRGB>(in[5] << 16 | in[6] << 8 | in[7]), in.data() + 9};
    }
};
void opPicture(TextureInstruction instruction, PixelRGB* targetLayer);

// Warps and filters (staged: result in stagingBuffer, then copied over the targetLayer)

// out(x, y) := in(trunc(x + amplitudeX sin((y + phaseX) pi / halfPeriodX)),
//                 trunc(y + amplitudeY cos((x + phaseY) pi / halfPeriodY))).
struct WaveWarpParameters {
    uint8_t halfPeriodX;  // byte 2: of the sideways displacement, in rows
    uint8_t halfPeriodY;  // byte 3: of the up-and-down displacement, in columns
    uint8_t amplitudeX;   // byte 4, pixels
    uint8_t amplitudeY;   // byte 5
    uint8_t phaseX;       // byte 6, rows
    uint8_t phaseY;       // byte 7, columns
    static WaveWarpParameters of(TextureInstruction in) { return {in[2], in[3], in[4], in[5], in[6], in[7]}; }
};
void opWaveWarp(TextureInstruction instruction, PixelRGB* targetLayer);

// out[i] := in[(i - dx - 256 dy) mod 65536]: a linear scroll of the pixel sequence.
struct ShiftParameters {
    uint8_t dx;  // byte 2
    uint8_t dy;  // byte 3
    static ShiftParameters of(TextureInstruction in) { return {in[2], in[3]}; }
};
void opShift(TextureInstruction instruction, PixelRGB* targetLayer);

// A twist around the centre of strength (twist - 128) / 32 that fades out at radius 128.
struct SwirlParameters {
    uint8_t twist;  // byte 2
    static SwirlParameters of(TextureInstruction in) { return {in[2]}; }
};
void opSwirl(TextureInstruction instruction, PixelRGB* targetLayer);

// Each channel := max(0, red of in[i + 257 offset] - that channel of in[i]); top byte from stagingBuffer.
struct EmbossParameters {
    uint8_t offset;  // byte 2: rows and columns down and to the right
    static EmbossParameters of(TextureInstruction in) { return {in[2]}; }
};
void opEmboss(TextureInstruction instruction, PixelRGB* targetLayer);

// `passes` passes of (up + left + down + right + 4 centre) / 8 per channel; top byte from stagingBuffer.
struct BlurParameters {
    uint32_t passes;  // byte 2 + 1: 1..256
    static BlurParameters of(TextureInstruction in) { return {in[2] + 1u}; }
};
void opBlur(TextureInstruction instruction, PixelRGB* targetLayer);

// out[i] := in(channel channelX of layer layerX at i, channel channelY of layer layerY at i).
struct RemapParameters {
    uint8_t layerX;    // byte 2
    uint8_t channelX;  // byte 3
    uint8_t layerY;    // byte 4
    uint8_t channelY;  // byte 5
    static RemapParameters of(TextureInstruction in) { return {in[2], in[3], in[4], in[5]}; }
};
void opRemap(TextureInstruction instruction, PixelRGB* targetLayer);

// Colour and channel operations (in place, pixel by pixel)

// Exchanges channel `channel` of the targetLayer with channel otherChannel of layer otherLayer (both top
// bytes cleared).  Also the record of opCopyChannel, which reads the other layer only.
struct ChannelPairParameters {
    uint8_t channel;       // byte 2
    uint8_t otherLayer;    // byte 3
    uint8_t otherChannel;  // byte 4
    static ChannelPairParameters of(TextureInstruction in) { return {in[2], in[3], in[4]}; }
};
void opSwapChannels(TextureInstruction instruction, PixelRGB* targetLayer);
// Channel `channel` := channel otherChannel of layer otherLayer.
void opCopyChannel(TextureInstruction instruction, PixelRGB* targetLayer);

// Pixel := grey at the level of its channel `channel`.
struct ChannelToGreyParameters {
    uint8_t channel;  // byte 2
    static ChannelToGreyParameters of(TextureInstruction in) { return {in[2]}; }
};
void opChannelToGrey(TextureInstruction instruction, PixelRGB* targetLayer);

// Each channel := Level(w, channel) + Level(127 - w, channel of layer otherLayer), w = weight / 2; top
// byte stays.
struct CrossFadeParameters {
    uint8_t otherLayer;  // byte 2
    uint8_t weight;      // byte 3
    static CrossFadeParameters of(TextureInstruction in) { return {in[2], in[3]}; }
};
void opCrossFade(TextureInstruction instruction, PixelRGB* targetLayer);

// Each channel := 128 + clamp(trunc((channel - 128) factor / 32), -127, 127); top byte stays.
struct ContrastParameters {
    uint8_t factor;  // byte 2
    static ContrastParameters of(TextureInstruction in) { return {in[2]}; }
};
void opContrast(TextureInstruction instruction, PixelRGB* targetLayer);

// Pixel := NOT pixel, all 32 bits.  No parameters.
void opInvert(TextureInstruction instruction, PixelRGB* targetLayer);

// Each channel := Level(channel lightChannel of layer lightLayer, channel); top byte 0.
struct LightByLayerParameters {
    uint8_t lightLayer;    // byte 2
    uint8_t lightChannel;  // byte 3
    static LightByLayerParameters of(TextureInstruction in) { return {in[2], in[3]}; }
};
void opLightByLayer(TextureInstruction instruction, PixelRGB* targetLayer);

// Each channel := Level(level, channel); top byte stays.
struct LightLevelParameters {
    uint8_t level;  // byte 2
    static LightLevelParameters of(TextureInstruction in) { return {in[2]}; }
};
void opLightLevel(TextureInstruction instruction, PixelRGB* targetLayer);

// Channel `channel` := trunc(127 - 127 cos(frequency 2 pi / 256 x)) of its own value x.
struct CosineCurveParameters {
    uint8_t channel;    // byte 2
    uint8_t frequency;  // byte 3
    static CosineCurveParameters of(TextureInstruction in) { return {in[2], in[3]}; }
};
void opCosineCurve(TextureInstruction instruction, PixelRGB* targetLayer);

// Channel `channel` := trunc(low + x (d / 256)) of its value x, d = high - low (1 if 0).
struct ChannelRangeParameters {
    uint8_t channel;  // byte 2
    uint8_t low;      // byte 3
    uint8_t high;     // byte 4
    static ChannelRangeParameters of(TextureInstruction in) { return {in[2], in[3], in[4]}; }
};
void opChannelRange(TextureInstruction instruction, PixelRGB* targetLayer);

// The operation an opcode selects, or nullptr for an opcode without one.
TextureOperation textureOperation(uint8_t opcode);

// ---------------------------------------------------------------------------------------------------
// Reading a script: what runTextureScript will run, found before anything runs
// ---------------------------------------------------------------------------------------------------

// One instruction that a run reaches: it prints its progress dot, then runs its operation, if any.
struct DecodedInstruction {
    TextureOperation operation;      // nullptr: an opcode without one, or a parameter byte outside the format
    TextureInstruction instruction;  // its 9 bytes (and an opPicture's 8192 picture bytes), inside the script
    uint8_t layer;                   // the targetLayer, 0..3
};

struct DecodedScript {
    std::array<DecodedInstruction, 255> steps;  // the first stepCount are the run, in order
    uint32_t stepCount;
    bool reachesEnd;  // all N instructions run, and layer 0 becomes the result
};

// A refused script (no "ATG", or its N instructions and their picture bytes do not fit in script) has
// no steps; an instruction whose layer byte is above 3 ends the steps before it.  Neither reaches the
// end.
DecodedScript decodeTextureScript(std::span<const uint8_t> script);

// ---------------------------------------------------------------------------------------------------
// Texture files
// ---------------------------------------------------------------------------------------------------

// The marker test: texture files are on from now on if "netscape.sux" opens for reading.
void testTextureFileMarker();
// Writes layer as the TGA file textureFileName (196626 bytes) and advances the number, also when the
// file cannot be created.
void exportTexture(const PixelRGB* layer);
// Loads destination from the file textureFileName and advances the number; false (and no progress
// character) when it cannot be opened.  Pixels a short file lacks are black.
bool importTexture(PixelRGB* destination);
