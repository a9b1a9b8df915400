// The menus' tables hold no stand-ins: every call they make is built or has its least form in its
// own module.
#include "game/later_parts.h"
#include "game/m_item_tag.h"
#include "game/m_tag_ground.h"
#include "game/m_tag_stall.h"
#include "game/menu_runtime.h"

void later_tag_ground_slots(TagGroundNeighbours&) {}

void later_tag_stall_slots(TagStallNeighbours&) {}

void later_item_tag_slots(ItemTagParts&) {}

void later_menu_runtime_slots(MenuRuntime&) {}
