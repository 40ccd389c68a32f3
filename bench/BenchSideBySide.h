// Ours beside an anchor in one benchmark: each iteration runs a block of
// ours and a block of the anchor's (in turns first and second), so both see
// the same machine, the same pinning and the same moment's load. Reports
// each one's nanoseconds an operation and the ratio, ours / anchor (below 1:
// ours is faster); with repetitions, take the ratio's median.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace bench_support {

template <class Ours, class Anchor>
void RunSideBySide(benchmark::State& state, int64_t opsPerBlock, Ours&& ours, Anchor&& anchor)
{
    using Clock = std::chrono::steady_clock;
    auto timed = [opsPerBlock](auto& run) {
        const Clock::time_point start = Clock::now();
        for (int64_t i = 0; i < opsPerBlock; ++i)
            run();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    double oursNs = 0.0;
    double anchorNs = 0.0;
    int64_t blocks = 0;
    for (auto _ : state) {
        if (blocks % 2 == 0) {
            oursNs += timed(ours);
            anchorNs += timed(anchor);
        } else {
            anchorNs += timed(anchor);
            oursNs += timed(ours);
        }
        ++blocks;
    }
    const double ops = double(blocks) * double(opsPerBlock);
    state.counters["ours_ns"] = ops > 0 ? oursNs / ops : 0.0;
    state.counters["anchor_ns"] = ops > 0 ? anchorNs / ops : 0.0;
    state.counters["ratio"] = anchorNs > 0 ? oursNs / anchorNs : 0.0;
}

} // namespace bench_support
