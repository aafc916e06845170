// data.h — the constant data the presentation carries: the soundtrack's module image, the thirteen
// texture scripts (three of them with 1-bit pictures) and the title texts.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// The soundtrack: an XM module, embedded from data/soundtrack.xm.
std::span<const uint8_t> soundtrackModule();

// Texture script n (1..13, as numbered in the script listings), byte for byte; 13 is the font's.
std::span<const uint8_t> textureScript(uint32_t number);

// The five title texts, in the order of the schedule.
inline constexpr std::array<const char*, 5> titleTexts = {"kradulf6", "melufa", "prodix", "gorvanto",
                                                         "textmode rulez"};
