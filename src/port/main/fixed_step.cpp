#include "port/main/fixed_step.h"

#include "console/clock/clock.h"
#include "console/os/time_base.h"
#include "port/core/globals.h"

#include <atomic>

namespace hmts {

namespace {

constexpr int64_t kStartNs = 1'000'000'000;
std::atomic<int64_t> g_frames{0};

// Whole nanoseconds of n sixtieths of a second, without drift.
int64_t source() { return kStartNs + g_frames.load(std::memory_order_relaxed) * 1'000'000'000 / 60; }

} // namespace

int64_t fixed_step_origin(int64_t wall_units) {
    using namespace vantor::os;
    constexpr int64_t kUnitsPerDay = 86'400 * kUnitsPerSecond;
    const int64_t day = wall_units >= 0 ? wall_units / kUnitsPerDay : (wall_units + 1) / kUnitsPerDay - 1;
    int64_t year;
    int32_t month, mday;
    civil_from_days(day, &year, &month, &mday);
    int64_t seconds = (wall_units - day * kUnitsPerDay) / kUnitsPerSecond;
    if (pc_override_year > 0) year = pc_override_year;
    if (pc_override_month > 0) month = pc_override_month;
    if (pc_override_day > 0) mday = pc_override_day;
    if (pc_override_hour >= 0)
        seconds = pc_override_hour * 3600 + (pc_override_minute > 0 ? pc_override_minute * 60 : 0) +
                  (pc_override_second > 0 ? pc_override_second : 0);
    return days_from_civil(year, month, mday) * kUnitsPerDay + seconds * kUnitsPerSecond;
}

void fixed_step_install() {
    g_frames = 0;
    vantor::clock::set_time_source(&source);
    // The console's time base (and the game's random seed drawn from it) starts at the run's
    // given date and time, so a fixed-step run with both given is the same on every start.
    vantor::os::set_time_base_origin(fixed_step_origin(vantor::os::wall_clock_units()));
}

void fixed_step_advance() { g_frames.fetch_add(1, std::memory_order_relaxed); }

int64_t fixed_step_frames() { return g_frames.load(std::memory_order_relaxed); }

} // namespace hmts
