// pbm.cpp — raw PBM output.
#include <fstream>
#include <vector>

#include "pictures.h"

bool writePbm(const std::string& path, const Bitmap& picture)
{
    std::vector<char> bytes(pictureSize * pictureSize / 8, 0);
    for (int y = 0; y < pictureSize; ++y) {
        for (int x = 0; x < pictureSize; ++x) {
            if (picture.at(x, y) != 0) {
                // Rows need no padding because 256 is a multiple of 8: pixel (10, 1) sets bit 0x20
                // of byte 33.
                bytes[static_cast<size_t>((y * pictureSize + x) / 8)] |= static_cast<char>(0x80 >> (x % 8));
            }
        }
    }
    std::ofstream file(path, std::ios::binary);
    file << "P4\n" << pictureSize << ' ' << pictureSize << '\n';
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also gives false here, as the stream keeps its error state through the writes.
    return static_cast<bool>(file);
}
