// Helpers for the console OS tests: waiting for a condition without fixed sleeps.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace os_test {

// Polls until pred holds; gives up after a generous bound so a broken build fails, not hangs.
inline bool eventually(const std::function<bool()>& pred) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace os_test
