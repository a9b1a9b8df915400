// The layer's game-time clock: monotonic nanoseconds that stand still while any pause reason
// is set and run faster or slower under a speed factor (0 to 16).
#pragma once

#include <cstdint>

namespace vantor::clock {

// Pause reasons.
inline constexpr uint32_t kPauseWindow = 1;        // the window is paused
inline constexpr uint32_t kPauseSurfaceHidden = 2; // the application's surface is not visible

inline constexpr double kMaxSpeed = 16.0;

// Monotonic nanoseconds; the default is the process's steady clock.
using TimeSource = int64_t (*)();

int64_t now();
int64_t raw_now();
float speed();
// Ignores values that are not finite or below 0; 0 stops the clock; values above 16 become 16.
void set_speed(float speed);
void set_pause_bit(uint32_t bits, bool on);
uint32_t pause_reasons();
// Replaces the time source (null restores the steady clock), then resets the clock.
void set_time_source(TimeSource source);
// Origin at the source's reading, time 0, no pause reasons, speed 1.
void reset();

} // namespace vantor::clock
