// signals.h — what every signal does, the same for every backend (signals.cpp).
#pragma once

// Installs the handlers of the terminating, crash, stop and continue signals; `restore` and `retake`
// are the backend's async-signal-safe hooks (BackendHooks::restoreForSignal and retakeAfterStop), each
// nullptr when the backend has nothing of the console to give back.  main() calls it once, before the
// backend starts.
void installSignalHandlers(void (*restore)(), void (*retake)());
