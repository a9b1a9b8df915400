// LAKE_MOON_EVENT: the moon's reflection of an event, with the second texture set; 80 frames of
// ending after its kill.
#include "effect/ef_night.h"
#include "effect/ef_util.h"

int32_t ef_lake_moon_event_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                                int16_t param_a, int16_t param_b) {
    return ef_spawn(LAKE_MOON_EVENT, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}
void ef_lake_moon_event_ct(effect_instance* e, PlayState*, const void*) { lake_moon_ct(e); }
void ef_lake_moon_event_move(effect_instance* e, PlayState* play) { lake_moon_move(e, play); }
void ef_lake_moon_event_draw(effect_instance* e, PlayState* play) { lake_moon_draw(e, play, 1); }
