// Stand-ins of the player actions' neighbours for the parts that are not built yet, each in its
// least form: the item hand-over (20) and the balloon figure (22).
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/m_player_act.h"

namespace later {

// ---- Item hand-over (20) -------------------------------------------------------------------------
int32_t handover_state() {
    LATER_REACHED();
    return 0;
}
int32_t handover_swap() {
    LATER_REACHED();
    return 0;
}
void handover_advance(int32_t) { LATER_REACHED(); }
void handover_set_state(int32_t) { LATER_REACHED(); }
int32_t handover_begin(uint16_t, int32_t, int32_t) {
    LATER_REACHED();
    return 0;
}
int32_t handover_special_class(uint16_t) {
    LATER_REACHED();
    return 0;
}
int32_t handover_keeps_player() {
    LATER_REACHED();
    return 0;
}

// ---- Balloon figure (22) --------------------------------------------------------------------------
void balloon_let_go(Actor*, int32_t, const RotAngles*, int16_t, const Vec3f*, float, float) { LATER_REACHED(); }

} // namespace later

void later_player_act_slots(PlayerActNeighbours& n) {
    LATER_SLOT(n, 20, handover_state);
    LATER_SLOT(n, 20, handover_swap);
    LATER_SLOT(n, 20, handover_advance);
    LATER_SLOT(n, 20, handover_set_state);
    LATER_SLOT(n, 20, handover_begin);
    LATER_SLOT(n, 20, handover_special_class);
    LATER_SLOT(n, 20, handover_keeps_player);
    LATER_SLOT(n, 22, balloon_let_go);
}
