// The contract between the response engine and the transport that performs one HTTPS
// exchange: the request of one attempt, its time limits, the observer that receives the
// response as it arrives, and the outcome.
#pragma once

#include "framework/http/request.h"
#include "framework/task/task_signals.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::http::detail {

using Clock = std::chrono::steady_clock;

struct TransportTimeouts {
    int64_t connect_ms = 1;  // start of the exchange until the response headers, at least 1
    int64_t transfer_ms = 1; // silence between steps once the headers arrived, at least 1
    Clock::time_point deadline{};
    bool has_deadline = false;

    // Empty without a deadline; 0 once it passed; otherwise at least 1.
    std::optional<int64_t> remaining_ms(Clock::time_point now) const;
    // `limit` raised to 1, capped by `remaining_ms`, raised to 1 again.
    int64_t effective_ms(int64_t limit, Clock::time_point now) const;
    bool expired(Clock::time_point now) const;
};

struct TransportProgress {
    Clock::time_point started_at;
    Clock::time_point last_activity;
    bool response_started = false;

    explicit TransportProgress(Clock::time_point now = Clock::now()) : started_at(now), last_activity(now) {}
    void touch(Clock::time_point now) { last_activity = now; }
    void mark_response_started(Clock::time_point now) {
        touch(now);
        response_started = true;
    }
};

// Deadline passed, or the connect limit before the response began, or the transfer limit
// of silence after it.
bool timed_out(const TransportTimeouts& timeouts, const TransportProgress& progress, Clock::time_point now);

enum class TransportAction : int32_t { Proceed = 0, Stop = 1 };

// Receives the final response of one exchange. Calls come one at a time and never after the
// transport has returned.
class TransportObserver {
public:
    virtual ~TransportObserver() = default;
    virtual TransportAction on_response(uint32_t status, Headers headers) = 0;
    // `size` is at most 65,536; the bytes are valid only during the call.
    virtual TransportAction on_data(const char* data, uint64_t size) = 0;
};

struct TransportRequest {
    Method method = Method::Get;
    std::string_view url;
    std::string_view body; // sent only for Post
    Headers headers;
    bool decompress = false; // decode gzip and deflate response bodies
    const TransportTimeouts* timeouts = nullptr;
    TransportObserver* observer = nullptr;
    nimbrel::detail::TaskSignals* signals = nullptr; // only cancel_requested is read
};

struct TransportResult {
    Error error = Error::None;
    std::string message;
};

using Transport = std::function<TransportResult(const TransportRequest&)>;

inline constexpr uint64_t max_chunk_bytes = 65536;

} // namespace nimbrel::http::detail
