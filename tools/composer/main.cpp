// main.cpp — composer SCORE OUTPUT.xm: reads the score, synthesises its instruments and writes the
// module.  The soundtrack is made with
//   composer data/soundtrack.score data/soundtrack.xm
#include <cstdio>
#include <fstream>

#include "composer.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: composer SCORE OUTPUT.xm\n");
        return 2;
    }
    Song song;
    if (!readScore(argv[1], song) || !synthesiseInstruments(song)) {
        return 1;
    }
    const std::vector<uint8_t> module = writeXm(song);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
    if (!out) {
        std::fprintf(stderr, "composer: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
