// terminal_frame FRAME.png [truecolor|256] — the bytes the terminal backend sends to paint one recorded
// frame (a 160 x 100 PNG from --record) on a 160 x 50 terminal, from a blank screen, on standard
// output.  Played into a real terminal they show that frame exactly as a live run does, so a picture
// of the terminal can be taken at any chosen moment of the show.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal_encoder.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 ||
        (argc == 3 && std::strcmp(argv[2], "truecolor") != 0 && std::strcmp(argv[2], "256") != 0)) {
        std::fputs("usage: terminal_frame FRAME.png [truecolor|256]\n", stderr);
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
        std::fprintf(stderr, "terminal_frame: %s: %s\n", argv[1], image.message);
        return 1;
    }
    if (image.width != pictureWidth || image.height != pictureHeight) {
        std::fprintf(stderr, "terminal_frame: %s is %u x %u, not a recorded frame\n", argv[1], image.width,
                     image.height);
        png_image_free(&image);
        return 1;
    }
    // BGRA in memory is 0xAARRGGBB in a little-endian word: the picture's 0x00RRGGBB once alpha is cleared.
    image.format = PNG_FORMAT_BGRA;
    Picture picture{};
    if (png_image_finish_read(&image, nullptr, picture.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "terminal_frame: %s: %s\n", argv[1], image.message);
        return 1;
    }
    for (uint32_t& p : picture) {
        p &= 0xFFFFFF;
    }
    TerminalEncoder encoder{};
    const bool trueColour = argc == 2 || std::strcmp(argv[2], "truecolor") == 0;
    terminalEncoderReset(encoder, terminalLayoutFor(160, 50),
                         trueColour ? ColourMode::trueColour : ColourMode::palette256);
    const std::string& bytes = terminalEncodeFrame(encoder, picture);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
