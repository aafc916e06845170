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

struct RowWorkers {
    std::mutex lock;
    std::condition_variable wake;      // a job was posted, or the workers are to stop
    std::condition_variable finished;  // the last worker has left the job
    std::vector<std::thread> threads;
    uint64_t generation = 0;  // counts jobs; every worker takes part in every job
    bool stopping = false;
    uint32_t workersInJob = 0;  // workers that have not yet left the current job
    // The job being run; unchanged until every worker has left it.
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

void workerLoop(RowWorkers& w)
{
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(w.lock);
            w.wake.wait(hold, [&] { return w.stopping || w.generation != seen; });
            if (w.stopping) {
                return;
            }
            seen = w.generation;
        }
        takeMode(w.controlWord, w.mxcsr);
        runBands(w);
        std::lock_guard<std::mutex> hold(w.lock);
        if (--w.workersInJob == 0) {
            w.finished.notify_one();
        }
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
    {
        std::lock_guard<std::mutex> hold(w.lock);
        w.rowBand = rowBand;
        w.context = context;
        w.controlWord = fpuReadControlWord();
        w.mxcsr = readMxcsr();
        w.nextBand = 0;
        w.workersInJob = static_cast<uint32_t>(w.threads.size());
        ++w.generation;
    }
    w.wake.notify_all();
    runBands(w);
    std::unique_lock<std::mutex> hold(w.lock);
    w.finished.wait(hold, [&] { return w.workersInJob == 0; });
}

void stopRowWorkers()
{
    if (workers == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(workers->lock);
        workers->stopping = true;
    }
    workers->wake.notify_all();
    for (std::thread& t : workers->threads) {
        t.join();
    }
    delete workers;
    workers = nullptr;
}
