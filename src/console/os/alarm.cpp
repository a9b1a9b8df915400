/*
 * Runs one-shot callbacks at their due times from one detached thread. Arming turns a tick count
 * into an absolute nanosecond time and files it in a map sorted by that time; the thread sleeps
 * until the first entry is due, removes it and calls its handler. Each alarm also has a generation
 * counter, raised on create, arm and cancel, which lets the thread drop an entry that was
 * superseded after it left the map. The map is touched only under the dispatcher's mutex, while
 * handlers run outside it.
 */
#include "console/os/alarm.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "console/os/registry.h"
#include "console/os/time_base.h"
#include "framework/crash/thread_start.h"

namespace vantor::os {
namespace {

int64_t steady_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<alarm::TimeSource> g_time_source{nullptr};

int64_t monotonic_now() {
    const alarm::TimeSource source = g_time_source.load();
    return source != nullptr ? source() : steady_now();
}

// now + ticks in nanoseconds, saturated instead of overflowing for absurd delays.
int64_t due_time(int64_t now, int64_t ticks) {
    const double due = static_cast<double>(now) +
                       std::trunc(static_cast<double>(ticks) * 1'000'000'000.0 / static_cast<double>(kTicksPerSecond));
    // The limit lies a little below the int64_t maximum of about 9.223e18, which leaves room for
    // the rounding of the double sum before the exact integer addition below.
    if (due >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (due <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return now + static_cast<int64_t>(
                     std::trunc(static_cast<double>(ticks) * 1'000'000'000.0 / static_cast<double>(kTicksPerSecond)));
}

// Longest single wait of the dispatcher; it simply looks again afterwards.
constexpr int64_t kMaxWaitNs = int64_t{3600} * 1'000'000'000;

// One arming. It counts only while *generation still equals armed_generation, so the counter must
// outlive the entry.
struct Entry {
    OSAlarmObject* alarm;
    OSAlarmHandler handler;
    std::atomic<uint64_t>* generation;
    uint64_t armed_generation;
};

class AlarmDispatcher {
public:
    AlarmDispatcher() {
        // Started in the constructor body, when the mutex, condition variable and map already
        // exist, because run() uses them at once.
        nimbrel::crash::start_thread([this] { run(); }).detach();
    }

    // The handler, the new generation and the schedule change under one lock: of two armings
    // at once, the one scheduled last also holds the current generation.
    void arm(OSAlarmObject* alarm, int64_t due, OSAlarmHandler handler, std::atomic<uint64_t>& generation) {
        {
            std::lock_guard lock(mutex_);
            alarm->handler = handler;
            // fetch_add returns the old value: a counter at 4 becomes 5 and the entry stores 5. A
            // later arm or cancel makes it 6 and this entry is stale.
            const uint64_t armed = generation.fetch_add(1) + 1;
            remove_locked(alarm);
            schedule_.emplace(due, Entry{alarm, handler, &generation, armed}); // after entries due at once
        }
        wake_.notify_one();
    }

    // Needs no wake: if the thread wakes for the removed entry, it looks at the map again and goes
    // back to waiting. A handler that has already started is not stopped.
    void cancel(OSAlarmObject* alarm, std::atomic<uint64_t>& generation) {
        std::lock_guard lock(mutex_);
        generation.fetch_add(1);
        remove_locked(alarm);
    }

    // Taking the lock orders the wake after the dispatcher's clock read or before it.
    void wake() {
        std::lock_guard lock(mutex_);
        wake_.notify_one();
    }

private:
    void remove_locked(OSAlarmObject* alarm) {
        for (auto it = schedule_.begin(); it != schedule_.end();) {
            it = it->second.alarm == alarm ? schedule_.erase(it) : std::next(it);
        }
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (schedule_.empty()) {
                wake_.wait(lock);
                continue;
            }
            auto first = schedule_.begin();
            const int64_t now = monotonic_now();
            if (first->first > now) {
                const int64_t remaining = first->first - now;
                // The wait releases the mutex, so an earlier alarm can be filed and cut it short.
                // With 5400 s remaining it waits 3600 s, then the rest.
                wake_.wait_for(lock, std::chrono::nanoseconds(remaining < kMaxWaitNs ? remaining : kMaxWaitNs));
                continue;
            }
            const Entry entry = first->second;
            schedule_.erase(first);
            // Unlocked so that the handler can itself arm or cancel alarms without deadlocking on
            // this mutex. The generation check follows because a cancel can slip in from here on.
            lock.unlock();
            if (entry.generation->load() == entry.armed_generation && entry.handler != nullptr) {
                entry.handler(entry.alarm, nullptr);
            }
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<int64_t, Entry> schedule_;
};

AlarmDispatcher& dispatcher() {
    static AlarmDispatcher* instance = new AlarmDispatcher; // never destroyed: its thread runs to exit
    return *instance;
}

} // namespace

namespace alarm {

void set_time_source(TimeSource source) { g_time_source.store(source); }

void wake() { dispatcher().wake(); }

} // namespace alarm
} // namespace vantor::os

using namespace vantor::os;

extern "C" {

void os_create_alarm(OSAlarmObject* alarm) {
    if (alarm == nullptr) return;
    NativeAlarmState& native = alarm_state(alarm);
    std::memset(static_cast<void*>(alarm), 0, sizeof *alarm);
    // A pending entry stays in the schedule, but the raised generation makes run() discard it when
    // it comes due.
    native.generation.fetch_add(1);
}

void os_set_alarm(OSAlarmObject* alarm, int64_t ticks, OSAlarmHandler handler) {
    if (alarm == nullptr) return;
    NativeAlarmState& native = alarm_state(alarm); // the registry lock, before the dispatcher's
    const int64_t now = monotonic_now();
    dispatcher().arm(alarm, due_time(now, ticks), handler, native.generation);
}

void os_cancel_alarm(OSAlarmObject* alarm) {
    if (alarm == nullptr) return;
    NativeAlarmState& native = alarm_state(alarm);
    dispatcher().cancel(alarm, native.generation);
}

} // extern "C"
