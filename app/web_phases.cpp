// web_phases.cpp — the web build's export of the phases table, for the page's script interface
// (kradulf6.phases()), which reads it from the program's code before the show starts.
#include <string>

#include "app/options.h"
#include "sound/sound.h"

extern "C" __attribute__((used)) const char* webPhases()
{
    static const std::string table = showPhasesTable(soundtrackShape());
    return table.c_str();
}
