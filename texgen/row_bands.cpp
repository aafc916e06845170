// row_bands.cpp — the generator's worker threads: a heavy pass is cut into bands of rows that the
// calling thread and the workers claim one at a time.  Every band writes only its own rows of the
// result and reads only finished inputs, so the picture is the same bit for bit however the bands are
// shared out.  Workers are started on first use and stopped by releaseTextureGenerator.
//
// A job is published in one atomic word, job number << 32 | next unclaimed band.  A band is claimed by
// a compare-and-swap of that word, so a worker that wakes late can never claim a band of a finished
// job; the caller waits only until every band of its job is done, not for every worker.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "fpu/fpu.h"
#include "texgen/layer.h"

namespace {

constexpr uint32_t bandRows = 8;
constexpr uint32_t bandCount = textureSide / bandRows;
constexpr unsigned maxWorkers = 7;
// Jobs follow each other within microseconds while textures are generated, so a worker spins this many
// times (some hundreds of microseconds) for the next one before it goes to sleep.
constexpr uint32_t spinsBeforeSleep = 20000;

struct RowWorkers {
    std::vector<std::thread> threads;
    std::atomic<uint64_t> claim{bandCount};  // job number << 32 | next band; no band free at start
    std::atomic<uint32_t> bandsDone{0};
    std::atomic<bool> stopping{false};
    std::atomic<uint32_t> sleepers{0};
    std::mutex lock;  // only for sleeping and waking
    std::condition_variable wake;
    // The job being run: written before its claim word is published, left alone until all its bands
    // are done.
    void (*rowBand)(const void*, uint32_t, uint32_t) = nullptr;
    const void* context = nullptr;
    uint16_t controlWord = 0;  // the caller's floating-point mode, taken on for every band
    uint32_t mxcsr = 0;
};

RowWorkers* workers = nullptr;

uint32_t readMxcsr()
{
    uint32_t value = 0;
    asm volatile("stmxcsr %0" : "=m"(value));
    return value;
}

void takeMode(uint16_t controlWord, uint32_t mxcsr)
{
    asm volatile("fldcw %0" : : "m"(controlWord));
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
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
            takeMode(w.controlWord, w.mxcsr);
        }
        w.rowBand(w.context, band * bandRows, band * bandRows + bandRows);
        w.bandsDone.fetch_add(1);
        claim = w.claim.load();
    }
}

// Waits until a band is free (true) or the workers are to stop (false).
bool awaitWork(RowWorkers& w)
{
    for (uint32_t spin = 0; spin < spinsBeforeSleep; ++spin) {
        if (bandFree(w.claim.load()) || w.stopping.load()) {
            return !w.stopping.load();
        }
        asm volatile("pause");
    }
    std::unique_lock<std::mutex> hold(w.lock);
    ++w.sleepers;
    w.wake.wait(hold, [&] { return bandFree(w.claim.load()) || w.stopping.load(); });
    --w.sleepers;
    return !w.stopping.load();
}

void workerLoop(RowWorkers& w)
{
    while (awaitWork(w)) {
        runBands(w, true);
    }
}

RowWorkers* startWorkers()
{
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned count = cores > 1 ? std::min(cores - 1, maxWorkers) : 0;
    if (count == 0) {
        return nullptr;
    }
    auto* w = new RowWorkers;
    for (unsigned i = 0; i < count; ++i) {
        w->threads.emplace_back(workerLoop, std::ref(*w));
    }
    return w;
}

}  // namespace

void forEachRowBand(void (*rowBand)(const void*, uint32_t, uint32_t), const void* context)
{
    if (workers == nullptr) {
        workers = startWorkers();
    }
    if (workers == nullptr) {
        rowBand(context, 0, textureSide);
        return;
    }
    RowWorkers& w = *workers;
    w.rowBand = rowBand;
    w.context = context;
    w.controlWord = fpuReadControlWord();
    w.mxcsr = readMxcsr();
    w.bandsDone = 0;
    w.claim = ((w.claim.load() >> 32) + 1) << 32;  // the next job, from band 0
    if (w.sleepers.load() != 0) {
        std::lock_guard<std::mutex> hold(w.lock);
        w.wake.notify_all();
    }
    runBands(w, false);
    while (w.bandsDone.load() != bandCount) {
        asm volatile("pause");
    }
}

void stopRowWorkers()
{
    if (workers == nullptr) {
        return;
    }
    workers->stopping = true;
    {
        std::lock_guard<std::mutex> hold(workers->lock);
        workers->wake.notify_all();
    }
    for (std::thread& t : workers->threads) {
        t.join();
    }
    delete workers;
    workers = nullptr;
}
