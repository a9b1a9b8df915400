// Stand-ins of the player actions' neighbours for the parts that are not built yet, in its least
// form: the balloon figure (22).
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/m_player_act.h"

namespace later {

// ---- Balloon figure (22) --------------------------------------------------------------------------
void balloon_let_go(Actor*, int32_t, const RotAngles*, int16_t, const Vec3f*, float, float) { LATER_REACHED(); }

} // namespace later

void later_player_act_slots(PlayerActNeighbours& n) { LATER_SLOT(n, 22, balloon_let_go); }
