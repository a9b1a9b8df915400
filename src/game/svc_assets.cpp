#include "game/svc_assets.h"

#include "assets/actable.h"
#include "game/module_entry_points.h"
#include "game/svc_table.h"

// The menu windows' three tables and the map menu's house list that the boot widens and swaps are
// no assets of the catalogue: the least form counts its call and gives none, so nothing is
// touched.
namespace least {
BootFixupTables boot_fixup_tables() {
    LEAST_FORM_REACHED();
    return BootFixupTables{};
}
} // namespace least
LEAST_FORM_SLOT(13, boot_fixup_tables);

AssetServices asset_program_table() {
    AssetServices s{};
    s.boot_fixup_tables = &least::boot_fixup_tables;
    s.asset_swap_record_tables = [] { actable_swap_all(); };
    return s;
}

AssetServices& asset_services() { return service_table<AssetServices, asset_program_table>(); }
void install_asset_services(const AssetServices& table) { asset_services() = table; }

void asset_swap_record_tables(void) { asset_services().asset_swap_record_tables(); }
