// What the marks left on the ground share: which ground takes a mark, the tilt of the ground
// under a mark, the mark colours, the landing test of thrown drops and clumps, and the debug size
// factor.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "effect/ef_draw.h"
#include "effect/ef_effect.h"

// Snow (grass kinds 0-3 in winter) or sand (11, 22, any season).
bool effect_ground_takes_mark(int32_t kind);
inline bool effect_ground_is_sand(int32_t kind) { return kind == 11 || kind == 22; }
// The mean tilts about x and z of the ground at position + (2, 0, -2), (-2, 0, -2), (0, 0, 2)
// (sums divided by 3, toward zero).
void effect_ground_tilt(const Vec3f* position, int16_t* tilt_x, int16_t* tilt_z);
// The mark colour word (red high) with an alpha: sand (70, 50, 50), snow (0, 50, 100).
uint32_t effect_mark_colour(bool sand, uint8_t alpha);
// The start of a footprint: nothing (timer 0) on ground that takes no mark, else the print lies
// 2 above the ground on its tilt (work[0] about x, work[1] about z), work[2] the heading, work[3]
// 1 on sand, for 160 sub-steps.
void effect_print_start(effect_instance* effect, int32_t kind, int16_t heading);
// Draws a print (nothing for a refused one): T(pos) Rx(work[0]) Ry(work[2]) Rz(work[1]) S(scale), the mark colour at alpha,
// the environment white when asked, the model.
void effect_print_draw(effect_instance* effect, PlayState* play, const Vec3f& scale, uint8_t alpha, bool white_env,
                       const EffectModel* model);
// The size factor of the marks and sprays: 1 + debug register 3195 / 100.
float effect_size_factor(void);

// A thrown drop or clump's kind: the random spread and base of its upward speed, its speed along
// its direction, its push along the request's angle.
struct EffectThrow {
    float spread, base, sideways, push;
};
// The directions of the thrown drops and clumps by index, added to the request's angle.
extern const int16_t effect_throw_directions[12];
// The start of a thrown drop or clump from param_b (the kind in the top four bits, the direction
// index below), for 50 steps: work[2] kind, work[3] index, landing count 0 and toggle 1, the velocity from the
// kind turned to its direction and pushed along the angle, the position jittered up to 3 on x and
// z, offset.y the ground level + 3. Past the ends of the tables it makes nothing (timer 0).
void effect_thrown_start(effect_instance* effect, int16_t angle, const EffectThrow* kinds, int32_t kind_count,
                         int32_t direction_count, float gravity);

// A drop or clump thrown onto the ground, stepped once per sub-step (not scaled by the frame
// factor): work[0] landing count (0 in flight), work[1] half-step toggle; offset.x the height
// before the last step, offset.y the ground level + 3, offset.z the level of the step before.
// After touch-down the count rises every second step; it ends two steps after reaching 6. A first
// touch-down on water rings 14 further on z.
void effect_thrown_step(effect_instance* effect, PlayState* play);
