// startup.h — start-up and sequencing: entry, the fixed start-up order, the schedule and the title
// sequence.  The top of the house: it includes every folder below and nothing includes it but the
// executable.
#pragma once

#include <array>
#include <cstdint>

#include "base/base.h"
#include "display/display.h"

// ---------------------------------------------------------------------------------------------------
// Entry, start-up and schedule.
// ---------------------------------------------------------------------------------------------------

struct ProgramState {
    // The DOS Program Segment Prefix selector, captured at entry; `loadMusic` is handed it to reach the
    // environment (and so ULTRASND).
    uint32_t savedPspSelector;
};
extern ProgramState program;

// The program: floating-point mode, the start-up sequence, then runSchedule.  Never returns.
[[noreturn]] void programEntry();

// Arena, screen defaults, colour tables, texture generator and font, in that order.
void initSystems();
// pixelCount := width * height, then the first 256 draws of the shared random generator.
void initScreenDefaults();
// The title phases and the scene phases: showFrame, again and again.  Never returns.
[[noreturn]] void runSchedule();

// The nine phases of the schedule, each from the first frame after musicOrder has reached its first
// order, and the last one for ever.
struct ShowPhase {
    const char* name;
    uint32_t firstOrder;
};
inline constexpr std::array<ShowPhase, 9> showPhases = {{{"title kradulf6", 0},
                                                        {"title melufa", 2},
                                                        {"title prodix", 4},
                                                        {"title gorvanto", 6},
                                                        {"sphere interior", 8},
                                                        {"light spheres", 10},
                                                        {"tube and glow torus", 12},
                                                        {"zoom layers", 14},
                                                        {"tube and waving torus", 16}}};

// How far the show has come, apart from what its frames leave in the palette, the flash, the music
// position and the picture: the phase of the next frame and whether that phase's entry steps have run.
struct ShowState {
    uint32_t phase;  // index into showPhases
    bool phaseBegun;
};
extern ShowState show;

// One frame of the show: from the first phase again when the viewer has jumped to another moment
// (musicKitRestarted), the entry steps of a phase that begins with it, the frame's own steps (the
// flash, the palette), its picture drawn into the FrameBuffer and presented, the music polled, and the
// move to the next phase once musicOrder has reached its limit.  A frame the machine does not want shown
// (vgaFrameWanted) takes every step but draws nothing and is passed instead of presented.
void showFrame();
// The first half of fatalExit (base.h): stop the music, release the texture generator, text mode 3.
// programEntry hands it to the exit path first thing.
void shutdownSystems();

// ---------------------------------------------------------------------------------------------------
// Title sequence: the five title bitmaps, rendered once, and the title frame of the first four phases.
// ---------------------------------------------------------------------------------------------------

struct TitleSequence {
    // "kradulf6" 256 x 32, "melufa" and "prodix" 192 x 32, "gorvanto" 256 x 32, "textmode rulez" 448 x 32;
    // the fifth is drawn over the 3D scenes of the last phase.
    std::array<TextBitmap, 5> titleBitmaps;
};
extern TitleSequence titleSequence;

// Start-up step 12: allocates all five pixel blocks, then renders each text at (0, 0) with
// ScreenGeometry.width set to its bitmap's width; width is 160 again afterwards.
void prepareTitles();
// The frame of a title phase into target: cleared to black, then drawTitleZoom at titleZoomValue (demoTime).
void drawTitleFrame(const TextBitmap& title, PixelRGB* target);
