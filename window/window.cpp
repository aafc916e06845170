// window.cpp — the window backend: the emulated VGA as a monitor showed it, in an SDL2 window.
//
// The window shows the VGA's 720 x 400 raster (vgaRenderRaster) as the monitor stretched it, at 4:3,
// keeping that aspect at any size.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "platform/scanout_clock.h"
#include "sdl/sdl_library.h"
#include "window/window.h"
#include "window/window_hooks.h"

namespace {

// 28.322 MHz dot clock, 900 x 449 total: 70.087 Hz.  Vsync paces the window where the display has one;
// this clock keeps the same pace where it has none (a virtual X server).
constexpr int64_t refreshNs = 1000000000LL * 900 * 449 / 28322000;

struct WindowState {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    ScanOutClock scanOut;
    bool shown;
    uint8_t pendingRelease;  // a release that came with its press: shown at the next sample
    VgaRaster raster;
};
WindowState screen;

// The set-1 make code of a key by its position (SDL scancode, a US layout's character at that place).
uint8_t makeCodeOf(SDL_Scancode key)
{
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) {
        return scanCodeOfCharacter(static_cast<char>('a' + (key - SDL_SCANCODE_A)));
    }
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) {
        return scanCodeOfCharacter("1234567890"[key - SDL_SCANCODE_1]);
    }
    switch (key) {
    case SDL_SCANCODE_ESCAPE: return scanEscape;
    case SDL_SCANCODE_RETURN: return scanCodeOfCharacter('\r');
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return scanCodeOfCharacter('\t');
    case SDL_SCANCODE_SPACE: return scanCodeOfCharacter(' ');
    case SDL_SCANCODE_MINUS: return scanCodeOfCharacter('-');
    case SDL_SCANCODE_EQUALS: return scanCodeOfCharacter('=');
    case SDL_SCANCODE_LEFTBRACKET: return scanCodeOfCharacter('[');
    case SDL_SCANCODE_RIGHTBRACKET: return scanCodeOfCharacter(']');
    case SDL_SCANCODE_BACKSLASH: return scanCodeOfCharacter('\\');
    case SDL_SCANCODE_SEMICOLON: return scanCodeOfCharacter(';');
    case SDL_SCANCODE_APOSTROPHE: return scanCodeOfCharacter('\'');
    case SDL_SCANCODE_GRAVE: return scanCodeOfCharacter('`');
    case SDL_SCANCODE_COMMA: return scanCodeOfCharacter(',');
    case SDL_SCANCODE_PERIOD: return scanCodeOfCharacter('.');
    case SDL_SCANCODE_SLASH: return scanCodeOfCharacter('/');
    default: return 0;
    }
}

