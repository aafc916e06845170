// Any bytes as a texture script, with its length: the interpreter must reject or run it, never read
// past its end or outside the layers.
//
// Scripts of at most 16 passes over a layer: every instruction the run reaches counts one, an opBlur one
// for each of its passes.  A pass over the 256 x 256 layer takes about half a millisecond under the
// sanitizers, and every operation and every way of feeding one operation's result to the next is
// within reach of 16, the picture included; so is every parameter but the opBlur's longer repetitions
// of the same pass.  Longer runs are skipped (and kept out of the corpus); fuzz_texture_script_decoding
// reads scripts of every length.
#include <sched.h>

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

constexpr uint32_t mostPasses = 16;
std::vector<PixelRGB> destination(texturePixels);

// The row bands on this thread alone.  With worker threads, which thread takes a band and how long a
// worker spins would change the coverage from run to run, and on a busy machine every pass would wait
// for a worker that had lost its CPU (with one worker, a third of the runs a second).  There are
// no workers on one CPU, so the pool is made while the process may run only on the CPU it is on, and
// then it may run anywhere again.
void bandsOnThisThread()
{
    cpu_set_t allowed;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || sched_setaffinity(0, sizeof one, &one) != 0) {
        std::abort();
    }
    startRowWorkers();
    if (sched_setaffinity(0, sizeof allowed, &allowed) != 0 || rowWorkerCount() != 0) {
        std::abort();
    }
}

uint32_t passesOf(const DecodedScript& script)
{
    uint32_t passes = 0;
    for (const DecodedInstruction& step : std::span(script.steps).first(script.stepCount)) {
        passes += step.operation == opBlur ? BlurParameters::of(step.instruction).passes : 1;
    }
    return passes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {  // the progress marks
        std::abort();
    }
    bandsOnThisThread();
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
    if (passesOf(decodeTextureScript(script)) > mostPasses) {
        return -1;
    }
    runTextureScript(std::span<const uint8_t>(script.data(), script.size()), destination.data());
    return 0;
}
