// test_processes.h — the runner's watch over each test: the processes it starts and the waits it makes.
#pragma once

// After each test, whatever it started and left running is ended, and its waits (process.h) end by its
// deadline and are said when it ends (test_processes_posix.cpp).  The tests that run under Wine start
// no process and make no such wait (test_processes_windows.cpp).
void watchEachTest();
