// picture_file.h — PNG files for the tests: pictures to look at, and the recorder's frames to check.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "recorder/png_writer.h"

// Writes width x height 0x??RRGGBB pixels as a PNG, as the program writes its frames (a palette image
// where the colours allow); the top byte is dropped.
inline bool writePicturePng(const std::string& path, int32_t width, int32_t height, const uint32_t* pixels)
{
    PngWriter writer{};
    const bool ok = pngEncode(writer, width, height, pixels) && writeFile(writer.file, path);
    pngWriterFree(writer);
    return ok;
}

// Reads a PNG as 0x00RRGGBB pixels; false if it cannot be read.
inline bool readPicturePng(const std::string& path, int32_t& width, int32_t& height, std::vector<uint32_t>& pixels)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int32_t>(image.width);
    height = static_cast<int32_t>(image.height);
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint32_t>(rgb[i * 3]) << 16 | static_cast<uint32_t>(rgb[i * 3 + 1]) << 8 |
                    rgb[i * 3 + 2];
    }
    return true;
}

// Where the tests write pictures to look at: $KRADULF6_PICTURE_DIR, or nowhere when it is not set.
inline const char* pictureDirectory()
{
    return std::getenv("KRADULF6_PICTURE_DIR");
}
