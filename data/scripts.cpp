// scripts.cpp — the thirteen texture scripts of the presentation, byte for byte.  Scripts 1..12 make
// IntroTextures[0..11] and 13 the font.  Each instruction is one line: opcode, layer, seven parameter
// bytes.  The 1-bit pictures of scripts 11..13 come from data/*.pbm, converted at build time by
// tools/pbm_bits into the order opPicture reads: bit j of byte k is pixel 8k + j, set bits white.
#include <array>
#include <cstdint>
#include <span>

#include "data/data.h"

namespace {

// IntroTextures[0]: 27 instructions.
constexpr uint8_t script1[] = {
    'A', 'T', 'G', 27,
    4, 0, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    34, 0, 0, 2, 0, 0, 0, 0, 0,  // opCosineCurve: channel red, frequency 2
    21, 0, 0, 0, 0, 0, 0, 0, 0,  // opChannelToGrey: grey from red
    11, 0, 50, 60, 0, 0, 0, 0, 0,  // opShift: dx 50, dy 60
    12, 0, 160, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 160
    11, 0, 128, 128, 0, 0, 0, 0, 0,  // opShift: dx 128, dy 128
    11, 0, 64, 128, 0, 0, 0, 0, 0,  // opShift: dx 64, dy 128
    12, 0, 85, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 85
    15, 0, 4, 0, 0, 0, 0, 0, 0,  // opBlur: 5 passes
    2, 1, 64, 64, 0, 0, 0, 0, 0,  // opSinePattern: channel red, A 64, B 64, X0 0, Y0 0
    2, 1, 128, 32, 0, 0, 0, 0, 2,  // opSinePattern: channel blue, A 128, B 32, X0 0, Y0 0
    10, 0, 64, 128, 64, 64, 0, 0, 0,  // opWaveWarp: P 64, Q 128, U 64, V 64, phases 0 and 0
    15, 0, 3, 0, 0, 0, 0, 0, 0,  // opBlur: 4 passes
    12, 1, 155, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 155
    10, 1, 64, 128, 16, 64, 0, 50, 0,  // opWaveWarp: P 64, Q 128, U 16, V 64, phases 0 and 50
    23, 1, 1, 0, 0, 0, 0, 0, 0,  // opCopyChannel: green from red of layer 0
    10, 1, 64, 32, 32, 8, 0, 128, 0,  // opWaveWarp: P 64, Q 32, U 32, V 8, phases 0 and 128
    15, 1, 3, 0, 0, 0, 0, 0, 0,  // opBlur: 4 passes
    11, 1, 128, 128, 0, 0, 0, 0, 0,  // opShift: dx 128, dy 128
    15, 1, 3, 0, 0, 0, 0, 0, 0,  // opBlur: 4 passes
    31, 0, 0, 0, 0, 0, 0, 0, 0,  // opInvert
    33, 0, 100, 0, 0, 0, 0, 0, 0,  // opLightLevel: level 100
    31, 0, 0, 0, 0, 0, 0, 0, 0,  // opInvert
    32, 1, 0, 0, 0, 0, 0, 0, 0,  // opLightByLayer: level from red of layer 0
    23, 0, 0, 1, 0, 0, 0, 0, 0,  // opCopyChannel: red from red of layer 1
    23, 0, 1, 1, 1, 0, 0, 0, 0,  // opCopyChannel: green from green of layer 1
    23, 0, 2, 1, 2, 0, 0, 0, 0,  // opCopyChannel: blue from blue of layer 1
};
static_assert(sizeof script1 == 247);

// IntroTextures[1]: 28 instructions.
constexpr uint8_t script2[] = {
    'A', 'T', 'G', 28,
    4, 0, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    2, 1, 32, 32, 50, 90, 0, 0, 0,  // opSinePattern: channel red, A 32, B 32, X0 50, Y0 90
    10, 1, 128, 128, 45, 60, 50, 80, 0,  // opWaveWarp: P 128, Q 128, U 45, V 60, phases 50 and 80
    21, 1, 0, 0, 0, 0, 0, 0, 0,  // opChannelToGrey: grey from red
    14, 1, 16, 0, 0, 0, 0, 0, 0,  // opEmboss: offset 16
    31, 1, 0, 0, 0, 0, 0, 0, 0,  // opInvert
    2, 0, 64, 64, 0, 0, 0, 0, 2,  // opSinePattern: channel blue, A 64, B 64, X0 0, Y0 0
    1, 0, 180, 10, 0, 0, 0, 0, 0,  // opPlasma: channel red, roughness 180, seed byte 10
    10, 0, 64, 128, 7, 60, 50, 90, 0,  // opWaveWarp: P 64, Q 128, U 7, V 60, phases 50 and 90
    4, 2, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    2, 2, 64, 64, 0, 0, 0, 0, 0,  // opSinePattern: channel red, A 64, B 64, X0 0, Y0 0
    10, 2, 64, 128, 16, 16, 0, 0, 0,  // opWaveWarp: P 64, Q 128, U 16, V 16, phases 0 and 0
    16, 0, 2, 0, 2, 1, 0, 0, 0,  // opRemap: x from red of layer 2, y from green of layer 2
    11, 0, 128, 128, 0, 0, 0, 0, 0,  // opShift: dx 128, dy 128
    33, 1, 100, 0, 0, 0, 0, 0, 0,  // opLightLevel: level 100
    10, 2, 64, 128, 6, 60, 50, 90, 0,  // opWaveWarp: P 64, Q 128, U 6, V 60, phases 50 and 90
    32, 0, 2, 0, 0, 0, 0, 0, 0,  // opLightByLayer: level from red of layer 2
    10, 0, 64, 128, 16, 16, 0, 0, 0,  // opWaveWarp: P 64, Q 128, U 16, V 16, phases 0 and 0
    31, 2, 0, 0, 0, 0, 0, 0, 0,  // opInvert
    11, 2, 80, 90, 0, 0, 0, 0, 0,  // opShift: dx 80, dy 90
    32, 0, 2, 1, 0, 0, 0, 0, 0,  // opLightByLayer: level from green of layer 2
    11, 0, 128, 128, 0, 0, 0, 0, 0,  // opShift: dx 128, dy 128
    33, 1, 80, 0, 0, 0, 0, 0, 0,  // opLightLevel: level 80
    32, 0, 1, 0, 0, 0, 0, 0, 0,  // opLightByLayer: level from red of layer 1
    15, 0, 2, 0, 0, 0, 0, 0, 0,  // opBlur: 3 passes
    12, 0, 145, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 145
    15, 0, 2, 0, 0, 0, 0, 0, 0,  // opBlur: 3 passes
    35, 0, 2, 0, 140, 0, 0, 0, 0,  // opChannelRange: channel blue, low 0, high 140
};
static_assert(sizeof script2 == 256);

// IntroTextures[2]: 29 instructions.
constexpr uint8_t script3[] = {
    'A', 'T', 'G', 29,
    4, 1, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    34, 1, 2, 2, 0, 0, 0, 0, 0,  // opCosineCurve: channel blue, frequency 2
    21, 1, 2, 0, 0, 0, 0, 0, 0,  // opChannelToGrey: grey from blue
    14, 1, 16, 0, 0, 0, 0, 0, 0,  // opEmboss: offset 16
    11, 1, 16, 16, 0, 0, 0, 0, 0,  // opShift: dx 16, dy 16
    10, 1, 64, 128, 16, 16, 0, 0, 0,  // opWaveWarp: P 64, Q 128, U 16, V 16, phases 0 and 0
    31, 1, 0, 0, 0, 0, 0, 0, 0,  // opInvert
    35, 1, 2, 64, 128, 0, 0, 0, 0,  // opChannelRange: channel blue, low 64, high 128
    21, 1, 2, 0, 0, 0, 0, 0, 0,  // opChannelToGrey: grey from blue
    2, 0, 64, 64, 0, 0, 0, 0, 0,  // opSinePattern: channel red, A 64, B 64, X0 0, Y0 0
    2, 0, 32, 128, 50, 55, 0, 0, 1,  // opSinePattern: channel green, A 32, B 128, X0 50, Y0 55
    2, 0, 128, 32, 100, 200, 0, 0, 2,  // opSinePattern: channel blue, A 128, B 32, X0 100, Y0 200
    12, 0, 150, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 150
    10, 0, 128, 128, 100, 60, 50, 80, 0,  // opWaveWarp: P 128, Q 128, U 100, V 60, phases 50 and 80
    35, 0, 0, 220, 243, 0, 0, 0, 0,  // opChannelRange: channel red, low 220, high 243
    35, 0, 1, 222, 64, 0, 0, 0, 0,  // opChannelRange: channel green, low 222, high 64
    35, 0, 2, 24, 26, 0, 0, 0, 0,  // opChannelRange: channel blue, low 24, high 26
    32, 0, 1, 0, 0, 0, 0, 0, 0,  // opLightByLayer: level from red of layer 1
    4, 3, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    11, 3, 100, 100, 0, 0, 0, 0, 0,  // opShift: dx 100, dy 100
    10, 3, 128, 64, 32, 64, 0, 0, 0,  // opWaveWarp: P 128, Q 64, U 32, V 64, phases 0 and 0
    35, 3, 0, 92, 255, 0, 0, 0, 0,  // opChannelRange: channel red, low 92, high 255
    32, 0, 3, 0, 0, 0, 0, 0, 0,  // opLightByLayer: level from red of layer 3
    30, 1, 60, 0, 0, 0, 0, 0, 0,  // opContrast: factor byte 60
    12, 1, 100, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 100
    15, 1, 3, 0, 0, 0, 0, 0, 0,  // opBlur: 4 passes
    31, 1, 0, 0, 0, 0, 0, 0, 0,  // opInvert
    32, 0, 1, 0, 0, 0, 0, 0, 0,  // opLightByLayer: level from red of layer 1
    31, 0, 0, 0, 0, 0, 0, 0, 0,  // opInvert
};
static_assert(sizeof script3 == 265);

// IntroTextures[3]: 10 instructions.
constexpr uint8_t script4[] = {
    'A', 'T', 'G', 10,
    2, 0, 16, 128, 0, 0, 0, 0, 0,  // opSinePattern: channel red, A 16, B 128, X0 0, Y0 0
    2, 0, 128, 16, 0, 0, 0, 0, 1,  // opSinePattern: channel green, A 128, B 16, X0 0, Y0 0
    2, 0, 8, 64, 0, 0, 0, 0, 2,  // opSinePattern: channel blue, A 8, B 64, X0 0, Y0 0
    10, 0, 64, 128, 16, 16, 0, 0, 0,  // opWaveWarp: P 64, Q 128, U 16, V 16, phases 0 and 0
    12, 0, 150, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 150
    10, 0, 64, 128, 64, 128, 50, 90, 0,  // opWaveWarp: P 64, Q 128, U 64, V 128, phases 50 and 90
    23, 1, 0, 0, 2, 0, 0, 0, 0,  // opCopyChannel: red from blue of layer 0
    15, 1, 16, 0, 0, 0, 0, 0, 0,  // opBlur: 17 passes
    33, 1, 90, 0, 0, 0, 0, 0, 0,  // opLightLevel: level 90
    32, 0, 1, 0, 0, 0, 0, 0, 0,  // opLightByLayer: level from red of layer 1
};
static_assert(sizeof script4 == 94);

// IntroTextures[4]: 14 instructions.
constexpr uint8_t script5[] = {
    'A', 'T', 'G', 14,
    4, 3, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    2, 0, 64, 128, 111, 22, 0, 0, 2,  // opSinePattern: channel blue, A 64, B 128, X0 111, Y0 22
    11, 3, 128, 128, 0, 0, 0, 0, 0,  // opShift: dx 128, dy 128
    10, 3, 128, 128, 50, 33, 0, 0, 0,  // opWaveWarp: P 128, Q 128, U 50, V 33, phases 0 and 0
    2, 3, 32, 32, 100, 100, 0, 0, 0,  // opSinePattern: channel red, A 32, B 32, X0 100, Y0 100
    12, 3, 166, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 166
    2, 3, 128, 128, 1, 1, 0, 0, 2,  // opSinePattern: channel blue, A 128, B 128, X0 1, Y0 1
    10, 3, 64, 128, 33, 56, 123, 231, 0,  // opWaveWarp: P 64, Q 128, U 33, V 56, phases 123 and 231
    23, 0, 0, 3, 0, 0, 0, 0, 0,  // opCopyChannel: red from red of layer 3
    23, 0, 1, 3, 1, 0, 0, 0, 0,  // opCopyChannel: green from green of layer 3
    23, 0, 2, 3, 2, 0, 0, 0, 0,  // opCopyChannel: blue from blue of layer 3
    4, 1, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    35, 1, 2, 75, 255, 0, 0, 0, 0,  // opChannelRange: channel blue, low 75, high 255
    32, 0, 1, 2, 0, 0, 0, 0, 0,  // opLightByLayer: level from blue of layer 1
};
static_assert(sizeof script5 == 130);

// IntroTextures[5]: 21 instructions.
constexpr uint8_t script6[] = {
    'A', 'T', 'G', 21,
    4, 3, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    2, 1, 64, 64, 111, 232, 0, 0, 2,  // opSinePattern: channel blue, A 64, B 64, X0 111, Y0 232
    12, 1, 130, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 130
    12, 1, 178, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 178
    10, 3, 64, 128, 16, 16, 0, 0, 0,  // opWaveWarp: P 64, Q 128, U 16, V 16, phases 0 and 0
    2, 3, 128, 64, 22, 100, 0, 0, 1,  // opSinePattern: channel green, A 128, B 64, X0 22, Y0 100
    2, 3, 128, 128, 128, 22, 0, 0, 2,  // opSinePattern: channel blue, A 128, B 128, X0 128, Y0 22
    12, 3, 100, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 100
    10, 3, 128, 128, 22, 16, 122, 55, 0,  // opWaveWarp: P 128, Q 128, U 22, V 16, phases 122 and 55
    2, 1, 64, 64, 100, 100, 0, 0, 0,  // opSinePattern: channel red, A 64, B 64, X0 100, Y0 100
    33, 3, 88, 0, 0, 0, 0, 0, 0,  // opLightLevel: level 88
    12, 3, 155, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 155
    10, 3, 64, 64, 33, 22, 100, 0, 0,  // opWaveWarp: P 64, Q 64, U 33, V 22, phases 100 and 0
    34, 3, 1, 2, 0, 0, 0, 0, 0,  // opCosineCurve: channel green, frequency 2
    31, 3, 0, 0, 0, 0, 0, 0, 0,  // opInvert
    32, 3, 1, 0, 0, 0, 0, 0, 0,  // opLightByLayer: level from red of layer 1
    10, 3, 64, 64, 16, 16, 0, 0, 0,  // opWaveWarp: P 64, Q 64, U 16, V 16, phases 0 and 0
    33, 3, 133, 0, 0, 0, 0, 0, 0,  // opLightLevel: level 133
    23, 0, 0, 3, 0, 0, 0, 0, 0,  // opCopyChannel: red from red of layer 3
    23, 0, 1, 3, 1, 0, 0, 0, 0,  // opCopyChannel: green from green of layer 3
    23, 0, 2, 3, 2, 0, 0, 0, 0,  // opCopyChannel: blue from blue of layer 3
};
static_assert(sizeof script6 == 193);

// IntroTextures[6]: 12 instructions.
constexpr uint8_t script7[] = {
    'A', 'T', 'G', 12,
    2, 3, 32, 32, 122, 143, 0, 0, 2,  // opSinePattern: channel blue, A 32, B 32, X0 122, Y0 143
    12, 3, 145, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 145
    2, 3, 128, 128, 222, 122, 0, 0, 0,  // opSinePattern: channel red, A 128, B 128, X0 222, Y0 122
    10, 3, 64, 128, 16, 16, 0, 0, 0,  // opWaveWarp: P 64, Q 128, U 16, V 16, phases 0 and 0
    2, 3, 128, 128, 200, 200, 0, 0, 1,  // opSinePattern: channel green, A 128, B 128, X0 200, Y0 200
    11, 3, 128, 0, 0, 0, 0, 0, 0,  // opShift: dx 128, dy 0
    12, 3, 167, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 167
    10, 3, 128, 128, 32, 32, 100, 162, 0,  // opWaveWarp: P 128, Q 128, U 32, V 32, phases 100 and 162
    31, 3, 0, 0, 0, 0, 0, 0, 0,  // opInvert
    23, 0, 0, 3, 0, 0, 0, 0, 0,  // opCopyChannel: red from red of layer 3
    23, 0, 1, 3, 1, 0, 0, 0, 0,  // opCopyChannel: green from green of layer 3
    23, 0, 2, 3, 2, 0, 0, 0, 0,  // opCopyChannel: blue from blue of layer 3
};
static_assert(sizeof script7 == 112);

// IntroTextures[7]: 12 instructions.
constexpr uint8_t script8[] = {
    'A', 'T', 'G', 12,
    1, 0, 16, 180, 0, 0, 0, 0, 0,  // opPlasma: channel red, roughness 16, seed byte 180
    1, 0, 15, 136, 0, 0, 0, 0, 1,  // opPlasma: channel green, roughness 15, seed byte 136
    1, 0, 16, 148, 0, 0, 0, 0, 2,  // opPlasma: channel blue, roughness 16, seed byte 148
    4, 1, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    35, 1, 0, 127, 255, 0, 0, 0, 0,  // opChannelRange: channel red, low 127, high 255
    12, 0, 160, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 160
    10, 0, 64, 128, 16, 16, 0, 0, 0,  // opWaveWarp: P 64, Q 128, U 16, V 16, phases 0 and 0
    35, 0, 0, 127, 255, 0, 0, 0, 0,  // opChannelRange: channel red, low 127, high 255
    35, 0, 2, 0, 127, 0, 0, 0, 0,  // opChannelRange: channel blue, low 0, high 127
    35, 1, 0, 0, 200, 0, 0, 0, 0,  // opChannelRange: channel red, low 0, high 200
    32, 0, 1, 0, 0, 0, 0, 0, 0,  // opLightByLayer: level from red of layer 1
    15, 0, 2, 0, 0, 0, 0, 0, 0,  // opBlur: 3 passes
};
static_assert(sizeof script8 == 112);

// IntroTextures[8]: 17 instructions.
constexpr uint8_t script9[] = {
    'A', 'T', 'G', 17,
    1, 0, 16, 180, 0, 0, 0, 0, 2,  // opPlasma: channel blue, roughness 16, seed byte 180
    2, 0, 64, 32, 50, 99, 0, 0, 0,  // opSinePattern: channel red, A 64, B 32, X0 50, Y0 99
    12, 0, 100, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 100
    10, 0, 64, 128, 16, 64, 50, 90, 0,  // opWaveWarp: P 64, Q 128, U 16, V 64, phases 50 and 90
    1, 0, 10, 148, 0, 0, 0, 0, 1,  // opPlasma: channel green, roughness 10, seed byte 148
    4, 1, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    34, 1, 0, 2, 0, 0, 0, 0, 0,  // opCosineCurve: channel red, frequency 2
    35, 1, 0, 96, 160, 0, 0, 0, 0,  // opChannelRange: channel red, low 96, high 160
    21, 1, 0, 0, 0, 0, 0, 0, 0,  // opChannelToGrey: grey from red
    11, 1, 128, 128, 0, 0, 0, 0, 0,  // opShift: dx 128, dy 128
    10, 1, 64, 128, 16, 16, 0, 0, 0,  // opWaveWarp: P 64, Q 128, U 16, V 16, phases 0 and 0
    12, 1, 100, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 100
    15, 1, 2, 0, 0, 0, 0, 0, 0,  // opBlur: 3 passes
    10, 1, 64, 128, 64, 64, 50, 90, 0,  // opWaveWarp: P 64, Q 128, U 64, V 64, phases 50 and 90
    12, 1, 160, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 160
    32, 0, 1, 0, 0, 0, 0, 0, 0,  // opLightByLayer: level from red of layer 1
    15, 0, 2, 0, 0, 0, 0, 0, 0,  // opBlur: 3 passes
};
static_assert(sizeof script9 == 157);

// IntroTextures[9]: 21 instructions.
constexpr uint8_t script10[] = {
    'A', 'T', 'G', 21,
    4, 0, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    11, 0, 128, 0, 0, 0, 0, 0, 0,  // opShift: dx 128, dy 0
    12, 0, 227, 0, 0, 0, 0, 0, 0,  // opSwirl: twist byte 227
    11, 0, 128, 0, 0, 0, 0, 0, 0,  // opShift: dx 128, dy 0
    15, 0, 4, 0, 0, 0, 0, 0, 0,  // opBlur: 5 passes
    4, 1, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    1, 1, 16, 148, 0, 0, 0, 0, 2,  // opPlasma: channel blue, roughness 16, seed byte 148
    1, 1, 10, 74, 0, 0, 0, 0, 1,  // opPlasma: channel green, roughness 10, seed byte 74
    15, 1, 8, 0, 0, 0, 0, 0, 0,  // opBlur: 9 passes
    4, 2, 0, 0, 0, 0, 0, 0, 0,  // opRadialGradient
    2, 2, 128, 128, 60, 80, 0, 0, 1,  // opSinePattern: channel green, A 128, B 128, X0 60, Y0 80
    35, 0, 0, 64, 192, 0, 0, 0, 0,  // opChannelRange: channel red, low 64, high 192
    10, 0, 64, 128, 64, 32, 50, 90, 0,  // opWaveWarp: P 64, Q 128, U 64, V 32, phases 50 and 90
    15, 0, 4, 0, 0, 0, 0, 0, 0,  // opBlur: 5 passes
    31, 0, 0, 0, 0, 0, 0, 0, 0,  // opInvert
    32, 1, 0, 0, 0, 0, 0, 0, 0,  // opLightByLayer: level from red of layer 0
    31, 1, 0, 0, 0, 0, 0, 0, 0,  // opInvert
    15, 1, 2, 0, 0, 0, 0, 0, 0,  // opBlur: 3 passes
    23, 0, 0, 1, 0, 0, 0, 0, 0,  // opCopyChannel: red from red of layer 1
    23, 0, 1, 1, 1, 0, 0, 0, 0,  // opCopyChannel: green from green of layer 1
    23, 0, 2, 1, 2, 0, 0, 0, 0,  // opCopyChannel: blue from blue of layer 1
};
static_assert(sizeof script10 == 193);

// IntroTextures[10]: 2 instructions.
constexpr uint8_t script11[] = {
    'A', 'T', 'G', 2,
    40, 0, 0, 0, 0, 255, 255, 255, 0,  // opPicture: clear bits black, set bits white
#include "data/portrait-large.bits.inc"
    15, 0, 2, 0, 0, 0, 0, 0, 0,  // opBlur: 3 passes
};
static_assert(sizeof script11 == 8214);

// IntroTextures[11]: 2 instructions.
constexpr uint8_t script12[] = {
    'A', 'T', 'G', 2,
    40, 0, 0, 0, 0, 255, 255, 255, 0,  // opPicture: clear bits black, set bits white
#include "data/portrait-small.bits.inc"
    15, 0, 2, 0, 0, 0, 0, 0, 0,  // opBlur: 3 passes
};
static_assert(sizeof script12 == 8214);

// the font: 2 instructions.
constexpr uint8_t script13[] = {
    'A', 'T', 'G', 2,
    40, 0, 0, 0, 0, 255, 255, 255, 0,  // opPicture: clear bits black, set bits white
#include "data/font.bits.inc"
    15, 0, 1, 0, 0, 0, 0, 0, 0,  // opBlur: 2 passes
};
static_assert(sizeof script13 == 8214);

constexpr std::array<std::span<const uint8_t>, 13> scripts = {
    script1, script2, script3, script4, script5, script6, script7,
    script8, script9, script10, script11, script12, script13,
};

}  // namespace

std::span<const uint8_t> textureScript(uint32_t number)
{
    if (number < 1 || number > scripts.size()) {
        return {};
    }
    return scripts[number - 1];
}
