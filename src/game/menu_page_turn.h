// The page turn of the catalogue and the drawer turn of the design storage: a 40-frame timer, the
// vertical offset E(t) = 100 x sin(t x pi / 40), and the page brought to the front of the order
// when the timer passes the half-way mark.
#pragma once

#include <cstdint>

inline constexpr int16_t kMenuTurnFrames = 40;

float menu_turn_offset(float t);
// Runs the timer down by the steps (not below 0), moves next to the front of the order (the
// entries before its old place shift back one) when the timer crosses from above 20 to 20 or
// below, and returns the offset for the window's position (0 once the timer is 0).
float menu_turn_step(int16_t* timer, uint8_t* order, int32_t count, uint8_t next, int32_t steps);
// The whole frame steps of this frame on an accumulator (1 without a running game state).
int32_t menu_frame_steps(float* accumulator);
// The frame factor of the running game state (1 without one).
float menu_frame_factor(void);
