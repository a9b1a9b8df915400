// Stand-ins of the asset, control and furniture tables for the parts that are not built yet.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/svc_assets.h"
#include "game/svc_control.h"
#include "game/svc_furniture.h"

namespace later {

// Menu windows (subsystem 17): their tables that the boot widens are not there yet.
BootFixupTables boot_fixup_tables() {
    LATER_REACHED();
    return BootFixupTables{};
}

// Control actors (subsystem 20): the weather actor never changes the shown weather.
int32_t weather_is_changing() {
    LATER_REACHED();
    return 0;
}

// Furniture (subsystem 23): no furniture codes, no manager, no room.
int32_t furniture_item_size_class(uint16_t) {
    LATER_REACHED();
    return -1;
}
void furniture_reload_banks() { LATER_REACHED(); }
int32_t furniture_table_present() {
    LATER_REACHED();
    return 0;
}
int32_t furniture_place_in_front(PlayState*, uint16_t, FurniturePlacement*) {
    LATER_REACHED();
    return -1;
}
int32_t furniture_queue_place(PlayState*, uint16_t, int32_t, const FurniturePlacement*) {
    LATER_REACHED();
    return 0;
}

} // namespace later

void block_spawner_request_rescan(void) { LATER_REACHED(); }
LATER_CALL(21, block_spawner_request_rescan);

void later_asset_slots(AssetServices& s) { LATER_SLOT(s, 17, boot_fixup_tables); }

void later_control_slots(ControlServices& s) { LATER_SLOT(s, 20, weather_is_changing); }

void later_furniture_slots(FurnitureServices& s) {
    LATER_SLOT(s, 23, furniture_item_size_class);
    LATER_SLOT(s, 23, furniture_reload_banks);
    LATER_SLOT(s, 23, furniture_table_present);
    LATER_SLOT(s, 23, furniture_place_in_front);
    LATER_SLOT(s, 23, furniture_queue_place);
}
