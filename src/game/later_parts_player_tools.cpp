// Stand-ins of the tool actions' neighbours for the parts that are not built yet, each in its
// least form: the hit marks of struck outdoor objects (22) and the field item layer's put and
// dig-up calls (26).
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/m_player_tools.h"

namespace later {

void actor_hit_mark(Actor*, int32_t) { LATER_REACHED(); }
void put_item_at(uint16_t, const Vec3f*, const Vec3f*) { LATER_REACHED(); }
void dig_up(uint16_t, const Vec3f*, int32_t, int32_t) { LATER_REACHED(); }

} // namespace later

void later_player_tool_slots(PlayerToolNeighbours& n) {
    LATER_SLOT(n, 22, actor_hit_mark);
    LATER_SLOT(n, 26, put_item_at);
    LATER_SLOT(n, 26, dig_up);
}
