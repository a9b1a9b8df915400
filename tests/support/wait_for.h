// Waits for a condition that other threads make true; fails the test instead of hanging
// when it never comes (the bound is a safety net, not a speed requirement).
#pragma once

#include <chrono>
#include <thread>

namespace orv::test {

template <typename Pred>
bool wait_for(Pred pred) {
    for (int i = 0; i < 60000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

} // namespace orv::test
