// Any environment block (strings, each ended by a zero byte, the block by an empty string): the card
// search must find a port or none, reading nothing past the block.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> block(data, data + size);
    block.push_back('\0');  // whatever the bytes were, the block ends: a last string, then an empty one
    block.push_back('\0');
    const uint32_t port = musicKitFindCard(block.data());
    if (port != 0 && (port < 0x200 || port > 0x2F0 || port % 16 != 0)) {
        std::abort();
    }
    return 0;
}
