// Any bytes as a texture script, read but not run: the steps of a run lie one after the other inside
// the script, from byte 4, each 9 bytes long (9 + 8192 for opPicture) with its layer byte below 4, and a
// script is refused exactly when it lacks "ATG" or room for its N instructions.  Reads scripts of every
// length at the speed of the bytes; fuzz_texture_script runs them.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "texgen/texgen.h"

namespace {

// Room for all N instructions, each as long as its opcode makes it.
bool instructionsFit(std::span<const uint8_t> script)
{
    size_t position = 4;
    for (uint32_t n = script[3]; n > 0; --n) {
        if (position + 9 > script.size()) {
            return false;
        }
        position += script[position] == opcodePicture ? 9 + pictureBytes : 9;
    }
    return position <= script.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so that AddressSanitizer sees any read past the script's end.
    const std::vector<uint8_t> bytes(data, data + size);
    const std::span<const uint8_t> script(bytes);
    const DecodedScript decoded = decodeTextureScript(script);
    const bool refused = size < 4 || bytes[0] != 'A' || bytes[1] != 'T' || bytes[2] != 'G' || !instructionsFit(script);
    if (refused) {
        if (decoded.stepCount != 0 || decoded.reachesEnd) {
            std::abort();  // a refused script runs nothing
        }
        return 0;
    }
    const uint32_t n = bytes[3];
    size_t position = 4;
    for (uint32_t k = 0; k < decoded.stepCount; ++k) {
        const DecodedInstruction& step = decoded.steps[k];
        const uint8_t opcode = bytes[position];
        if (step.instruction.data() != bytes.data() + position ||
            step.instruction.size() != (opcode == opcodePicture ? 9 + pictureBytes : 9) ||
            step.layer != bytes[position + 1] || step.layer > 3 ||
            (step.operation != nullptr && step.operation != textureOperation(opcode))) {
            std::abort();  // the step is the instruction at its place, as its bytes say
        }
        position += step.instruction.size();
    }
    // The run stops only at the end or at an instruction whose layer byte is above 3.
    const bool stoppedAtLayer = decoded.stepCount < n && bytes[position + 1] > 3;
    if (decoded.stepCount > n || decoded.reachesEnd != (decoded.stepCount == n) ||
        (!decoded.reachesEnd && !stoppedAtLayer)) {
        std::abort();
    }
    return 0;
}
