// web_phases.cpp — the web build's export of the phases table, for the page's script interface
// (kradulf6.phases()), which reads it from the program's code before the show starts, and of the length of
// the music's first time through, which its keys 0 to 9 divide in tenths.
#include <string>

#include "app/options.h"
#include "sound/sound.h"

extern "C" __attribute__((used)) const char* webPhases()
{
    static const std::string table = showPhasesTable(soundtrackShape());
    return table.c_str();
}

// Seconds from the start to the end of the song's last order, the first time it comes.
extern "C" __attribute__((used)) double webFirstPassSeconds()
{
    return static_cast<double>(songFirstPassSamples(soundtrackShape())) / static_cast<double>(audioRate);
}
