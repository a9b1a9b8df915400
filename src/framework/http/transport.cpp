/*
 * Does the time arithmetic for an exchange; the caller passes in the current time, so one clock
 * reading can serve several checks.
 */
#include "framework/http/transport.h"

#include <algorithm>

namespace nimbrel::http::detail {

std::optional<int64_t> TransportTimeouts::remaining_ms(Clock::time_point now) const {
    if (!has_deadline) return std::nullopt;
    if (now >= deadline) return 0;
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    // The cast drops fractions, so 0.4 ms left would read as 0, the value reserved for a passed
    // deadline.
    return std::max<int64_t>(ms, 1);
}

int64_t TransportTimeouts::effective_ms(int64_t limit, Clock::time_point now) const {
    int64_t value = std::max<int64_t>(limit, 1);
    // A limit of 30000 with 1200 ms left gives 1200; a passed deadline gives 0, which becomes 1
    // below.
    if (const auto remaining = remaining_ms(now)) value = std::min(value, *remaining);
    return std::max<int64_t>(value, 1);
}

bool TransportTimeouts::expired(Clock::time_point now) const { return has_deadline && now >= deadline; }

bool timed_out(const TransportTimeouts& timeouts, const TransportProgress& progress, Clock::time_point now) {
    if (timeouts.expired(now)) return true;
    if (progress.response_started)
        return now - progress.last_activity >= std::chrono::milliseconds(timeouts.transfer_ms);
    return now - progress.started_at >= std::chrono::milliseconds(timeouts.connect_ms);
}

} // namespace nimbrel::http::detail
