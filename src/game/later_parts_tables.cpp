// Stand-ins of the asset and control tables for the parts that are not built yet.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/svc_assets.h"

namespace later {

// Menu windows (subsystem 17): their tables that the boot widens are not there yet.
BootFixupTables boot_fixup_tables() {
    LATER_REACHED();
    return BootFixupTables{};
}

} // namespace later

int32_t tent_shop_sold_count(void) {
    LATER_REACHED();
    return 0;
}
LATER_CALL(19, tent_shop_sold_count);

void later_asset_slots(AssetServices& s) { LATER_SLOT(s, 17, boot_fixup_tables); }