// The data port keeps only the latest code.  A tap whose press and release both arrive between two
// samples would never be seen, so such a release waits for the next frame.
void pollEvents()
{
    const SdlLibrary& sdl = sdlLibrary();
    if (screen.pendingRelease != 0) {
        keyboardLatch(screen.pendingRelease);
        screen.pendingRelease = 0;
    }
    bool pressed = false;
    SDL_Event event;
    while (sdl.PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT: keyboardInterrupt(); break;  // closing the window ends the program like Escape
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Scancode key = event.key.keysym.scancode;
            if (key == SDL_SCANCODE_F11 && event.type == SDL_KEYDOWN) {
                const bool full = (sdl.GetWindowFlags(screen.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                sdl.SetWindowFullscreen(screen.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                break;
            }
            const uint8_t code = makeCodeOf(key);
            if (code == 0 || event.key.repeat != 0) {
                break;
            }
            if (event.type == SDL_KEYDOWN) {
                keyboardLatch(code);
                screen.pendingRelease = 0;
                pressed = true;
            } else if (pressed) {
                screen.pendingRelease = static_cast<uint8_t>(code | 0x80);
            } else {
                keyboardLatch(static_cast<uint8_t>(code | 0x80));
            }
            break;
        }
        default: break;
        }
    }
}

// The largest 4:3 rectangle in the window, centred.
SDL_Rect pictureRect()
{
    const SdlLibrary& sdl = sdlLibrary();
    int w = 0, h = 0;
    sdl.GetRendererOutputSize(screen.renderer, &w, &h);
    SDL_Rect r{0, 0, w, w * 3 / 4};
    if (r.h > h) {
        r.h = h;
        r.w = h * 4 / 3;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

bool windowStart()
{
    const SdlLibrary& sdl = sdlLibrary();
    if (!sdl.loaded) {
        std::fprintf(stderr, "kradulf6: cannot open a window: %s\n", sdl.error.c_str());
        return false;
    }
    if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "kradulf6: cannot open a window: %s\n", sdl.GetError());
        return false;
    }
    // When no display answers, SDL falls back to a driver that shows nothing, and the show would run
    // unseen at full speed; only a user who asked for such a driver gets it.
    const char* driver = sdl.GetCurrentVideoDriver();
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (chosen == nullptr || *chosen == '\0') &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "evdev") == 0)) {
        std::fprintf(stderr, "kradulf6: cannot open a window: no display answers (DISPLAY=%s)\n",
                     std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "");
        sdl.QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    sdl.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    screen.window = sdl.CreateWindow("kradulf6", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    screen.renderer = screen.window
                          ? sdl.CreateRenderer(screen.window, -1, SDL_RENDERER_PRESENTVSYNC)
                          : nullptr;
    screen.texture = screen.renderer ? sdl.CreateTexture(screen.renderer, SDL_PIXELFORMAT_RGB888,
                                                         SDL_TEXTUREACCESS_STREAMING, rasterWidth, rasterHeight)
                                     : nullptr;
    if (screen.texture == nullptr) {
        std::fprintf(stderr, "kradulf6: cannot open a window: %s\n", sdl.GetError());
        return false;
    }
    return true;
}

void windowPictureModeChanged()
{
    const SdlLibrary& sdl = sdlLibrary();
    if (vgaPictureMode() && !screen.shown) {
        sdl.ShowWindow(screen.window);
        sdl.RaiseWindow(screen.window);
        scanOutClockStart(screen.scanOut, refreshNs);
        screen.shown = true;
    } else if (!vgaPictureMode() && screen.shown) {
        sdl.HideWindow(screen.window);
        screen.shown = false;
    }
}

void windowFrameDone()
{
    const SdlLibrary& sdl = sdlLibrary();
    pollEvents();
    if (!screen.shown) {
        return;
    }
    vgaRenderRaster(screen.raster);
    sdl.UpdateTexture(screen.texture, nullptr, screen.raster.data(), rasterWidth * 4);
    sdl.SetRenderDrawColor(screen.renderer, 0, 0, 0, 255);
    sdl.RenderClear(screen.renderer);
    const SDL_Rect r = pictureRect();
    sdl.RenderCopy(screen.renderer, screen.texture, nullptr, &r);
    waitForScanOut(screen.scanOut);
    sdl.RenderPresent(screen.renderer);
}

void windowShutdown()
{
    const SdlLibrary& sdl = sdlLibrary();
    if (screen.window != nullptr) {
        sdl.DestroyTexture(screen.texture);
        sdl.DestroyRenderer(screen.renderer);
        sdl.DestroyWindow(screen.window);
        screen.window = nullptr;
        screen.shown = false;
    }
    sdl.QuitSubSystem(SDL_INIT_VIDEO);
}

const BackendHooks hooks{
    .start = windowStart,
    .pictureModeChanged = windowPictureModeChanged,
    .frameDone = windowFrameDone,
    .shutdown = windowShutdown,
    .musicClock = nullptr,
    .frameRate = nullptr,
    .playsSound = true,
    .restoreForSignal = nullptr,
    .retakeAfterStop = nullptr,
    .clearForConsole = nullptr,
    .consoleWritten = nullptr,
};

}  // namespace

const BackendHooks* windowHooks()
{
    return &hooks;
}

std::string windowCannotRun()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    // Without a display SDL falls back to drawing off screen, where nobody sees the window.  A video
    // driver the user chose is the user's business.  Windows always has its desktop.
    if (!hostWindows && !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        return "--window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    return {};
}
