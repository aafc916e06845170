// texgen_fixture.h — shared set-up of the texture generator tests: a fresh Arena with the colour
// tables and the generator's buffers, texture files off, and helpers to build scripts, fill layers with
// an asymmetric test picture and capture what the generator prints.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "display/display.h"
#include "host/host.h"
#include "startup/startup.h"
#include "texgen/texgen.h"

using Instruction = std::array<uint8_t, 9>;

class TexgenTest : public testing::Test {
protected:
    void SetUp() override
    {
        arenaInit(arenaArea(), arenaAreaSize);
        buildColourTables();
        textureGenerator.layers = {};
        textureGenerator.stagingBuffer = nullptr;
        textureGenerator.swapBuffer = nullptr;
        textureGenerator.transferBuffer = nullptr;
        initTextureGenerator();
        for (PixelRGB* buffer : {textureGenerator.stagingBuffer, textureGenerator.swapBuffer, layer(0), layer(1),
                                 layer(2), layer(3)}) {
            clearWorkBuffer(buffer);  // the Arena hands out memory as the previous test left it
        }
        textureGenerator.textureFilesEnabled = false;
        textureGenerator.textureFileName = {"texmap00.tga"};
    }

    PixelRGB* layer(uint32_t n) { return textureGenerator.layers[n]; }
};

// "ATG", N, then the instructions (an opPicture instruction gets the picture bytes appended).
inline std::vector<uint8_t> makeScript(std::initializer_list<Instruction> instructions,
                                       const std::vector<uint8_t>& picture = {})
{
    std::vector<uint8_t> script = {'A', 'T', 'G', static_cast<uint8_t>(instructions.size())};
    for (const Instruction& i : instructions) {
        script.insert(script.end(), i.begin(), i.end());
        if (i[0] == opcodePicture) {
            std::vector<uint8_t> bits = picture;
            bits.resize(pictureBytes, 0);
            script.insert(script.end(), bits.begin(), bits.end());
        }
    }
    return script;
}

// Runs one operation directly on layer instruction[1].
inline void runOperation(const Instruction& instruction)
{
    textureOperation(instruction[0])(TextureInstruction(instruction.data(), instruction.size()),
                                     textureGenerator.layers[instruction[1]]);
}

// An asymmetric picture: every pixel differs from its neighbours in all four bytes (a flip, a shift or
// a channel swap shows).
inline void fillTestPicture(PixelRGB* texture, uint32_t seed)
{
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t i = 0; i < texturePixels; ++i) {
        state = state * 1664525u + 1013904223u;
        texture[i] = state ^ (i * 0x9E3779B9u);
    }
}

inline PixelRGB at(const PixelRGB* texture, uint32_t x, uint32_t y)
{
    return texture[(y & 255) << 8 | (x & 255)];
}

inline uint32_t channel(PixelRGB p, uint32_t c)
{
    return p >> (16 - 8 * c) & 0xFF;
}

// What f prints on standard output (the DOS console), in the console's UTF-8.
template <class F>
std::string captureConsole(F f)
{
    FILE* file = std::tmpfile();
    {
        const OutputRedirect console(STDOUT_FILENO, fileno(file));
        f();
    }
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(file);
    return text;
}

inline size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

inline const std::string progressDot = "\u2219";   // code page 437's 0xF9 on a UTF-8 console
inline const std::string importSquare = "\u25A0";  // 0xFE
