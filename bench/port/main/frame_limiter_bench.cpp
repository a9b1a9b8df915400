// Cadence error of the software frame limiter at 60 fps with a fixed amount of work per
// frame: the difference between each frame's start interval and 1/60 s, mean and 99th
// percentile, in microseconds.
#include "port/main/frame_limiter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void work_for(std::chrono::microseconds amount) {
    // Half sleeping, half spinning, like a frame that waits on the GPU and then computes.
    auto end = Clock::now() + amount;
    std::this_thread::sleep_for(amount / 2);
    while (Clock::now() < end) {}
}

void BM_FrameLimiterCadence(benchmark::State& state) {
    const auto work = std::chrono::milliseconds(state.range(0));
    hmts::FrameLimiter limiter;
    std::vector<double> errors_us;
    Clock::time_point last{};
    bool first = true;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (!first) {
            double interval_us = std::chrono::duration<double, std::micro>(start - last).count();
            errors_us.push_back(std::abs(interval_us - 1e6 / 60.0));
        }
        first = false;
        last = start;
        work_for(work);
        limiter.pace(60);
    }
    if (errors_us.empty()) return;
    double mean = 0;
    for (double e : errors_us) mean += e;
    mean /= static_cast<double>(errors_us.size());
    std::sort(errors_us.begin(), errors_us.end());
    std::size_t p99 = std::min(errors_us.size() - 1, static_cast<std::size_t>(errors_us.size() * 0.99));
    state.counters["mean_err_us"] = mean;
    state.counters["p99_err_us"] = errors_us[p99];
}

BENCHMARK(BM_FrameLimiterCadence)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Iterations(180)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
