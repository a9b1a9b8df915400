// Stand-ins of the asset and control tables for the parts that are not built yet.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/svc_assets.h"
#include "game/svc_control.h"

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

} // namespace later

int32_t tent_shop_sold_count(void) {
    LATER_REACHED();
    return 0;
}
LATER_CALL(19, tent_shop_sold_count);

void later_asset_slots(AssetServices& s) { LATER_SLOT(s, 17, boot_fixup_tables); }

void later_control_slots(ControlServices& s) { LATER_SLOT(s, 20, weather_is_changing); }
