// texture_files.cpp — the developer switch: with "netscape.sux" in the current directory every
// texture is read from texmapNN.tga if that file exists, and generated and written there otherwise.
// The files are uncompressed 24-bit TGA, 256 x 256, bottom row first, so any image viewer shows them
// upright.  Each file is opened, used and closed within one call.
#include <array>
#include <cstring>

#include "platform/platform.h"
#include "texgen/layer.h"

namespace {

constexpr char markerFileName[] = "netscape.sux";
constexpr char importMark[] = "\xFE$";  // code page 437's small square

constexpr std::array<uint8_t, 18> tgaHeader = {
    0, 0, 2,              // no identification field, no colour map, uncompressed true colour
    0, 0, 0, 0, 0,        // colour map: first entry, length, entry size
    0, 0, 0, 0,           // x and y origin
    0x00, 0x01, 0x00, 0x01,  // width and height 256, little-endian
    24, 0,                // 24 bits a pixel; descriptor 0: no alpha, bottom row first
};

// The units digit, then the tens digit on a carry; nothing carries beyond the tens.
void advanceFileNumber()
{
    std::array<char, 13>& name = textureGenerator.textureFileName;
    if (++name[7] > '9') {
        name[7] = '0';
        if (++name[6] > '9') {
            name[6] = '0';
        }
    }
}

}  // namespace

void testTextureFileMarker()
{
    const int32_t handle = dosOpenFile(markerFileName);
    if (handle >= 0) {
        textureGenerator.textureFilesEnabled = true;
        dosCloseFile(handle);
    }
}

void exportTexture(const PixelRGB* layer)
{
    const int32_t handle = dosCreateFile(textureGenerator.textureFileName.data());
    if (handle >= 0) {
        dosWriteFile(handle, tgaHeader.data(), tgaHeader.size());
        uint8_t* out = textureGenerator.transferBuffer;
        for (int32_t y = 255; y >= 0; --y) {
            for (uint32_t x = 0; x < 256; ++x) {
                const PixelRGB p = layer[static_cast<uint32_t>(y) << 8 | x];
                *out++ = static_cast<uint8_t>(p);
                *out++ = static_cast<uint8_t>(p >> 8);
                *out++ = static_cast<uint8_t>(p >> 16);
            }
        }
        dosWriteFile(handle, textureGenerator.transferBuffer, transferBufferBytes);
        dosCloseFile(handle);
    }
    advanceFileNumber();
}

bool importTexture(PixelRGB* destination)
{
    const int32_t handle = dosOpenFile(textureGenerator.textureFileName.data());
    if (handle < 0) {
        return false;
    }
    dosPrintString(importMark);
    // The header is not checked: any file is taken as 256 x 256 x 24 bits, bottom row first.  What a
    // short file lacks reads as black rather than as the previous texture's bytes.
    uint8_t* in = textureGenerator.transferBuffer;
    std::memset(in, 0, transferBufferBytes);
    if (dosSeekFile(handle, tgaHeader.size())) {
        dosReadFile(handle, in, transferBufferBytes);
    }
    for (int32_t y = 255; y >= 0; --y) {
        for (uint32_t x = 0; x < 256; ++x) {
            destination[static_cast<uint32_t>(y) << 8 | x] =
                static_cast<PixelRGB>(in[0] | in[1] << 8 | in[2] << 16);
            in += 3;
        }
    }
    dosCloseFile(handle);
    advanceFileNumber();
    return true;
}
