// Stand-ins of the effect types whose procedures are not built yet (subsystem 25).
#include "game/later_parts_effects.h"

#include "effect/ef_util.h"
#include "game/later_parts.h"

// The angle parameter stays unnamed because it is not passed on. For example, the row (48,
// screen_text) becomes ef_screen_text_make, which spawns type 48 and returns what ef_spawn
// returns.
#define EFFECT_WAITING_DEFINE(type, name)                                                                              \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,           \
                             int16_t param_a, int16_t param_b) {                                                       \
        LATER_REACHED();                                                                                               \
        return ef_spawn(type, position, nullptr, play, nullptr, argument, priority, param_a, param_b);                 \
    }                                                                                                                  \
    LATER_CALL(25, ef_##name##_make);
// One function and one registration come from each row, so a type is added or dropped in the list
// alone.
EFFECT_WAITING_TYPES(EFFECT_WAITING_DEFINE)
#undef EFFECT_WAITING_DEFINE
