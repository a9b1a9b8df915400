// Native objects behind the game's console records, kept by record address for the whole run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "console/os/os_types.h"

namespace vantor::os {

using ThreadEntry = void* (*)(void*);

struct NativeThreadState {
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread; // empty when never started, detached or joined
    ThreadEntry entry = nullptr;
    void* argument = nullptr;
    uint8_t started = 0;
    // Raised by every create and cancel: a native thread of an older epoch no longer owns the
    // record and never writes to it again.
    uint64_t epoch = 0;
    // A resume that found the count at 0; the next self-suspension at count 0 consumes it.
    bool resume_pending = false;
};

struct NativeQueueState {
    std::mutex mutex;
    std::condition_variable not_full;
    std::condition_variable not_empty;
};

struct NativeMutexState {
    std::recursive_mutex mutex;
    // Native holder and depth, so an unlock from a thread that does not hold it is refused.
    std::atomic<std::thread::id> holder{};
    int32_t depth = 0;
};

struct NativeThreadQueueState {
    std::mutex mutex;
    std::condition_variable wake;
    uint64_t generation = 0;
};

struct NativeAlarmState {
    std::atomic<uint64_t> generation{0};
};

// Get-or-create lookups; the registry lock is held only inside each call.
NativeThreadState& thread_state(const OSThreadObject* record);
NativeQueueState& queue_state(const OSMessageQueueObject* record);
NativeMutexState& mutex_state(const OSMutexObject* record);
NativeThreadQueueState& thread_queue_state(const OSThreadQueueObject* record);
NativeAlarmState& alarm_state(const OSAlarmObject* record);

} // namespace vantor::os
