// interpreter.cpp — the working buffers, runTextureScript and the start-up entry points.
#include <cstring>
#include <initializer_list>

#include "base/base.h"
#include "data/data.h"
#include "platform/platform.h"
#include "texgen/layer.h"

TextureGenerator textureGenerator = {
    .layers = {},
    .stagingBuffer = nullptr,
    .swapBuffer = nullptr,
    .transferBuffer = nullptr,
    .textureFilesEnabled = false,
    .textureFileName = {"texmap00.tga"},
    .plasmaMap = {},
    .plasmaRandomState = 0,
};

namespace {

constexpr uint32_t headerBytes = 4;
constexpr uint32_t instructionBytes = 9;
constexpr char progressDot[] = "\xF9$";  // code page 437's small centred dot

// Which parameter bytes of an instruction name a channel (0..2) and which a layer (0..3), as bit masks
// over the byte numbers.  Values beyond those are outside the format; such an instruction is skipped.
struct OperationEntry {
    TextureOperation operation;
    uint16_t channelBytes;
    uint16_t layerBytes;
};

constexpr uint16_t bytes(std::initializer_list<int> numbers)
{
    uint16_t mask = 0;
    for (int n : numbers) {
        mask = static_cast<uint16_t>(mask | 1u << n);
    }
    return mask;
}

constexpr std::array<OperationEntry, 256> operationTable = [] {
    std::array<OperationEntry, 256> table{};
    table[1] = {opPlasma, bytes({8}), 0};
    table[2] = {opSinePattern, bytes({8}), 0};
    table[4] = {opRadialGradient, 0, 0};
    table[10] = {opWaveWarp, 0, 0};
    table[11] = {opShift, 0, 0};
    table[12] = {opSwirl, 0, 0};
    table[14] = {opEmboss, 0, 0};
    table[15] = {opBlur, 0, 0};
    table[16] = {opRemap, bytes({3, 5}), bytes({2, 4})};
    table[20] = {opSwapChannels, bytes({2, 4}), bytes({3})};
    table[21] = {opChannelToGrey, bytes({2}), 0};
    table[23] = {opCopyChannel, bytes({2, 4}), bytes({3})};
    table[24] = {opCrossFade, 0, bytes({2})};
    table[30] = {opContrast, 0, 0};
    table[31] = {opInvert, 0, 0};
    table[32] = {opLightByLayer, bytes({3}), bytes({2})};
    table[33] = {opLightLevel, 0, 0};
    table[34] = {opCosineCurve, bytes({2}), 0};
    table[35] = {opChannelRange, bytes({2}), 0};
    table[opcodePicture] = {opPicture, 0, 0};
    return table;
}();

bool parametersInFormat(const OperationEntry& entry, const uint8_t* instruction)
{
    for (int n = 2; n < 9; ++n) {
        if ((entry.channelBytes >> n & 1) != 0 && instruction[n] > 2) {
            return false;
        }
        if ((entry.layerBytes >> n & 1) != 0 && instruction[n] > 3) {
            return false;
        }
    }
    return true;
}

uint32_t instructionLength(uint8_t opcode)
{
    return instructionBytes + (opcode == opcodePicture ? pictureBytes : 0);
}

// "ATG", and room for all N instructions with their picture bytes.  Scripts are data, so a short one
// is refused like one without the magic instead of being read past its end.
bool scriptWellFormed(std::span<const uint8_t> script)
{
    if (script.size() < headerBytes || script[0] != 'A' || script[1] != 'T' || script[2] != 'G') {
        return false;
    }
    size_t position = headerBytes;
    for (uint32_t n = script[3]; n > 0; --n) {
        if (script.size() - position < instructionBytes) {
            return false;
        }
        position += instructionLength(script[position]);
        if (position > script.size()) {
            return false;
        }
    }
    return true;
}

void freeIfAllocated(PixelRGB*& buffer)
{
    if (buffer != nullptr) {
        arenaFree(buffer);
        buffer = nullptr;
    }
}

}  // namespace

TextureOperation textureOperation(uint8_t opcode)
{
    return operationTable[opcode].operation;
}

void initTextureGenerator()
{
    TextureGenerator& g = textureGenerator;
    g.stagingBuffer = allocArrayOrDie<PixelRGB>(scratchBufferBytes / sizeof(PixelRGB));
    g.swapBuffer = allocArrayOrDie<PixelRGB>(scratchBufferBytes / sizeof(PixelRGB));
    for (PixelRGB*& layer : g.layers) {
        layer = allocArrayOrDie<PixelRGB>(texturePixels);
    }
    g.transferBuffer = allocArrayOrDie<uint8_t>(transferBufferBytes);
    testTextureFileMarker();
}

void releaseTextureGenerator()
{
    TextureGenerator& g = textureGenerator;
    freeIfAllocated(g.swapBuffer);
    freeIfAllocated(g.stagingBuffer);
    for (PixelRGB*& layer : g.layers) {
        freeIfAllocated(layer);
    }
    stopRowWorkers();
}

void clearWorkBuffer(PixelRGB* buffer)
{
    clearLayer(buffer);
}

void runTextureScript(std::span<const uint8_t> script, PixelRGB* destination)
{
    if (script.data() == nullptr || destination == nullptr) {
        return;
    }
    TextureGenerator& g = textureGenerator;
    if (g.stagingBuffer == nullptr) {
        initTextureGenerator();
    }
    if (g.textureFilesEnabled && importTexture(destination)) {
        return;
    }
    // The six buffers in one pass of bands rather than six.
    const std::array<PixelRGB*, 2 + textureLayerCount> cleared = {g.stagingBuffer, g.swapBuffer, g.layers[0],
                                                                  g.layers[1],      g.layers[2], g.layers[3]};
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (PixelRGB* buffer : cleared) {
            std::memset(buffer + first, 0, (end - first) * sizeof(PixelRGB));
        }
    });
    if (!scriptWellFormed(script)) {
        return;
    }
    size_t position = headerBytes;
    for (uint32_t n = script[3]; n > 0; --n) {
        const uint8_t* instruction = script.data() + position;
        const uint8_t layer = instruction[1];
        if (layer >= textureLayerCount) {
            return;
        }
        dosPrintString(progressDot);
        const OperationEntry& entry = operationTable[instruction[0]];
        const uint32_t length = instructionLength(instruction[0]);
        if (entry.operation != nullptr && parametersInFormat(entry, instruction)) {
            entry.operation(TextureInstruction(instruction, length), g.layers[layer]);
        }
        position += length;
    }
    copyLayer(destination, g.layers[0]);
    if (g.textureFilesEnabled) {
        exportTexture(g.layers[0]);
    }
}

PixelRGB* generateTexture(std::span<const uint8_t> script)
{
    PixelRGB* texture = allocArrayOrDie<PixelRGB>(texturePixels);
    clearLayer(texture);
    runTextureScript(script, texture);
    return texture;
}

void generateFontTexture()
{
    textures.fontTexture = generateTexture(textureScript(13));
}

void generateIntroTextures()
{
    for (uint32_t i = 0; i < textures.introTextures.size(); ++i) {
        textures.introTextures[i] = generateTexture(textureScript(i + 1));
    }
}
