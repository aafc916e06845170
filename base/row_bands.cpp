// row_bands.cpp — the start-up's worker threads: a heavy pass of the texture generator or of a table
// set-up is cut into bands of rows that the calling thread and the workers claim one at a time.  Every
// band writes only its own rows of the result and reads only finished inputs, so the picture is the
// same bit for bit however the bands are shared out.  Workers are started by startRowWorkers (main()
// calls it before the sound's libraries load) or on first use, and stopped by releaseTextureGenerator.
//
// A job is published in one atomic word, job number << 32 | next unclaimed band.  A band is claimed by
// a compare-and-swap of that word, so a worker that wakes late can never claim a band of a finished
// job; the caller waits only until every band of its job is done, not for every worker.
//
// There is one worker fewer than the CPUs the process may run on (its affinity mask, not the machine's
// count): with more threads than CPUs a spinning worker would take the CPU from the caller, which has
// the same bands to do.  On one CPU there are no workers and the caller runs every band itself.
//
// Idle workers sleep on a word of their own (a futex, or Windows' WaitOnAddress: row_threads.h) rather
// than a condition variable: the pool is static, and a condition variable with sleepers would block the
// exit of a process that ends without stopping them.
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "base/base.h"
#include "base/row_threads.h"
#include "fpu/fpu.h"

namespace {

// The hint a spinning thread gives its core (x86's pause, aarch64's yield); elsewhere it spins without.
inline void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

constexpr uint32_t bandRows = 8;
constexpr uint32_t bandCount = bandedRows / bandRows;
constexpr unsigned maxWorkers = 7;
// Jobs follow each other within tens of microseconds while a script runs, so a worker that finds no
// band looks for the next job this long before it goes to sleep.
constexpr std::chrono::microseconds spinBeforeSleep{50};

struct RowWorkers {
    std::array<pthread_t, maxWorkers> threads;  // plain handles: nothing to destroy at process exit
    unsigned count;                             // threads running
    bool started;
    std::atomic<uint64_t> claim{bandCount};  // job number << 32 | next band; no band free at start
    std::atomic<uint32_t> bandsDone{0};
    std::atomic<bool> stopping{false};
    std::atomic<uint32_t> sleepers{0};
    std::atomic<uint32_t> wakeCount{0};  // the sleep word: moves on with every job and at the stop
    // The job being run: written before its claim word is published, left alone until all its bands
    // are done.
    void (*rowBand)(const void*, uint32_t, uint32_t) = nullptr;
    const void* context = nullptr;
    FpuMode mode{};  // the caller's floating-point mode, taken on for every band
};
RowWorkers rowWorkers;

void wakeAll(RowWorkers& w)
{
    w.wakeCount.fetch_add(1);
    if (w.sleepers.load() != 0) {
        wakeSleepers(w.wakeCount);
    }
}

bool bandFree(uint64_t claim)
{
    return static_cast<uint32_t>(claim) < bandCount;
}

// Claims and runs bands of the published job until none is left.
void runBands(RowWorkers& w, bool takeCallersMode)
{
    uint64_t claim = w.claim.load();
    while (bandFree(claim)) {
        if (!w.claim.compare_exchange_weak(claim, claim + 1)) {
            continue;  // claim now holds the current word
        }
        const auto band = static_cast<uint32_t>(claim);
        if (takeCallersMode) {
            fpuLoadMode(w.mode);
        }
        w.rowBand(w.context, band * bandRows, band * bandRows + bandRows);
        w.bandsDone.fetch_add(1);
        claim = w.claim.load();
    }
}

// Waits until a band is free (true) or the workers are to stop (false).
bool awaitWork(RowWorkers& w)
{
    const auto sleepAt = std::chrono::steady_clock::now() + spinBeforeSleep;
    for (uint32_t spin = 1;; ++spin) {
        if (bandFree(w.claim.load()) || w.stopping.load()) {
            return !w.stopping.load();
        }
        spinPause();
        if (spin % 64 == 0 && std::chrono::steady_clock::now() >= sleepAt) {
            break;
        }
    }
    for (;;) {
        // A job published after `seen` was read changes the word, so the sleep returns at once.
        const uint32_t seen = w.wakeCount.load();
        w.sleepers.fetch_add(1);
        const bool ready = bandFree(w.claim.load()) || w.stopping.load();
        if (!ready) {
            sleepWhileUnchanged(w.wakeCount, seen);
        }
        w.sleepers.fetch_sub(1);
        if (ready || bandFree(w.claim.load()) || w.stopping.load()) {
            return !w.stopping.load();
        }
    }
}

void* workerMain(void*)
{
    while (awaitWork(rowWorkers)) {
        runBands(rowWorkers, true);
    }
    return nullptr;
}

void startWorkers(RowWorkers& w)
{
    w.started = true;
    w.stopping = false;
    const unsigned wanted = std::min(usableCpus() - 1, maxWorkers);
    for (w.count = 0; w.count < wanted; ++w.count) {
        if (pthread_create(&w.threads[w.count], nullptr, workerMain, nullptr) != 0) {
            break;  // fewer workers; the caller does what they would have done
        }
    }
}

}  // namespace

void startRowWorkers()
{
    if (!rowWorkers.started) {
        startWorkers(rowWorkers);
    }
}

void forEachRowBand(void (*rowBand)(const void*, uint32_t, uint32_t), const void* context)
{
    RowWorkers& w = rowWorkers;
    startRowWorkers();
    if (w.count == 0) {
        rowBand(context, 0, bandedRows);
        return;
    }
    w.rowBand = rowBand;
    w.context = context;
    w.mode = fpuSaveMode();
    w.bandsDone = 0;
    w.claim = ((w.claim.load() >> 32) + 1) << 32;  // the next job, from band 0
    wakeAll(w);
    runBands(w, false);
    // Only bands that workers claimed are left; one whose worker lost its CPU may take a while.
    for (uint32_t spin = 1; w.bandsDone.load() != bandCount; ++spin) {
        spinPause();
        if (spin % 1024 == 0) {
            std::this_thread::yield();
        }
    }
}

unsigned rowWorkerCount()
{
    return rowWorkers.count;
}

void stopRowWorkers()
{
    RowWorkers& w = rowWorkers;
    if (!w.started) {
        return;
    }
    w.stopping = true;
    wakeAll(w);
    for (unsigned i = 0; i < w.count; ++i) {
        pthread_join(w.threads[i], nullptr);
    }
    w.count = 0;
    w.started = false;
}
