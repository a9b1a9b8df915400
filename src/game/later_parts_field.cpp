// The least forms of the modules the field calls before they land: the villagers' day set-up,
// visits and records.
#include "game/common_block.h"
#include "game/later_parts.h"
#include "game/m_field_info.h"
#include "game/m_sound.h"
#include "game/svc_furniture.h"

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"
#include <cstring>

void field_villager_day_setup(void) {}
int32_t npc_remembers_town(const uint8_t*) { return 0; }
uint16_t npc_record_clothing(const uint8_t*) { return 0; }
uint8_t* scene49_guest_bit(void) { return nullptr; }
