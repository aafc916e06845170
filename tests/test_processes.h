// test_processes.h — the runner's watch over the processes the tests start.
#pragma once

// After each test, whatever it started and left running is ended (test_processes_posix.cpp).  The tests
// that run under Wine start no process (test_processes_windows.cpp).
void endLeftoverProcessesAfterEachTest();
