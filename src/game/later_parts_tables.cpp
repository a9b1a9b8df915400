// Stand-ins of the asset, control and field-item-layer tables for the parts that are not built yet.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/svc_assets.h"
#include "game/svc_control.h"
#include "actor/structure/svc_bg_item.h"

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

// Field item layers (subsystem 26): structures draw no shadow.
void draw_shadow(PlayState*, const structure_shadow_record*, int32_t) { LATER_REACHED(); }

} // namespace later

int32_t tent_shop_sold_count(void) {
    LATER_REACHED();
    return 0;
}
LATER_CALL(19, tent_shop_sold_count);

void later_asset_slots(AssetServices& s) { LATER_SLOT(s, 17, boot_fixup_tables); }

void later_control_slots(ControlServices& s) { LATER_SLOT(s, 20, weather_is_changing); }

void later_bg_item_slots(BgItemServices& s) { LATER_SLOT(s, 26, draw_shadow); }
