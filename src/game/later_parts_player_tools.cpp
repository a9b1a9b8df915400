// Stand-ins of the tool actions' neighbours for the parts that are not built yet, each in its
// least form: the hit marks of struck outdoor objects (22).
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/m_player_tools.h"

namespace later {

void actor_hit_mark(Actor*, int32_t) { LATER_REACHED(); }

} // namespace later

void later_player_tool_slots(PlayerToolNeighbours& n) { LATER_SLOT(n, 22, actor_hit_mark); }
