#include "port/main/frame_limiter.h"

#include "framework/log/log.h"
#include "port/core/globals.h"

#include <chrono>
#include <thread>

namespace hmts {

namespace {

using SteadyNs = std::chrono::time_point<std::chrono::steady_clock, std::chrono::nanoseconds>;

std::int64_t steady_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void steady_sleep_until(std::int64_t deadline) {
    std::this_thread::sleep_until(SteadyNs(std::chrono::nanoseconds(deadline)));
}

} // namespace

FrameLimiter::FrameLimiter() : FrameLimiter(&steady_now, &steady_sleep_until) {}

FrameLimiter::FrameLimiter(Now now, SleepUntil sleep_until)
    : now_(std::move(now)), sleep_until_(std::move(sleep_until)) {}

void FrameLimiter::pace(int limit) {
    if (limit <= 0) {
        deadline_ = 0;
        return;
    }
    const std::int64_t interval = 1'000'000'000LL / limit;
    const std::int64_t now = now_();
    if (deadline_ != 0 && now <= deadline_ + kCatchUpIntervals * interval) {
        deadline_ += interval;
    } else {
        deadline_ = now + interval;
    }
    sleep_until_(deadline_);
}

FrameLimiter& frame_limiter() {
    static FrameLimiter limiter;
    return limiter;
}

// Every loop that draws frames (the game, the pre-launch screen, the verification) ends each frame
// here: the log file catches up at least once a second, then the frame is paced.
void limit_frame_rate() {
    nimbrel::log::flush_file_if_due();
    frame_limiter().pace(pc_fixed_60 != 0 ? 60 : pc_frame_limit);
}

} // namespace hmts
