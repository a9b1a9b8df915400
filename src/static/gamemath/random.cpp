/*
 * Advances one shared 32-bit linear congruential state and shapes it into floats; an installed
 * source replaces the draw of random_float01 only.
 */
#include <cstring>

#include "console/os/compat.h"
#include "static/gamemath/gamemath.h"

namespace {
uint32_t g_state = 1;
float (*g_source)(void) = nullptr;

float from_bits(uint32_t state, float minus) {
    // The top 23 bits become the mantissa of a float in [1, 2), so subtracting 1.5 gives [-0.5,
    // 0.5).
    const uint32_t bits = (state >> 9) | 0x3F800000u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - minus;
}
} // namespace

uint32_t random_u32(void) {
    g_state = g_state * 1664525u + 1013904223u;
    return g_state;
}
float random_float01(void) { return g_source != nullptr ? g_source() : from_bits(random_u32(), 1.0f); }
void random_set_source(float (*source)(void)) { g_source = source; }
float random_float_centered(void) { return from_bits(random_u32(), 1.5f); }
void random_set_seed(uint32_t seed) { g_state = seed; }
uint32_t random_seed_from_clock(void) {
    g_state = static_cast<uint32_t>(os_compat_get_time());
    return g_state;
}
