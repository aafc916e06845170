// main.cpp — the benchmarks run in the program's floating-point mode on the headless machine.
#include <benchmark/benchmark.h>

#include "fpu/fpu.h"
#include "platform/pc.h"

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    platformStart();
    fpuInit();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
