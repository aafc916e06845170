// row_bands.cpp — the generator's worker threads: a heavy pass is cut into bands of rows that the
// calling thread and the workers take one at a time.  Every band writes only its own rows of the result
// and reads only finished inputs, so the picture is the same bit for bit however the bands are shared
// out.  Workers are started on first use and stopped by releaseTextureGenerator.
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
// times (a few hundred microseconds) for the next one before it goes to sleep.
constexpr uint32_t spinsBeforeSleep = 20000;

struct RowWorkers {
    std::vector<std::thread> threads;
    std::atomic<uint64_t> generation{0};  // counts jobs; every worker takes part in every job
    std::atomic<bool> stopping{false};
    std::atomic<uint32_t> workersInJob{0};  // workers that have not yet left the current job
    std::atomic<uint32_t> sleepers{0};
    std::mutex lock;                 // only for sleeping and waking
    std::condition_variable wake;
    // The job being run; written before generation is advanced, unchanged until every worker has left.
    void (*rowBand)(const void*, uint32_t, uint32_t) = nullptr;
    const void* context = nullptr;
    uint16_t controlWord = 0;  // the caller's floating-point mode, taken on by every worker
    uint32_t mxcsr = 0;
    std::atomic<uint32_t> nextBand{0};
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

void runBands(RowWorkers& w)
{
    for (uint32_t band; (band = w.nextBand.fetch_add(1)) < bandCount;) {
        w.rowBand(w.context, band * bandRows, band * bandRows + bandRows);
    }
}

// Waits until a job later than seen is posted (true) or the workers are to stop (false).
bool awaitJob(RowWorkers& w, uint64_t seen)
{
    for (uint32_t spin = 0; spin < spinsBeforeSleep; ++spin) {
        if (w.generation.load() != seen || w.stopping.load()) {
            return !w.stopping.load();
        }
        asm volatile("pause");
    }
    std::unique_lock<std::mutex> hold(w.lock);
    ++w.sleepers;
    w.wake.wait(hold, [&] { return w.generation.load() != seen || w.stopping.load(); });
    --w.sleepers;
    return !w.stopping.load();
}

void workerLoop(RowWorkers& w)
{
    uint64_t seen = 0;
    while (awaitJob(w, seen)) {
        seen = w.generation.load();
        takeMode(w.controlWord, w.mxcsr);
        runBands(w);
        --w.workersInJob;
    }
}

void wakeSleepers(RowWorkers& w)
{
    if (w.sleepers.load() != 0) {
        std::lock_guard<std::mutex> hold(w.lock);
        w.wake.notify_all();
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
    w.nextBand = 0;
    w.workersInJob = static_cast<uint32_t>(w.threads.size());
    ++w.generation;
    wakeSleepers(w);
    runBands(w);
    // The job's record is reused by the next job: wait until every worker has left this one.
    while (w.workersInJob.load() != 0) {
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
