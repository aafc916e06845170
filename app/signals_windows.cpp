// signals_windows.cpp — Windows' console events and crashes, doing what the signals do elsewhere.
//
// - Ctrl-C and Ctrl-Break are the Escape key: the next frame reads it and the program leaves through
//   its one exit.  Pressed a second time before it got there, the program ends at once: console
//   restored, "dork!", the status of a process ended by Ctrl-C.
// - Closing the console window, logging off and shutting down also press Escape; Windows ends the
//   process when the handler returns (or a few seconds after), so the handler gives the program that
//   long to get out by itself, and restores the console if it has not.
// - A crash (an exception nobody handles, or abort) restores the console and prints the exit word
//   before Windows reports it.
//
// The handler runs on a thread Windows starts for it, never inside a write of the main thread, so it
// may do what the main thread does.
#include <windows.h>

#include <csignal>

#include "app/signals.h"
#include "host/host.h"
#include "platform/pc.h"

namespace {

constexpr char exitWord[] = "dork!\n\r";
// How long a closing console waits for the program's own exit; Windows allows five seconds.
constexpr DWORD closeGraceMs = 4000;

struct ConsoleEvents {
    void (*restore)();  // the backend's restore, or nullptr
};
ConsoleEvents consoleEvents;

void restoreAndSayGoodbye()
{
    if (consoleEvents.restore != nullptr) {
        consoleEvents.restore();
    }
    consoleNewScreen();
    writeFully(standardOutput, exitWord, sizeof exitWord - 1);
}

BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (!keyboardInterrupted()) {
            keyboardInterrupt();
            return TRUE;
        }
        restoreAndSayGoodbye();
        ExitProcess(STATUS_CONTROL_C_EXIT);
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        keyboardInterrupt();
        Sleep(closeGraceMs);  // the program's exit ends this thread with the process
        restoreAndSayGoodbye();
        return FALSE;
    default: return FALSE;
    }
}

LONG WINAPI onCrash(EXCEPTION_POINTERS*)
{
    restoreAndSayGoodbye();
    return EXCEPTION_CONTINUE_SEARCH;  // Windows' own report and the exception's status
}

void onAbort(int)
{
    restoreAndSayGoodbye();
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

}  // namespace

void installSignalHandlers(void (*restore)(), void (*)())
{
    consoleEvents.restore = restore;  // Windows has no stop and continue: nothing is retaken
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    SetUnhandledExceptionFilter(onCrash);
    std::signal(SIGABRT, onAbort);
}
