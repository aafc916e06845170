// test_processes_windows.cpp — the Windows test runner's part of test_processes.h: the tests built for
// Windows start no process (the ones that do are POSIX's, tests/CMakeLists.txt), so none is left to end.
#include "test_processes.h"

void endLeftoverProcessesAfterEachTest() {}
