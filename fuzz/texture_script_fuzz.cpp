// Any bytes as a texture script, with its length: the interpreter must reject or run it, never read
// past its end or outside the layers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "base/base.h"
#include "display/display.h"
#include "fpu/fpu.h"
#include "texgen/texgen.h"

namespace {
std::vector<PixelRGB> destination(65536);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {  // the progress marks
        std::abort();
    }
    fpuInit();
    arenaInit(arenaArea(), arenaAreaSize);
    buildColourTables();
    initTextureGenerator();
    textureGenerator.textureFilesEnabled = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so that AddressSanitizer sees any read past the script's end.
    const std::vector<uint8_t> script(data, data + size);
    runTextureScript(std::span<const uint8_t>(script.data(), script.size()), destination.data());
    return 0;
}
