// signals.cpp — what every signal does, the same for every backend.
//
// - INT, TERM, HUP are the Escape key: the next frame reads it and the program leaves through its one
//   exit (music stopped, screen restored, "dork!").  Asked a second time before it got there (a long
//   start-up, a hung backend), it ends at once: console restored, "dork!", death by the signal.
// - QUIT and the crash signals restore the console, print the exit word and die by the signal, so the
//   shell still sees what happened (status, core file).
// - TSTP (Ctrl-Z) gives the console back and stops the process as the default action would; CONT (from
//   `fg`, or after a `kill -STOP`) takes it again and the next frame repaints everything.
//
// Handlers use only async-signal-safe calls.  A process-directed signal may be delivered to any thread
// (the audio device's, the texture workers'); the console work is done on the main thread, whose
// writes it interrupts, so that no half-written frame can land on the user's screen after it.
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "app/signals.h"
#include "host/host.h"
#include "platform/pc.h"

namespace {

constexpr char exitWord[] = "dork!\n\r";
constexpr int crashSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int terminateSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct SignalState {
    pthread_t mainThread;
    void (*restore)();  // the backend's async-signal-safe restore, or nullptr
    void (*retake)();   // the backend's async-signal-safe retake after a stop, or nullptr
};
SignalState signalState;

// True when the signal was passed on to the main thread, which will handle it.
bool forwardedToMainThread(int signal)
{
    if (pthread_equal(pthread_self(), signalState.mainThread) != 0) {
        return false;
    }
    pthread_kill(signalState.mainThread, signal);
    return true;
}

void restoreConsole()
{
    if (signalState.restore != nullptr) {
        signalState.restore();
    }
}

// The console as the user had it, the exit word, then the signal's own default action.
[[noreturn]] void dieBySignal(int signal)
{
    restoreConsole();
    consoleNewScreen();  // the exit word on a line of its own
    writeFully(STDOUT_FILENO, exitWord, sizeof exitWord - 1);
    installSignalHandler(signal, SIG_DFL, 0);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);  // a signal whose default action does not end the process (none of ours)
}

void onTerminate(int signal)
{
    if (forwardedToMainThread(signal)) {
        return;
    }
    if (!keyboardInterrupted()) {
        keyboardInterrupt();  // the next frame reads Escape
        return;
    }
    dieBySignal(signal);
}

void onCrash(int signal)
{
    // A crash belongs to the thread that crashed; QUIT comes from outside and is passed on.
    if (signal == SIGQUIT && forwardedToMainThread(signal)) {
        return;
    }
    dieBySignal(signal);
}

void onContinue(int signal)
{
    if (forwardedToMainThread(signal)) {
        return;
    }
    const int savedErrno = errno;
    if (signalState.retake != nullptr) {
        signalState.retake();
    }
    errno = savedErrno;
}

void onStop(int signal)
{
    if (forwardedToMainThread(signal)) {
        return;
    }
    const int savedErrno = errno;
    restoreConsole();
    // Stop as the default action would: the signal is blocked inside its own handler, so it is raised
    // with the default action in place and then unblocked, which stops the process right here.
    installSignalHandler(SIGTSTP, SIG_DFL, 0);
    sigset_t only;
    sigset_t before;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    raise(SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &only, &before);
    // Continued.  The CONT handler has normally taken the console again; in an orphaned process group
    // the stop is discarded and no CONT comes, so take it here too (taking it twice does no harm).
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    installSignalHandler(SIGTSTP, onStop, SA_RESTART);
    if (signalState.retake != nullptr) {
        signalState.retake();
    }
    errno = savedErrno;
}

}  // namespace

void installSignalHandlers(void (*restore)(), void (*retake)())
{
    signalState.mainThread = pthread_self();
    signalState.restore = restore;
    signalState.retake = retake;
    for (const int signal : terminateSignals) {
        installSignalHandler(signal, onTerminate, SA_RESTART);
    }
    for (const int signal : crashSignals) {
        installSignalHandler(signal, onCrash, 0);
    }
    installSignalHandler(SIGTSTP, onStop, SA_RESTART);
    installSignalHandler(SIGCONT, onContinue, SA_RESTART);
    std::signal(SIGPIPE, SIG_IGN);  // a closed console is a failed write, not the end
}
