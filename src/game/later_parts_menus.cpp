// Stand-ins of the menus for the parts that are not built yet: the item tags' goods onto
// furniture (subsystem 23), in its least form.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/m_item_tag.h"
#include "game/m_tag_ground.h"
#include "game/m_tag_stall.h"
#include "game/menu_runtime.h"

namespace later {

// Goods onto furniture (subsystem 23) are not built: goods stay in the pockets.
int32_t furniture_take_goods(PlayState*, uint16_t, int32_t, int32_t, const Vec3f*) {
    LATER_REACHED();
    return 0;
}

} // namespace later

void later_tag_ground_slots(TagGroundNeighbours& s) { LATER_SLOT(s, 23, furniture_take_goods); }

void later_tag_stall_slots(TagStallNeighbours&) {}

void later_item_tag_slots(ItemTagParts& s) {}

void later_menu_runtime_slots(MenuRuntime& s) {}
