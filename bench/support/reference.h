// Speed against the obvious reference, measured in the same run: the reference's median time
// is taken before the benchmark's loop, and the benchmark reports "ratio" = reference time /
// own time per iteration (1.0: as fast as the reference) with "reference_ms" beside it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace orv::bench {

template <class F>
double median_seconds(F&& f, int repetitions = 21) {
    using clock = std::chrono::steady_clock;
    f(); // warm caches and pages
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const auto t0 = clock::now();
        f();
        times.push_back(std::chrono::duration<double>(clock::now() - t0).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// Runs body once per iteration of the benchmark's loop and reports the ratio to the reference.
template <class F>
void run_against(benchmark::State& state, double reference_seconds, F&& body) {
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    for (auto _ : state) body();
    const double own = std::chrono::duration<double>(clock::now() - t0).count() /
                       static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["reference_ms"] = reference_seconds * 1e3;
    state.counters["ratio"] = own > 0 ? reference_seconds / own : 0;
}

// Runs the reference and the body alternately, once each per iteration of the benchmark's loop,
// so a change in the machine's load falls on both sides alike; reports the medians of each
// side ("reference_ms", "own_ms") and their ratio. The benchmark's own time covers both sides;
// `prepare` runs untimed before each side.
template <class R, class F, class P>
void run_interleaved(benchmark::State& state, R&& reference, F&& body, P&& prepare) {
    using clock = std::chrono::steady_clock;
    const auto seconds = [](auto&& f) {
        const auto t0 = clock::now();
        f();
        return std::chrono::duration<double>(clock::now() - t0).count();
    };
    std::vector<double> theirs, own;
    for (auto _ : state) {
        prepare();
        theirs.push_back(seconds(reference));
        prepare();
        own.push_back(seconds(body));
    }
    const auto median = [](std::vector<double>& v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double r = median(theirs), o = median(own);
    state.counters["reference_ms"] = r * 1e3;
    state.counters["own_ms"] = o * 1e3;
    state.counters["ratio"] = o > 0 ? r / o : 0;
}

template <class R, class F>
void run_interleaved(benchmark::State& state, R&& reference, F&& body) {
    run_interleaved(state, reference, body, [] {});
}

} // namespace orv::bench
