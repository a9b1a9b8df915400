#include "game/later_parts.h"
#include "game/menu_runtime.h"
#include "game/player_records.h"

uint8_t* submenu_design_record(submenu_manager* manager, int32_t slot) {
    uint8_t* record = player_current();
    if (record == nullptr) return nullptr;
    const uint8_t index = menu_runtime().submenu_design_byte(manager, slot);
    return record + 0x1240 + 544 * (index & 7);
}
