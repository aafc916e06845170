// colour_tables.cpp — byte tables for per-channel arithmetic: scale, fade towards white, saturate.
#include "base/base.h"
#include "display/display.h"

ColourTables colourTables;

namespace {

// The fade is trunc(255 - (1 - i*c) * (255 - j)) with c the double just below 1/127, carried in
// extended precision and rounded toward zero.  Where the exact value j + i*(255 - j)/127 is whole it
// comes out one lower (unless i = 0 or j = 255), and elsewhere it is the ceiling less one; this integer
// rule is that table exactly, where a plain double computation would differ in 500 entries.
constexpr uint8_t fade(uint32_t i, uint32_t j)
{
    if (i == 0 || j == 255) {
        return static_cast<uint8_t>(j);
    }
    const uint32_t numerator = 127 * j + i * (255 - j);
    return static_cast<uint8_t>((numerator + 126) / 127 - 1);
}

}  // namespace

void buildColourTables()
{
    colourTables.scaleTable = allocArrayOrDie<uint8_t>(65536);
    colourTables.fadeTable = colourTables.scaleTable + 32768;
    colourTables.saturateTable = allocArrayOrDie<uint8_t>(512);
    for (uint32_t i = 0; i < 128; ++i) {
        for (uint32_t j = 0; j < 256; ++j) {
            colourTables.scaleTable[i * 256 + j] = static_cast<uint8_t>(i * j / 127);
            colourTables.fadeTable[i * 256 + j] = fade(i, j);
        }
    }
    for (uint32_t k = 0; k < 512; ++k) {
        colourTables.saturateTable[k] = static_cast<uint8_t>(k < 256 ? k : 255);
    }
}
