#include "port/main/fixed_step.h"

#include "console/clock/clock.h"

#include <atomic>

namespace hmts {

namespace {

constexpr int64_t kStartNs = 1'000'000'000;
std::atomic<int64_t> g_frames{0};

// Whole nanoseconds of n sixtieths of a second, without drift.
int64_t source() { return kStartNs + g_frames.load(std::memory_order_relaxed) * 1'000'000'000 / 60; }

} // namespace

void fixed_step_install() {
    g_frames = 0;
    vantor::clock::set_time_source(&source);
}

void fixed_step_advance() { g_frames.fetch_add(1, std::memory_order_relaxed); }

int64_t fixed_step_frames() { return g_frames.load(std::memory_order_relaxed); }

} // namespace hmts
