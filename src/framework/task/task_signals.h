// The signal block shared between an asynchronous task and the code that runs it.
#pragma once

#include <atomic>
#include <cstdint>

namespace nimbrel::detail {

struct TaskSignals {
    // Bytes received so far; added to by the running request.
    std::atomic<std::uint64_t> received{0};
    // Expected total bytes, valid while `total_known` is set. Written by the running
    // request and read by the task's holder on another thread, hence atomic.
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> total_known{false};
    // Set by the task's holder (or by the task pool when it stops); the running work polls
    // it and ends early.
    std::atomic<bool> cancel_requested{false};
};

} // namespace nimbrel::detail
