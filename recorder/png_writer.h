// png_writer.h — PNG files of the pictures the recorder writes (and the tests keep): palette images
// where a picture has few colours (every frame of the presentation has at most 16), with one deflate
// state kept from picture to picture.  Lossless: a reader gets back exactly the pixels given.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct z_stream_s;  // zlib's, which the writer's users need not see

struct PngWriter {
    z_stream_s* deflater;  // made at the first picture, nullptr before and after pngWriterFree
    std::array<uint32_t, 256> palette;  // colours in order of first appearance
    uint32_t colours;
    static constexpr uint32_t slotBits = 10;
    static constexpr uint32_t slotCount = 1u << slotBits;
    std::array<uint16_t, slotCount> slots;  // colour lookup: palette index + 1, 0 for an empty slot
    std::vector<uint8_t> indices;  // one palette index per pixel
    std::vector<uint8_t> rows;     // the image data as PNG filters it: a filter byte, then the row
    std::vector<uint8_t> packed;   // the rows deflated
    std::vector<uint8_t> file;     // the encoded PNG
};

// Frees the deflate state; the writer can be used again afterwards.
void pngWriterFree(PngWriter& writer);

// Encodes width x height 0x??RRGGBB pixels (the top byte is ignored) into writer.file: a 4-bit palette
// image for up to 16 colours, 8-bit palette for up to 256, 8-bit RGB above that; rows unfiltered.
// False only when zlib fails.
bool pngEncode(PngWriter& writer, int32_t width, int32_t height, const uint32_t* pixels);

// The same for a picture given as palette indices, one byte a pixel (each below `colours`), with its
// palette of `colours` (1..256) entries.
bool pngEncodeIndexed(PngWriter& writer, int32_t width, int32_t height, const uint8_t* indices, const uint32_t* palette,
                      uint32_t colours);

// Creates or replaces the file at `path` with `bytes`.  False (errno set) on any failure; a file that
// could not be written whole is removed.
bool writeFile(const std::vector<uint8_t>& bytes, const std::string& path);
