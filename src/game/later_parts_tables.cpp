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

void later_asset_slots(AssetServices& s) { LATER_SLOT(s, 17, boot_fixup_tables); }
