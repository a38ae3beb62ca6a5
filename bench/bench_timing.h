// Timing shared by the benchmarks that compare two figures of one run by hand.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Runs work once untimed (textures resident, buffers grown, caches filled), then times it over the
// state's iterations; the mean in milliseconds.
template <class F>
double MeanMsAfterWarmUp(benchmark::State& state, F work)
{
    work();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    return total / double(state.iterations());
}
