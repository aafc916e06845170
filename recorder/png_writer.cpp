// png_writer.cpp — palette PNGs through zlib.  A frame of the presentation is 160 x 100 pixels of at
// most 16 colours: packed as 4-bit indices it is 8000 bytes, which deflate takes in well under the
// time libpng spends choosing a filter for every row and setting up a fresh deflate state per file.
// Rows are left unfiltered: on flat shades the filters gain next to nothing.
#include "recorder/png_writer.h"

#include <zlib.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "host/host.h"

namespace {

// Speed before size: level 1 still packs a frame to a few kilobytes.
constexpr int deflateLevel = 1;
constexpr int deflateStrategy = Z_RLE;

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// A chunk: length, type, data, and the CRC of type and data.
void chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size)
{
    put32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put32(out, static_cast<uint32_t>(crc32(0, &out[start], static_cast<uInt>(out.size() - start))));
}

// Palette indices of every pixel; false when the picture has more than 256 colours.  A colour's slot
// in the lookup table is a multiplicative hash of it, probed linearly; the table has four times the
// palette's room, so a probe rarely goes past its first slot.
bool indexColours(PngWriter& w, size_t count, const uint32_t* pixels)
{
    w.colours = 0;
    w.slots.fill(0);
    w.indices.resize(count);
    uint32_t last = ~0u;  // runs of one colour are the common case: the last answer first
    uint8_t lastIndex = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = pixels[i] & 0xFFFFFF;
        if (c == last) {
            w.indices[i] = lastIndex;
            continue;
        }
        last = c;
        uint32_t slot = (c * 2654435761u) >> (32 - PngWriter::slotBits);
        for (;;) {
            const uint32_t entry = w.slots[slot];
            if (entry == 0) {  // a colour not seen before
                if (w.colours == 256) {
                    return false;
                }
                w.palette[w.colours] = c;
                w.slots[slot] = static_cast<uint16_t>(++w.colours);
                lastIndex = static_cast<uint8_t>(w.colours - 1);
                break;
            }
            if (w.palette[entry - 1] == c) {
                lastIndex = static_cast<uint8_t>(entry - 1);
                break;
            }
            slot = (slot + 1) & (PngWriter::slotCount - 1);
        }
        w.indices[i] = lastIndex;
    }
    return true;
}

bool deflateRows(PngWriter& w)
{
    if (w.deflater == nullptr) {
        auto* made = new (std::nothrow) z_stream{};
        if (made == nullptr) {
            return false;
        }
        if (deflateInit2(made, deflateLevel, Z_DEFLATED, 15, 8, deflateStrategy) != Z_OK) {
            delete made;
            return false;
        }
        w.deflater = made;
    } else if (deflateReset(w.deflater) != Z_OK) {
        return false;
    }
    z_stream& z = *w.deflater;
    w.packed.resize(deflateBound(&z, static_cast<uLong>(w.rows.size())));
    z.next_in = w.rows.data();
    z.avail_in = static_cast<uInt>(w.rows.size());
    z.next_out = w.packed.data();
    z.avail_out = static_cast<uInt>(w.packed.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
        return false;
    }
    chunk(w.file, "IDAT", w.packed.data(), w.packed.size() - z.avail_out);
    return true;
}

}  // namespace

void pngWriterFree(PngWriter& writer)
{
    if (writer.deflater != nullptr) {
        deflateEnd(writer.deflater);
        delete writer.deflater;
        writer.deflater = nullptr;
    }
}

namespace {

// The file around w.rows: signature, header, palette (when there is one), data, end.
bool finishFile(PngWriter& w, int32_t width, int32_t height, int depth, const uint32_t* palette, uint32_t colours)
{
    static constexpr uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    w.file.assign(signature, signature + sizeof signature);
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.push_back(static_cast<uint8_t>(depth));
    header.push_back(palette != nullptr ? 3 : 2);  // colour type: palette, or RGB
    header.insert(header.end(), {0, 0, 0});  // deflate, adaptive filtering, no interlace
    chunk(w.file, "IHDR", header.data(), header.size());
    if (palette != nullptr) {
        std::vector<uint8_t> entries;
        for (uint32_t k = 0; k < colours; ++k) {
            entries.insert(entries.end(), {static_cast<uint8_t>(palette[k] >> 16), static_cast<uint8_t>(palette[k] >> 8),
                                           static_cast<uint8_t>(palette[k])});
        }
        chunk(w.file, "PLTE", entries.data(), entries.size());
    }
    if (!deflateRows(w)) {
        return false;
    }
    chunk(w.file, "IEND", nullptr, 0);
    return true;
}

}  // namespace

bool pngEncodeIndexed(PngWriter& w, int32_t width, int32_t height, const uint8_t* indices, const uint32_t* palette,
                      uint32_t colours)
{
    const auto columns = static_cast<size_t>(width);
    const int depth = colours <= 16 ? 4 : 8;
    const size_t rowBytes = depth == 4 ? (columns + 1) / 2 : columns;
    w.rows.resize((rowBytes + 1) * static_cast<size_t>(height));
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        uint8_t* row = &w.rows[y * (rowBytes + 1)];
        *row++ = 0;  // filter: none
        const uint8_t* in = &indices[y * columns];
        if (depth == 8) {
            std::memcpy(row, in, columns);
            continue;
        }
        for (size_t x = 0; x + 1 < columns; x += 2) {
            row[x / 2] = static_cast<uint8_t>(in[x] << 4 | in[x + 1]);
        }
        if (columns % 2 != 0) {
            row[columns / 2] = static_cast<uint8_t>(in[columns - 1] << 4);
        }
    }
    return finishFile(w, width, height, depth, palette, colours);
}

bool pngEncode(PngWriter& w, int32_t width, int32_t height, const uint32_t* pixels)
{
    const auto columns = static_cast<size_t>(width);
    const size_t count = columns * static_cast<size_t>(height);
    if (indexColours(w, count, pixels)) {
        return pngEncodeIndexed(w, width, height, w.indices.data(), w.palette.data(), w.colours);
    }
    const size_t rowBytes = columns * 3;
    w.rows.resize((rowBytes + 1) * static_cast<size_t>(height));
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        uint8_t* row = &w.rows[y * (rowBytes + 1)];
        *row++ = 0;  // filter: none
        for (size_t x = 0; x < columns; ++x) {
            const uint32_t p = pixels[y * columns + x];
            row[x * 3] = static_cast<uint8_t>(p >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(p);
        }
    }
    return finishFile(w, width, height, 8, nullptr, 0);
}

bool writeFile(const std::vector<uint8_t>& bytes, const std::string& path)
{
    const int fd = createFile(path.c_str(), CreateMode::replacing);
    if (fd < 0) {
        return false;
    }
    const bool written = writeFully(fd, bytes.data(), bytes.size());
    const int writeErrno = errno;
    if (close(fd) != 0 || !written) {
        const int reason = written ? errno : writeErrno;
        removeFile(path.c_str());
        errno = reason;
        return false;
    }
    return true;
}
