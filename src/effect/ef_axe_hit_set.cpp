// AXE_HIT_SET: the effects of an axe stroke by what it hit (param_b).
#include "effect/ef_sets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"

int32_t ef_axe_hit_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    if (effect_service() != nullptr) {
        const auto n = [&](int32_t count, int32_t type, int16_t a, int16_t b, int16_t at_angle) {
            effect_request_n(count, type, position, priority, at_angle, play, argument, a, b);
        };
        switch (param_b) {
        case 0: n(4, WOOD_CHIPS, param_a, 0, angle); break;
        case 1:
            if (param_a == 9) {
                n(5, TREE_LEAF, 9, 1, angle);
                if (effect_season() == 3) n(5, WINTER_TWIG, 9, 0, angle);
            }
            break;
        case 2:
            n(1, STAR, param_a, 0, static_cast<int16_t>(angle + 0x1000));
            n(1, STAR, param_a, 1, static_cast<int16_t>(angle + 0x1000));
            break;
        case 3: // the axe breaks: the two halves of the handle and a blade fragment
            for (int16_t piece = 0; piece < 3; piece++) n(1, AXE_PIECES, piece, 0, angle);
            break;
        default: break;
        }
    }
    return ef_spawn(AXE_HIT_SET, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_axe_hit_set_ct(effect_instance* e, PlayState* play, const void*) {
    // A breaking axe throws no petals.
    if (e->param_b != 3) effect_flower_petals(e, play, &e->pos, 2, 3);
    e->timer = 0;
}
