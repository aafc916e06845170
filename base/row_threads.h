// row_threads.h — what the worker bands (row_bands.cpp) need of the operating system beyond threads:
// a sleep on a word and the wake of its sleepers, and the CPUs the process may run on
// (row_threads_linux.cpp, row_threads_windows.cpp).
#pragma once

#include <atomic>
#include <cstdint>

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a sleep word is 32 bits");

// Sleeps while `word` holds `seen`; may return early (the caller looks again).
void sleepWhileUnchanged(std::atomic<uint32_t>& word, uint32_t seen);

// Wakes every thread asleep on `word`.
void wakeSleepers(std::atomic<uint32_t>& word);

// The CPUs the process may run on (its affinity, not the machine's count), at least 1.
unsigned usableCpus();
