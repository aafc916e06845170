// row_bands_one_thread.cpp — the worker bands of a build with one thread (the WebAssembly build: a
// browser gives a page's program no threads of its own unless the page is cross-origin isolated): the
// caller runs each pass over all its rows in one call.  That is the outcome the bands promise, and what
// the threaded form does on one CPU.
#include "base/base.h"

void forEachRowBand(void (*rowBand)(const void*, uint32_t, uint32_t), const void* context)
{
    rowBand(context, 0, bandedRows);
}

void startRowWorkers() {}

unsigned rowWorkerCount()
{
    return 0;
}

void stopRowWorkers() {}
