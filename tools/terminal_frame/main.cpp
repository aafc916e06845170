// terminal_frame FRAME.png [palette|truecolor|256] — the bytes the terminal backend sends to paint one
// recorded frame (a 160 x 100 PNG from --record) on a 160 x 50 terminal, from a blank screen, on
// standard output.  Played into a real terminal they show that frame exactly as a live run does, so a
// picture of the terminal can be taken at any chosen moment of the show.
//
// A frame on the VGA has at most 16 colours; they get colour numbers in the order they first appear.
// Which number a colour has changes no byte the terminal shows differently: every mode paints a
// number with its colour.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/terminal_encoder.h"

int main(int argc, char** argv)
{
    const char* mode = argc == 3 ? argv[2] : "palette";
    if (argc < 2 || argc > 3 ||
        (std::strcmp(mode, "palette") != 0 && std::strcmp(mode, "truecolor") != 0 && std::strcmp(mode, "256") != 0)) {
        std::fputs("usage: terminal_frame FRAME.png [palette|truecolor|256]\n", stderr);
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
        std::fprintf(stderr, "terminal_frame: %s: %s\n", argv[1], image.message);
        return 1;
    }
    if (image.width != screenFrameWidth || image.height != screenFrameHeight) {
        std::fprintf(stderr, "terminal_frame: %s is %u x %u, not a recorded frame\n", argv[1], image.width,
                     image.height);
        png_image_free(&image);
        return 1;
    }
    // BGRA in memory is 0xAARRGGBB in a little-endian word: the picture's 0x00RRGGBB once alpha is cleared.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(screenFrameWidth * screenFrameHeight);
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "terminal_frame: %s: %s\n", argv[1], image.message);
        return 1;
    }
    ScreenFrame frame{};
    int used = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t colour = pixels[i] & 0xFFFFFF;
        int n = 0;
        while (n < used && frame.colours[static_cast<size_t>(n)] != colour) {
            ++n;
        }
        if (n == used) {
            if (used == 16) {
                std::fprintf(stderr, "terminal_frame: %s has more than 16 colours, not a recorded frame\n", argv[1]);
                return 1;
            }
            frame.colours[static_cast<size_t>(used++)] = colour;
        }
        frame.colourNumbers[i] = static_cast<uint8_t>(n);
    }
    TerminalEncoder encoder{};
    const ColourMode colourMode = std::strcmp(mode, "truecolor") == 0 ? ColourMode::trueColour
                                  : std::strcmp(mode, "256") == 0     ? ColourMode::indexed256
                                                                      : ColourMode::palette;
    terminalEncoderReset(encoder, terminalLayoutFor(160, 50), colourMode);
    const std::string& bytes = terminalEncodeFrame(encoder, frame);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
