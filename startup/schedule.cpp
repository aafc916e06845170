// schedule.cpp — the script of the presentation: phases driven by the music's order.
#include "display/display.h"
#include "music/music.h"
#include "startup/startup.h"

void runSchedule()
{
    for (;;) {
        presentFrame(frameBuffer);
    }
}
