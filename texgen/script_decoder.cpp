// script_decoder.cpp — reading a TextureScript: which operation each instruction selects, which
// instructions a run reaches, and whether the script is refused.  Nothing here touches the layers, so
// the reading can be checked (and fuzzed) at the speed of the bytes, apart from the passes it leads to.
#include <initializer_list>

#include "texgen/texgen.h"

namespace {

constexpr uint32_t headerBytes = 4;
constexpr uint32_t instructionBytes = 9;

// Which parameter bytes of an instruction name a channel (0..2) and which a layer (0..3), as bit masks
// over the byte numbers.  Values beyond those are outside the format; such an instruction is skipped.
struct OperationEntry {
    TextureOperation operation;
    uint16_t channelBytes;
    uint16_t layerBytes;
};

constexpr uint16_t bytes(std::initializer_list<int> numbers)
{
    uint16_t mask = 0;
    for (int n : numbers) {
        mask = static_cast<uint16_t>(mask | 1u << n);
    }
    return mask;
}

constexpr std::array<OperationEntry, 256> operationTable = [] {
    std::array<OperationEntry, 256> table{};
    table[1] = {opPlasma, bytes({8}), 0};
    table[2] = {opSinePattern, bytes({8}), 0};
    table[4] = {opRadialGradient, 0, 0};
    table[10] = {opWaveWarp, 0, 0};
    table[11] = {opShift, 0, 0};
    table[12] = {opSwirl, 0, 0};
    table[14] = {opEmboss, 0, 0};
    table[15] = {opBlur, 0, 0};
    table[16] = {opRemap, bytes({3, 5}), bytes({2, 4})};
    table[20] = {opSwapChannels, bytes({2, 4}), bytes({3})};
    table[21] = {opChannelToGrey, bytes({2}), 0};
    table[23] = {opCopyChannel, bytes({2, 4}), bytes({3})};
    table[24] = {opCrossFade, 0, bytes({2})};
    table[30] = {opContrast, 0, 0};
    table[31] = {opInvert, 0, 0};
    table[32] = {opLightByLayer, bytes({3}), bytes({2})};
    table[33] = {opLightLevel, 0, 0};
    table[34] = {opCosineCurve, bytes({2}), 0};
    table[35] = {opChannelRange, bytes({2}), 0};
    table[opcodePicture] = {opPicture, 0, 0};
    return table;
}();

bool parametersInFormat(const OperationEntry& entry, const uint8_t* instruction)
{
    for (int n = 2; n < 9; ++n) {
        if ((entry.channelBytes >> n & 1) != 0 && instruction[n] > 2) {
            return false;
        }
        if ((entry.layerBytes >> n & 1) != 0 && instruction[n] > 3) {
            return false;
        }
    }
    return true;
}

uint32_t instructionLength(uint8_t opcode)
{
    return instructionBytes + (opcode == opcodePicture ? pictureBytes : 0);
}

// "ATG", and room for all N instructions with their picture bytes.  Scripts are data, so a short one
// is refused like one without the magic instead of being read past its end.
bool scriptWellFormed(std::span<const uint8_t> script)
{
    if (script.size() < headerBytes || script[0] != 'A' || script[1] != 'T' || script[2] != 'G') {
        return false;
    }
    size_t position = headerBytes;
    for (uint32_t n = script[3]; n > 0; --n) {
        if (script.size() - position < instructionBytes) {
            return false;
        }
        position += instructionLength(script[position]);
        if (position > script.size()) {
            return false;
        }
    }
    return true;
}

}  // namespace

TextureOperation textureOperation(uint8_t opcode)
{
    return operationTable[opcode].operation;
}

DecodedScript decodeTextureScript(std::span<const uint8_t> script)
{
    DecodedScript decoded{};
    if (!scriptWellFormed(script)) {
        return decoded;
    }
    size_t position = headerBytes;
    for (uint32_t n = script[3]; n > 0; --n) {
        const uint8_t* instruction = script.data() + position;
        const uint8_t layer = instruction[1];
        if (layer >= textureLayerCount) {
            return decoded;
        }
        const OperationEntry& entry = operationTable[instruction[0]];
        const uint32_t length = instructionLength(instruction[0]);
        decoded.steps[decoded.stepCount++] = {
            .operation = parametersInFormat(entry, instruction) ? entry.operation : nullptr,
            .instruction = TextureInstruction(instruction, length),
            .layer = layer,
        };
        position += length;
    }
    decoded.reachesEnd = true;
    return decoded;
}
