// STEP_RING: a ring under a foot that steps on ground kinds 11 or 24.
#include "effect/ef_sets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"

// Requests one water ring when the ground kind matches and the effect service exists, then spawns
// its own instance whatever the kind. That instance is handed straight to the shared
// effect_set_ct.
int32_t ef_step_ring_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    if (effect_service() != nullptr && (param_a == 11 || param_a == 24))
        ef_request(WATER_RING, position, priority, 0, play, argument, 3, 0);
    return ef_spawn(STEP_RING, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_step_ring_ct(effect_instance* e, PlayState* play, const void* ct_arg) { effect_set_ct(e, play, ct_arg); }
