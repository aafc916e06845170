// test_processes_windows.cpp — the Windows test runner's part of test_processes.h: the tests built for
// Windows start no process and make no wait (the ones that do are POSIX's, tests/windows.cmake), so
// none is left to end and none is said.
#include "test_processes.h"

void watchEachTest() {}
