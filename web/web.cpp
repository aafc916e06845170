// web.cpp — the web backend: the emulated VGA as a monitor showed it, in the page's canvas
// (web/page/page.js): the VGA's 720 x 400 raster with the DAC's colours, which the page stretches to 4:3
// by nearest dots.  The four scanlines of a cell row are the same, so the canvas holds one of them
// (720 x 100, vgaRenderCellScanlines in the canvas's byte order): stretched by nearest dots it shows
// exactly what the 400 lines would, for a quarter of the work.
//
// The program runs on the page's own thread: a worker would need memory shared with the page to read
// the keys and the audio clock while it computes, and a browser shares memory only with a page that is
// cross-origin isolated, which a plain static server or a local file is not.  So that it never holds
// the browser up, the program gives the thread back at every frame until the browser's next animation
// frame, and while it starts up, after the console has printed, every 33 ms or so (startUpSliceMs):
// Emscripten's Asyncify unwinds the program's stack into memory there and winds it back when
// the browser calls again.  The music's clock, not the animation frames, says what the frames show.
#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/pc.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "web/web.h"
#include "web/web_hooks.h"

namespace {

// Start-up work between two returns to the browser: long enough that waiting for the next animation
// frame costs little, short enough that the progress marks come on the page as they are made.
constexpr double startUpSliceMs = 33;

struct WebPage {
    VgaCellScanlines dots;             // a scanline a cell row, RGBA bytes for the canvas
    std::array<uint32_t, 16> colours;  // the frame's attribute colours, which the page keeps for its tests
    std::array<uint32_t, 16> canvasColours;  // the same as canvas dots
    uint8_t pendingRelease;  // a release that came with its press: shown at the next frame
    bool pressed;            // a key went down since the last frame
    double lastReturn;       // performance.now() when the program last had the thread back
};
WebPage web;

// The page's side (web/page/page.js, Module.page).
EM_JS(int, pagePresent, (), { return typeof Module.page === "object" ? 1 : 0; });
EM_JS(void, pagePictureMode, (int on), { Module.page.pictureMode(on !== 0); });
EM_JS(void, pageFrame, (const uint32_t* dots, const uint32_t* colours, uint32_t position, double frames), {
    Module.page.frame(dots, colours, position, frames);
});
EM_JS(void, pageEnded, (), { Module.page.ended(); });
// Back to the browser until its next animation frame.
EM_ASYNC_JS(void, pageNextFrame, (), { await Module.page.nextFrame(); });

// Canvas pixels are bytes R, G, B, A in memory, which a little-endian word holds as 0xAABBGGRR.
uint32_t canvasDot(uint32_t rgb)
{
    return 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
}

void giveThreadBack()
{
    pageNextFrame();
    web.lastReturn = emscripten_get_now();
}

bool webStart()
{
    if (pagePresent() == 0) {
        std::fputs("kradulf6: the web build runs in its page (index.html); under node, record with --record DIR\n",
                   stderr);
        return false;
    }
    web.lastReturn = emscripten_get_now();
    return true;
}

void webPictureModeChanged()
{
    pagePictureMode(vgaPictureMode() ? 1 : 0);
}

void webFrameDone()
{
    // The data port keeps only the latest code: a release that came with its press waits a frame, so
    // that the program samples the press.
    if (web.pendingRelease != 0) {
        keyboardLatch(web.pendingRelease);
        web.pendingRelease = 0;
    }
    web.pressed = false;
    if (vgaPictureMode()) {
        web.colours = vgaAttributeColours();
        for (size_t k = 0; k < web.colours.size(); ++k) {
            web.canvasColours[k] = canvasDot(web.colours[k]);
        }
        vgaRenderCellScanlines(web.dots, web.canvasColours);
        pageFrame(web.dots.data(), web.colours.data(), musicKitPosition(),
                  static_cast<double>(platformFramesPresented()));
    }
    giveThreadBack();
}

void webShutdown()
{
    pageEnded();
}

void webConsoleWritten()
{
    if (emscripten_get_now() - web.lastReturn >= startUpSliceMs) {
        giveThreadBack();
    }
}

}  // namespace

// The page's keys.
extern "C" {

// A key by the character at its place on a US layout (0x1B for Escape), pressed or released.
EMSCRIPTEN_KEEPALIVE void webKey(int character, int down)
{
    const uint8_t code = character == 0x1B ? scanEscape : scanCodeOfCharacter(static_cast<char>(character));
    if (code == 0) {
        return;
    }
    if (down != 0) {
        keyboardLatch(code);
        web.pendingRelease = 0;
        web.pressed = true;
    } else if (web.pressed) {
        web.pendingRelease = static_cast<uint8_t>(code | 0x80);
    } else {
        keyboardLatch(static_cast<uint8_t>(code | 0x80));
    }
}

// The page's seek: the show from `seconds` on, exactly as a run from the start shows it there.  The page
// checks the number (0 to 86400); the moment is rounded up to a sample.
EMSCRIPTEN_KEEPALIVE void webSeek(double seconds)
{
    musicKitRestartAt(static_cast<int64_t>(std::ceil(seconds * static_cast<double>(audioRate) - 1e-6)));
}

}  // extern "C"

namespace {

const BackendHooks hooks{
    .start = webStart,
    .pictureModeChanged = webPictureModeChanged,
    .frameDone = webFrameDone,
    .shutdown = webShutdown,
    .musicClock = nullptr,
    .frameRate = nullptr,
    .playsSound = true,
    .restoreForSignal = nullptr,
    .retakeAfterStop = nullptr,
    .clearForConsole = nullptr,
    .consoleWritten = webConsoleWritten,
};

}  // namespace

const BackendHooks* webHooks()
{
    return &hooks;
}

// The page is looked for when the backend starts.
std::string webCannotRun()
{
    return {};
}
