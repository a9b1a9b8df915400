// The signal block shared between an asynchronous task and the code that runs it.
#pragma once

#include <atomic>

namespace nimbrel::detail {

struct TaskSignals {
    // Raised by the task pool when it stops; the task's work polls it and ends early.
    std::atomic<bool> cancel_requested{false};
};

}  // namespace nimbrel::detail
