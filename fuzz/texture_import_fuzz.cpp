// Any bytes, of any length, as the texture file the developer switch imports.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/base.h"
#include "texgen/texgen.h"

namespace {
std::vector<PixelRGB> destination(65536);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The file lives in a directory of its own; the console's progress marks go nowhere.
    char directory[] = "/tmp/kradulf6-fuzz-XXXXXX";
    if (mkdtemp(directory) == nullptr || chdir(directory) != 0 || freopen("/dev/null", "w", stdout) == nullptr) {
        abort();
    }
    arenaInit(arenaArea(), arenaAreaSize);
    initTextureGenerator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen("texmap00.tga", "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        abort();
    }
    textureGenerator.textureFileName = {"texmap00.tga"};
    if (!importTexture(destination.data())) {
        abort();  // a regular file is always taken
    }
    return 0;
}
