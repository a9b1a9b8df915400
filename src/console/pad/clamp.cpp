/*
 * Brings raw stick and trigger readings into fixed ranges and turns float values into the same
 * integer forms. Both pad clamps remove a dead zone and then limit the reach, one to an octagon,
 * the other to a circle.
 */
#include <cmath>

#include "console/pad/pad.h"

namespace vantor::pad {

namespace {
std::int8_t with_sign(std::int32_t magnitude, std::int8_t original) {
    return static_cast<std::int8_t>(original < 0 ? -magnitude : magnitude);
}
} // namespace

// The octagon reaches max on the axes and xy on the diagonals. With 72, 40 and 15, a stick at
// (127, 127) scales to (72, 72); d is 40 * 72 + 32 * 72 = 5184, above 40 * 72 = 2880, so both axes
// shrink to 2880 * 72 / 5184 = 40.
void clamp_stick(std::int8_t* px, std::int8_t* py, std::int32_t max, std::int32_t xy, std::int32_t min) {
    const std::int32_t ax = std::abs(static_cast<std::int32_t>(*px));
    const std::int32_t ay = std::abs(static_cast<std::int32_t>(*py));
    const std::int32_t dx = ax > min ? ax - min : 0;
    const std::int32_t dy = ay > min ? ay - min : 0;
    if (dx == 0 && dy == 0) {
        *px = *py = 0;
        return;
    }
    std::int32_t sx = max * dx / (127 - min);
    std::int32_t sy = max * dy / (127 - min);
    const std::int32_t d = xy * sy > xy * sx ? xy * sy + (max - xy) * sx : xy * sx + (max - xy) * sy;
    if (xy * max < d) {
        sx = xy * max * sx / d;
        sy = xy * max * sy / d;
    }
    *px = with_sign(sx, *px);
    *py = with_sign(sy, *py);
}

// Moves each axis toward zero by min, then scales a point beyond the radius back along its own
// direction.
void clamp_circle_stick(std::int8_t* px, std::int8_t* py, std::int32_t radius, std::int32_t min) {
    auto cut = [min](std::int32_t v) {
        if (-min < v && v < min) return 0;
        return v > 0 ? v - min : v + min;
    };
    std::int32_t x = cut(*px);
    std::int32_t y = cut(*py);
    const std::int32_t squared = x * x + y * y;
    if (radius * radius < squared) {
        const auto length = static_cast<std::int32_t>(std::sqrt(static_cast<double>(squared)));
        x = radius * x / length;
        y = radius * y / length;
    }
    *px = static_cast<std::int8_t>(x);
    *py = static_cast<std::int8_t>(y);
}

// The result runs from 0 to max - min: with 30 and 180, 30 gives 0 and 200 gives 150.
void clamp_trigger(std::uint8_t* t, std::int32_t min, std::int32_t max) {
    const std::int32_t v = *t;
    *t = static_cast<std::uint8_t>(v <= min ? 0 : (v < max ? v : max) - min);
}

void pad_clamp(PADStatusRecord status[4]) {
    for (int i = 0; i < 4; ++i) {
        PADStatusRecord& s = status[i];
        // A record with an error set keeps its values as they are.
        if (s.error != 0) continue;
        clamp_stick(&s.stick_x, &s.stick_y, 72, 40, 15);
        clamp_stick(&s.cstick_x, &s.cstick_y, 59, 31, 15);
        clamp_trigger(&s.trigger_l, 30, 180);
        clamp_trigger(&s.trigger_r, 30, 180);
    }
}

void pad_clamp_circle(PADStatusRecord status[4]) {
    for (int i = 0; i < 4; ++i) {
        PADStatusRecord& s = status[i];
        if (s.error != 0) continue;
        clamp_circle_stick(&s.stick_x, &s.stick_y, 56, 15);
        clamp_circle_stick(&s.cstick_x, &s.cstick_y, 44, 15);
        clamp_trigger(&s.trigger_l, 30, 180);
        clamp_trigger(&s.trigger_r, 30, 180);
    }
}

std::int8_t pad_stick_from_value(float value) {
    if (std::isnan(value)) return 0;
    // Limiting to 2 before scaling keeps infinities and huge values within what lroundf can
    // return.
    const float v = std::fmax(-2.0f, std::fmin(2.0f, value)) * 127.0f;
    const long r = std::lroundf(v);
    // Stops at -127, so the range is symmetric and -128 is not produced.
    return static_cast<std::int8_t>(r < -127 ? -127 : (r > 127 ? 127 : r));
}

std::uint8_t pad_trigger_from_value(float value) {
    if (std::isnan(value)) return 0;
    const float v = std::fmax(-2.0f, std::fmin(2.0f, value)) * 255.0f;
    const long r = std::lroundf(v);
    return static_cast<std::uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

} // namespace vantor::pad
