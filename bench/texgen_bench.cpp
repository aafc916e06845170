// texgen_bench.cpp — the texture generator's speed: each operation on a 256 x 256 layer, and all
// thirteen scripts of the presentation (the start-up's texture work), fast and plain.
//   build/bench/kradulf6_bench --benchmark_filter=Texgen
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "data/data.h"
#include "display/display.h"
#include "host/host.h"
#include "startup/startup.h"
#include "tests/texgen_reference.h"
#include "texgen/texgen.h"

namespace {

// Every benchmark calls this, and the library may enter a benchmark function several times while
// it settles the iteration count; the static flag lets the set-up run only once in the process.
void prepareGenerator()
{
    static bool prepared = false;
    if (!prepared) {
        arenaInit(arenaArea(), arenaAreaSize);
        buildColourTables();
        initTextureGenerator();
        textureGenerator.textureFilesEnabled = false;
        prepared = true;
    }
}

struct OperationCase {
    const char* name;
    // Byte 0 is the number that selects the operation. Bytes a case leaves out are zero, so {4, 0}
    // is 4 followed by eight zeros.
    std::array<uint8_t, 9> instruction;  // on layer 0; layers 1 and 2 hold other pictures
};

constexpr std::array<OperationCase, 20> operationCases = {{
    {"opPlasma", {1, 0, 180, 10, 0, 0, 0, 0, 0}},
    {"opSinePattern", {2, 0, 64, 32, 50, 99, 0, 0, 1}},
    {"opRadialGradient", {4, 0}},
    {"opPicture", {40, 0, 0, 0, 0, 255, 255, 255, 0}},
    {"opWaveWarp", {10, 0, 64, 128, 16, 64, 50, 90, 0}},
    {"opShift", {11, 0, 128, 128}},
    {"opSwirl", {12, 0, 160}},
    {"opEmboss", {14, 0, 16}},
    {"opBlur (1 pass)", {15, 0, 0}},
    {"opRemap", {16, 0, 2, 0, 2, 1}},
    {"opSwapChannels", {20, 0, 0, 1, 2}},
    {"opChannelToGrey", {21, 0, 1}},
    {"opCopyChannel", {23, 0, 0, 1, 2}},
    {"opCrossFade", {24, 0, 1, 100}},
    {"opContrast", {30, 0, 60}},
    {"opInvert", {31, 0}},
    {"opLightByLayer", {32, 0, 1, 0}},
    {"opLightLevel", {33, 0, 100}},
    {"opCosineCurve", {34, 0, 0, 2}},
    {"opChannelRange", {35, 0, 0, 127, 255}},
}};

// Refills the three layers with repeatable noise before each run, so that what an earlier
// operation left there does not matter. The seeds are 1, 7920 and 15839, which makes the layers
// differ. The arithmetic wraps at 32 bits, and the shift drops the low eight bits, the least
// random ones of such a generator, leaving a 24-bit colour.
void fillLayers()
{
    for (uint32_t n = 0; n < 3; ++n) {
        uint32_t state = n * 7919 + 1;
        for (uint32_t i = 0; i < texturePixels; ++i) {
            state = state * 1664525u + 1013904223u;
            textureGenerator.layers[n][i] = state >> 8;
        }
    }
}

// Times one operation, from the reference set if plain. Layer 0 is not refilled between
// iterations, so whatever the operation writes there is the next iteration's input.
template <bool plain>
void operation(benchmark::State& state, const OperationCase* c)
{
    prepareGenerator();
    fillLayers();
    std::vector<uint8_t> instruction(c->instruction.begin(), c->instruction.end());
    // This operation gets 8192 more bytes after its nine, 8201 in all; resize leaves the first
    // nine as they are. 8192 bytes hold 65536 bits, as many as a 256 x 256 layer has pixels.
    if (instruction[0] == 40) {
        instruction.resize(9 + 8192, 0x5A);
    }
    const TextureOperation op = plain ? reference::operation(instruction[0]) : textureOperation(instruction[0]);
    for (auto _ : state) {
        op(instruction, textureGenerator.layers[0]);
        // Makes the compiler treat the layer's memory as read here, so it cannot drop the stores
        // as unused.
        benchmark::ClobberMemory();
    }
}

// One iteration is all thirteen scripts in order, each given the same output texture, so the
// reported time is for the whole set.
template <bool plain>
void allScripts(benchmark::State& state)
{
    prepareGenerator();
    std::vector<PixelRGB> texture(texturePixels);
    const OutputRedirect quiet(STDOUT_FILENO, "/dev/null");  // the progress dots would mix with the report
    for (auto _ : state) {
        for (uint32_t n = 1; n <= 13; ++n) {
            if constexpr (plain) {
                reference::runScript(textureScript(n), texture.data());
            } else {
                runTextureScript(textureScript(n), texture.data());
            }
        }
        benchmark::ClobberMemory();
    }
}

// Initializing this constant registers the benchmarks before main runs. The pointers to the cases
// stay valid because the table has static storage.
const bool registered = [] {
    for (const OperationCase& c : operationCases) {
        benchmark::RegisterBenchmark((std::string("Texgen/op/") + c.name).c_str(), operation<false>, &c)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        // Where both lookups give the same function there is no separate fast version, and a plain
        // entry would only time it twice.
        if (reference::operation(c.instruction[0]) != textureOperation(c.instruction[0])) {
            benchmark::RegisterBenchmark((std::string("Texgen/plain/") + c.name).c_str(), operation<true>, &c)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark("Texgen/allThirteenScripts", allScripts<false>)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Texgen/plain/allThirteenScripts", allScripts<true>)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

}  // namespace
