// row_threads_windows.cpp — the worker bands' sleep on a word with WaitOnAddress, and the process's
// affinity mask.
#include "base/row_threads.h"

#include <windows.h>

#include <bit>

void sleepWhileUnchanged(std::atomic<uint32_t>& word, uint32_t seen)
{
    WaitOnAddress(reinterpret_cast<volatile VOID*>(&word), &seen, sizeof seen, INFINITE);
}

void wakeSleepers(std::atomic<uint32_t>& word)
{
    WakeByAddressAll(reinterpret_cast<PVOID>(&word));
}

unsigned usableCpus()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    }
    return 1;
}
