// The ground animations of the field item layer: flights of items, the pop record that opens and
// closes holes, burying and planting, growth, the hole effect, rock hits, tree drops and shaking,
// and fading items.
#pragma once

#include <cstdint>

#include "bg_item/bg_item_common.h"

// Flight flags.
enum : uint16_t {
    kFlightGrow = 0x01,
    kFlightWobble = 0x02,
    kFlightNoPlace = 0x04,
    kFlightPlant = 0x08,
    kFlightSpin = 0x10,
    kFlightFade = 0x20,
    kFlightSpinDown = 0x40,
    kFlightSoundDelay = 0x80,
    kFlightSound1085 = 0x100,
    kFlightSlowFall = 0x200,
    kFlightLandingSound = 0x2000,
};

void field_item_anim_step(field_item_data* d, PlayState* play, int32_t steps);
void field_item_anim_draw(field_item_data* d, PlayState* play);
void field_item_anim_finish(field_item_data* d, PlayState* play);

// Starts a flight; the record, or null when the pool has none free.
field_item_flight* field_item_start_flight(field_item_data* d, field_item_flight* pool, int32_t count, uint16_t code,
                                           const Vec3f* start, const Vec3f* target, uint16_t flags, int16_t delay);
// The same with a duration of its own (0: the template's); the speeds follow it.
field_item_flight* field_item_flight_timed(field_item_data* d, field_item_flight* pool, int32_t count, uint16_t code,
                                           const Vec3f* start, const Vec3f* target, uint16_t flags, int16_t delay,
                                           int16_t duration);
// Burying and planting of an item code into a unit (mode 0 while playing, 1 when finishing).
void field_item_plant(field_item_data* d, uint16_t code, uint16_t unit_code, const Vec3f* position, int32_t mode);
// Pop record starts (mode 1 open, 2 close): 1 started, 0 refused.
int32_t field_item_pop_start(field_item_data* d, int32_t mode, uint16_t code, const Vec3f* position, int32_t duration,
                             int32_t delay);
int32_t field_item_growth_start(field_item_data* d, int32_t kind, uint16_t code, const Vec3f* position, int16_t tag);
void field_item_hole_effect_suspend(field_item_data* d);
void field_item_hole_effect_scan(field_item_data* d);
int32_t field_item_rock_hit(field_item_data* d, const Vec3f* position, int16_t direction);
// Tree drops of pool B; out gets the last target, or (-1, -1, -1) when the item fades.
void field_item_tree_drop(field_item_data* d, uint16_t code, int32_t ux, int32_t uz, int32_t count, int32_t mode,
                          Vec3f* out, Actor* attached);
void field_item_shake(field_item_data* d, uint16_t code, int32_t ux, int32_t uz, Vec3f* out);
int32_t field_item_fade_start(field_item_data* d, uint16_t code, const Vec3f* position);
// The free neighbour of a unit centre within 40 of the height: 1 found (out set), 0 none.
int32_t field_item_free_neighbour(Vec3f* out, const Vec3f* centre);
// The centre of the unit under a position at its flat ground height + 1; false outside the field.
bool field_item_unit_centre(Vec3f* out, const Vec3f* position);
