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
// (and, for opPicture, the 8192 picture bytes behind them).  Byte k below is instruction byte k.
// "in" is the targetLayer before the operation; all coordinates wrap modulo 256.
// ---------------------------------------------------------------------------------------------------

using TextureInstruction = std::span<const uint8_t>;
using TextureOperation = void (*)(TextureInstruction instruction, PixelRGB* targetLayer);

// Generators
// Channel byte8 := plasmaMap after fillPlasma(byte2 * 64, byte3 * 257).
void opPlasma(TextureInstruction instruction, PixelRGB* targetLayer);
// Channel byte8 := trunc(127 + 63 sin((x + byte4) pi / byte2) + 63 sin((y + byte5) pi / byte3)).
void opSinePattern(TextureInstruction instruction, PixelRGB* targetLayer);
// Grey max(0, trunc(255 - 2 sqrt((x - 128)^2 + (y - 128)^2))).
void opRadialGradient(TextureInstruction instruction, PixelRGB* targetLayer);
// Pixel i := colour of bytes 5..7 if bit i % 8 of picture byte i / 8 is set, else of bytes 2..4.
void opPicture(TextureInstruction instruction, PixelRGB* targetLayer);

// Warps and filters (staged: result in stagingBuffer, then copied over the targetLayer)
// out(x, y) := in(trunc(x + byte4 sin((y + byte6) pi / byte2)), trunc(y + byte5 cos((x + byte7) pi / byte3))).
void opWaveWarp(TextureInstruction instruction, PixelRGB* targetLayer);
// out[i] := in[(i - byte2 - 256 byte3) mod 65536]: a linear scroll of the pixel sequence.
void opShift(TextureInstruction instruction, PixelRGB* targetLayer);
// A twist around the centre of strength (byte2 - 128) / 32 that fades out at radius 128.
void opSwirl(TextureInstruction instruction, PixelRGB* targetLayer);
// Each channel := max(0, red of in[i + 257 byte2] - that channel of in[i]); top byte from stagingBuffer.
void opEmboss(TextureInstruction instruction, PixelRGB* targetLayer);
// byte2 + 1 passes of (up + left + down + right + 4 centre) / 8 per channel; top byte from stagingBuffer.
void opBlur(TextureInstruction instruction, PixelRGB* targetLayer);
// out[i] := in(channel byte3 of layer byte2 at i, channel byte5 of layer byte4 at i).
void opRemap(TextureInstruction instruction, PixelRGB* targetLayer);

// Colour and channel operations (in place, pixel by pixel)
// Exchanges channel byte2 of the targetLayer with channel byte4 of layer byte3 (both top bytes cleared).
void opSwapChannels(TextureInstruction instruction, PixelRGB* targetLayer);
// Pixel := grey at the level of its channel byte2.
void opChannelToGrey(TextureInstruction instruction, PixelRGB* targetLayer);
// Channel byte2 := channel byte4 of layer byte3.
void opCopyChannel(TextureInstruction instruction, PixelRGB* targetLayer);
// Each channel := Level(w, channel) + Level(127 - w, channel of layer byte2), w = byte3 / 2; top byte stays.
void opCrossFade(TextureInstruction instruction, PixelRGB* targetLayer);
// Each channel := 128 + clamp(trunc((channel - 128) byte2 / 32), -127, 127); top byte stays.
void opContrast(TextureInstruction instruction, PixelRGB* targetLayer);
// Pixel := NOT pixel, all 32 bits.
void opInvert(TextureInstruction instruction, PixelRGB* targetLayer);
// Each channel := Level(channel byte3 of layer byte2, channel); top byte 0.
void opLightByLayer(TextureInstruction instruction, PixelRGB* targetLayer);
// Each channel := Level(byte2, channel); top byte stays.
void opLightLevel(TextureInstruction instruction, PixelRGB* targetLayer);
// Channel byte2 := trunc(127 - 127 cos(byte3 2 pi / 256 x)) of its own value x.
void opCosineCurve(TextureInstruction instruction, PixelRGB* targetLayer);
// Channel byte2 := trunc(low + x (d / 256)) of its value x, low = byte3, d = byte4 - low (1 if 0).
void opChannelRange(TextureInstruction instruction, PixelRGB* targetLayer);

// The operation an opcode selects, or nullptr for an opcode without one.
TextureOperation textureOperation(uint8_t opcode);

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
