// How the program starts its threads: each gets its alternate signal stack before its body
// runs, so a fault on it, a stack overflow included, is still reported. Every thread the
// program creates is started here.
#pragma once

#include <functional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

#include "framework/crash/crash.h"

namespace nimbrel::crash {

// As std::thread(f, args...); may throw std::system_error.
template <typename F, typename... Args>
std::thread start_thread(F&& f, Args&&... args) {
    return std::thread([f = std::forward<F>(f), ... args = std::forward<Args>(args)]() mutable {
        prepare_thread();
        std::invoke(std::move(f), std::move(args)...);
    });
}

// As std::jthread(f, args...): a body that takes a std::stop_token first gets the thread's.
template <typename F, typename... Args>
std::jthread start_jthread(F&& f, Args&&... args) {
    return std::jthread([f = std::forward<F>(f), ... args = std::forward<Args>(args)](std::stop_token stop) mutable {
        prepare_thread();
        if constexpr (std::is_invocable_v<std::decay_t<F>, std::stop_token, std::decay_t<Args>...>) {
            std::invoke(std::move(f), std::move(stop), std::move(args)...);
        } else {
            std::invoke(std::move(f), std::move(args)...);
        }
    });
}

} // namespace nimbrel::crash
