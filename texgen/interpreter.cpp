// interpreter.cpp — the working buffers, runTextureScript and the start-up entry points.
#include <cstring>

#include "base/base.h"
#include "data/data.h"
#include "platform/platform.h"
#include "texgen/layer.h"

// Keeps the generator's single shared state and drives a script from raw bytes to a finished
// texture. The generate functions allocate a texture and pass it to runTextureScript, which
// allocates the working buffers on first use, blacks them out, decodes the script and runs its
// steps on the shared layers. As every run reuses those buffers, runs must follow one another and
// never overlap.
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

constexpr char progressDot[] = "\xF9$";  // code page 437's small centred dot

// Takes the pointer by reference so that the null reaches the owner: a second release then does
// nothing, and a later script run allocates afresh.
void freeIfAllocated(PixelRGB*& buffer)
{
    if (buffer != nullptr) {
        arenaFree(buffer);
        buffer = nullptr;
    }
}

}  // namespace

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
    // stagingBuffer stands for the whole set, since it is allocated and freed together with
    // swapBuffer and the layers. This must precede the import test, because initialisation is what
    // sets textureFilesEnabled.
    if (g.stagingBuffer == nullptr) {
        initTextureGenerator();
    }
    if (g.textureFilesEnabled && importTexture(destination)) {
        return;
    }
    // The six buffers in one pass of bands rather than six.
    const std::array<PixelRGB*, 2 + textureLayerCount> cleared = {g.stagingBuffer, g.swapBuffer, g.layers[0],
                                                                  g.layers[1],      g.layers[2], g.layers[3]};
    // With workers running, a band is 8 rows, so first and end might be 2048 and 4096, and each
    // buffer gets 8192 bytes cleared.
    forEachPixelBand([&](uint32_t first, uint32_t end) {
        for (PixelRGB* buffer : cleared) {
            std::memset(buffer + first, 0, (end - first) * sizeof(PixelRGB));
        }
    });
    // The decoded steps point into script's bytes, so these must stay valid until the loop ends.
    const DecodedScript decoded = decodeTextureScript(script);
    for (const DecodedInstruction& step : std::span(decoded.steps).first(decoded.stepCount)) {
        dosPrintString(progressDot);
        if (step.operation != nullptr) {
            step.operation(step.instruction, g.layers[step.layer]);
        }
    }
    // Tested after the loop: if the third instruction has layer byte 4, the first two still run
    // and print their dots, but destination stays untouched.
    if (!decoded.reachesEnd) {
        return;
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
    // With texture files on, a running number picks the file, so changing the order would pair
    // textures with different files.
    for (uint32_t i = 0; i < textures.introTextures.size(); ++i) {
        textures.introTextures[i] = generateTexture(textureScript(i + 1));
    }
}
