// previews.cpp — views for checking the pictures by eye: the sheets enlarged, the titles laid out as the
// intro lays them out, and everything as the 16-shade screen shows it after the scripts' blur.
#include <png.h>

#include <string>
#include <vector>

#include "pictures.h"

namespace {

// An 8-bit grey image.
struct Grey {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // The pixels start at zero, which is black, so anything titleLine or zoomed leaves unwritten
    // shows as black.
    Grey(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w * h), 0) {}
    // Rows are stored top to bottom without padding and nothing is bounds-checked, so callers clip
    // first.
    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// The picture as a texture: 255 where white, 0 where black.
Grey asTexture(const Bitmap& picture)
{
    Grey texture(pictureSize, pictureSize);
    for (int y = 0; y < pictureSize; ++y) {
        for (int x = 0; x < pictureSize; ++x) {
            texture.at(x, y) = picture.at(x, y) != 0 ? 0 : 255;
        }
    }
    return texture;
}

// The assignment replaces the whole vector while width and height stay, so grey must hold exactly
// pictureSize * pictureSize bytes, row by row.
Grey fromGrey(const std::vector<uint8_t>& grey)
{
    Grey image(pictureSize, pictureSize);
    image.pixels = grey;
    return image;
}

// The scripts' blur: (4 centre + 4 neighbours) / 8 per pass, wrapping at the texture's edges.
Grey blurred(Grey texture, int passes)
{
    for (int pass = 0; pass < passes; ++pass) {
        // Each pass writes to a fresh image, so every sum reads only values from the pass before.
        Grey next(pictureSize, pictureSize);
        for (int y = 0; y < pictureSize; ++y) {
            for (int x = 0; x < pictureSize; ++x) {
                // Adding 255 and masking steps back by one without going negative: x = 0 gives
                // 255. The mask wraps correctly only for a texture 256 texels wide and high.
                const int sum = texture.at(x, (y + 1) & 255) + texture.at((x + 255) & 255, y) +
                                texture.at(x, (y + 255) & 255) + texture.at((x + 1) & 255, y) + 4 * texture.at(x, y);
                // The weights add up to 8, so the sum is at most 2040 and the result fits a byte.
                // A lone black texel on white becomes 1020 / 8 = 127, and its four neighbours 1785
                // / 8 = 223.
                next.at(x, y) = static_cast<uint8_t>(sum / 8);
            }
        }
        texture = next;
    }
    return texture;
}

// A grey texel as the screen shows it: one of 16 shades of (r + g + b) / 48, spread over 0..255.
uint8_t screenShade(uint8_t grey)
{
    // The order matters: the integer division by 48 makes the 16 steps before 17 spreads them. 127
    // gives 381 / 48 = 7, shown as 119; 255 gives 15, shown as 255.
    return static_cast<uint8_t>(3 * grey / 48 * 17);
}

Grey enlarged(const Grey& image, int factor)
{
    Grey big(image.width * factor, image.height * factor);
    for (int y = 0; y < big.height; ++y) {
        for (int x = 0; x < big.width; ++x) {
            // Integer division repeats each texel as a factor x factor square without blending, so
            // single texels stay countable.
            big.at(x, y) = image.at(x / factor, y / factor);
        }
    }
    return big;
}

// Keeps the top left corner; width and height must not exceed the image's.
Grey cropped(const Grey& image, int width, int height)
{
    Grey part(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            part.at(x, y) = image.at(x, y);
        }
    }
    return part;
}

Grey onScreen(const Grey& image)
{
    // One texel becomes one screen pixel, so rows from 100 down are not shown.
    Grey screen = cropped(image, 160, 100);
    for (uint8_t& v : screen.pixels) {
        v = screenShade(v);
    }
    return screen;
}

// A title as the intro renders it: character k at x = 31 k, cell columns 1..31, the cell chosen from
// the character as the title renderer chooses it.
Grey titleLine(const Grey& font, const std::string& text, int width)
{
    Grey line(width, 32);
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        // Letters take cells 0..25, '1' to '9' cells 26..34, '0' cell 35 and the space cell 37.
        // The last branch takes whatever is left as a digit, so text may hold only a-z, 0-9 and
        // spaces. '6' gives cell 31, at column 7 of row 3 in the font.
        const int cell = c == ' ' ? 37 : (c >= 'a' && c <= 'z') ? c - 'a' : (c == '0' ? 35 : c - '1' + 26);
        for (int r = 0; r < 32; ++r) {
            // Skipping column 0 makes neighbours meet exactly: character k ends at 31 k + 31 and
            // the next starts at 31 k + 32.
            for (int col = 1; col < 32; ++col) {
                const int x = 31 * static_cast<int>(k) + col;
                if (x < width) {
                    line.at(x, r) = font.at(32 * (cell % 8) + col, 32 * (cell / 8) + r);
                }
            }
        }
    }
    return line;
}

