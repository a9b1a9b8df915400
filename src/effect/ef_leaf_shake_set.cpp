// LEAF_SHAKE_SET: leaves (and in winter twigs) shaken off a bush as some player actions start.
#include "effect/ef_sets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"

// Makes its leaves and twigs in the make itself, before spawning, and then spawns the set whatever
// was requested. Leaves need an effect service and param_a 9; season 3 adds the twigs. The ct just
// hands over to the shared set code.
int32_t ef_leaf_shake_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                               int16_t param_a, int16_t param_b) {
    if (effect_service() != nullptr && param_a == 9) {
        effect_request_n(3, TREE_LEAF, position, priority, angle, play, argument, 9, 1);
        if (effect_season() == 3) effect_request_n(3, WINTER_TWIG, position, priority, angle, play, argument, 9, 0);
    }
    return ef_spawn(LEAF_SHAKE_SET, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_leaf_shake_set_ct(effect_instance* e, PlayState* play, const void* ct_arg) { effect_set_ct(e, play, ct_arg); }
