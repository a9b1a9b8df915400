/*
 * Derives game time from a replaceable monotonic source. Time is an accumulated amount plus the
 * scaled span since an origin; each effective change of speed or pause first folds the elapsed
 * span into that amount, so the clock never jumps. Readers share a lock and changes take it
 * exclusively.
 */
#include "console/clock/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <shared_mutex>

namespace vantor::clock {

namespace {

int64_t steady_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<TimeSource> g_source{&steady_now};

int64_t read_source() { return g_source.load(std::memory_order_acquire)(); }

struct Clock {
    std::shared_mutex lock;
    // The instance is built on first use, so game time counts from that moment unless reset.
    int64_t origin = read_source();
    int64_t accumulated = 0;
    double speed = 1.0;
    uint32_t pause = 0;

    // Clock time at source reading t; caller holds the lock.
    int64_t time_at(int64_t t) const {
        if (pause != 0 || speed == 0.0) return accumulated;
        // With accumulated 300, origin 1000 and speed 2, a reading of 1500 gives 300 + 500 * 2 =
        // 1300.
        return accumulated + static_cast<int64_t>(static_cast<double>(t - origin) * speed);
    }
    // Caller holds the lock exclusively.
    void rebase(int64_t t) {
        // Must run before origin, speed or pause changes, as time_at uses the old values. While
        // paused the amount stays and only the origin moves, which drops the paused span.
        accumulated = time_at(t);
        origin = t;
    }
};

Clock& instance() {
    static Clock clock;
    return clock;
}

} // namespace

int64_t now() {
    Clock& c = instance();
    std::shared_lock lock(c.lock);
    return c.time_at(read_source());
}

int64_t raw_now() { return read_source(); }

float speed() {
    Clock& c = instance();
    std::shared_lock lock(c.lock);
    return static_cast<float>(c.speed);
}

void set_speed(float value) {
    if (!std::isfinite(value) || value < 0.0f) return;
    Clock& c = instance();
    std::unique_lock lock(c.lock);
    double next = std::min(kMaxSpeed, static_cast<double>(value));
    if (next == c.speed) return;
    c.rebase(read_source());
    c.speed = next;
}

void set_pause_bit(uint32_t bits, bool on) {
    Clock& c = instance();
    std::unique_lock lock(c.lock);
    if (((c.pause & bits) != 0) == on) return;
    c.rebase(read_source());
    if (on)
        c.pause |= bits;
    else
        c.pause &= ~bits;
}

uint32_t pause_reasons() {
    Clock& c = instance();
    std::shared_lock lock(c.lock);
    return c.pause;
}

void set_time_source(TimeSource source) {
    // The source is stored before the reset so that the new origin is read from it; an origin from
    // another source would make the spans meaningless.
    g_source.store(source ? source : &steady_now, std::memory_order_release);
    reset();
}

void reset() {
    Clock& c = instance();
    std::unique_lock lock(c.lock);
    c.origin = read_source();
    c.accumulated = 0;
    c.pause = 0;
    c.speed = 1.0;
}

} // namespace vantor::clock
