// Software frame pacing on the steady clock: keeps the cadence, catches up at most four late
// intervals without sleeping, and restarts the cadence after a longer stall.
#pragma once

#include <cstdint>
#include <functional>

namespace hmts {

class FrameLimiter {
public:
    using Now = std::function<std::int64_t()>;                     // steady clock, nanoseconds
    using SleepUntil = std::function<void(std::int64_t deadline)>; // returns at once when passed

    FrameLimiter();
    FrameLimiter(Now now, SleepUntil sleep_until);

    // Paces one frame at `limit` frames per second; 0 or less: no pacing, cadence cleared.
    void pace(int limit);
    std::int64_t deadline() const { return deadline_; }
    void reset() { deadline_ = 0; }

    static constexpr int kCatchUpIntervals = 4;

private:
    Now now_;
    SleepUntil sleep_until_;
    std::int64_t deadline_ = 0;
};

// The limiter of the frame hooks and the pre-launch loop.
FrameLimiter& frame_limiter();
// Paces at 60 while the 8-bit console's game state runs, else at pc_frame_limit.
void limit_frame_rate();

} // namespace hmts
