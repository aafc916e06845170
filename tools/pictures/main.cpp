// main.cpp — draws the three 1-bit pictures of the texture scripts and writes them as PBM files.
//   pictures OUTDIR [--previews DIR]
// writes OUTDIR/font.pbm, OUTDIR/portrait-large.pbm and OUTDIR/portrait-small.pbm; with --previews also
// enlarged views and screen-like renderings of them as PNG files in DIR.  Running it again gives the same
// bytes.  `cmake --build build --target update-pictures` redraws the files in data/.
#include <cstdio>
#include <string>

#include "pictures.h"

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--previews")) {
        std::fprintf(stderr, "usage: pictures OUTDIR [--previews DIR]\n");
        return 2;
    }
    const std::string out = argv[1];
    const Bitmap font = drawFont();
    const Bitmap large = drawLargePortrait();
    const Bitmap small = drawSmallPortrait();
    if (!writePbm(out + "/font.pbm", font) || !writePbm(out + "/portrait-large.pbm", large) ||
        !writePbm(out + "/portrait-small.pbm", small)) {
        std::fprintf(stderr, "pictures: cannot write to %s\n", argv[1]);
        return 1;
    }
    if (argc == 4 && !writePreviews(argv[3], font, large, small)) {
        std::fprintf(stderr, "pictures: cannot write previews to %s\n", argv[3]);
        return 1;
    }
    return 0;
}