// The title zoom at value d: the bitmap stretched to 2d x 2(d / 8) about (79, 49) on a black screen.
Grey zoomed(const Grey& bitmap, int d)
{
    Grey screen(160, 100);
    // d = 240 gives a 480 x 60 rectangle at (-161, 19), wider than the screen. Below d = 8 the
    // height is 0 and the screen stays black.
    const int w = 2 * d, h = 2 * (d / 8), x0 = 79 - d, y0 = 49 - d / 8;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const int x = x0 + c, y = y0 + r;
            if (x >= 0 && x < 160 && y >= 0 && y < 100) {
                // Multiplying before dividing keeps the fraction: at d = 240 and width 256, screen
                // column 0 has c = 161 and reads bitmap column 85.
                screen.at(x, y) = screenShade(bitmap.at(c * bitmap.width / w, r * bitmap.height / h));
            }
        }
    }
    return screen;
}

bool writePng(const std::string& path, const Grey& image)
{
    // libpng's simplified API needs the structure zeroed, its opaque pointer included, before the
    // version is set.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_GRAY;
    // The zero stride means rows packed without padding, as Grey stores them. libpng returns
    // nonzero on success.
    return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

}  // namespace

bool writePreviews(const std::string& directory, const Bitmap& font, const Bitmap& large, const Bitmap& small)
{
    // The whole sheet is blurred before cells are cut from it, so ink near a cell's edge spreads
    // into the next cell, as it would in the texture.
    const Grey fontTexture = blurred(asTexture(font), 2);
    const std::vector<std::string> titles = {"kradulf6", "melufa", "prodix", "gorvanto", "textmode rulez"};
    Grey sheet(448, 32 * static_cast<int>(titles.size()));
    for (size_t t = 0; t < titles.size(); ++t) {
        const Grey line = titleLine(fontTexture, titles[t], 448);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 448; ++x) {
                sheet.at(x, 32 * static_cast<int>(t) + y) = screenShade(line.at(x, y));
            }
        }
    }
    // Two rows of up to 19 characters, 31 columns each.
    Grey alphabet(31 * 19, 64);
    const Grey letters = titleLine(fontTexture, "abcdefghijklmnopqrs", 31 * 19);
    const Grey rest = titleLine(fontTexture, "tuvwxyz 1234567890", 31 * 19);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < alphabet.width; ++x) {
            alphabet.at(x, y) = screenShade(letters.at(x, y));
            alphabet.at(x, y + 32) = screenShade(rest.at(x, y));
        }
    }
    // These stay unshaded because zoomed shades as it samples. Their widths set the scale, since
    // the whole bitmap is stretched, blank right end included.
    const Grey kradulf = titleLine(fontTexture, "kradulf6", 256);
    const Grey rulez = titleLine(fontTexture, "textmode rulez", 448);
    // The chain stops at the first failed write and returns false; files already written remain.
    return writePng(directory + "/font-4x.png", enlarged(asTexture(font), 4)) &&
           writePng(directory + "/titles-3x.png", enlarged(sheet, 3)) &&
           writePng(directory + "/alphabet-3x.png", enlarged(alphabet, 3)) &&
           writePng(directory + "/zoom-kradulf6-240.png", enlarged(zoomed(kradulf, 240), 4)) &&
           writePng(directory + "/zoom-kradulf6-100.png", enlarged(zoomed(kradulf, 100), 4)) &&
           writePng(directory + "/zoom-rulez-126.png", enlarged(zoomed(rulez, 126), 4)) &&
           writePng(directory + "/portrait-large-4x.png", enlarged(cropped(asTexture(large), 128, 168), 4)) &&
           writePng(directory + "/portrait-small-4x.png", enlarged(cropped(asTexture(small), 72, 108), 4)) &&
           writePng(directory + "/portrait-large-shading.png", enlarged(cropped(fromGrey(largePortraitShading()), 128, 168), 4)) &&
           writePng(directory + "/portrait-small-shading.png", enlarged(cropped(fromGrey(smallPortraitShading()), 72, 108), 4)) &&
           writePng(directory + "/portrait-large-screen.png", enlarged(onScreen(blurred(asTexture(large), 3)), 4)) &&
           writePng(directory + "/portrait-small-screen.png", enlarged(onScreen(blurred(asTexture(small), 3)), 4));
}
