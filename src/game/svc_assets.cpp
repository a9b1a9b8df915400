#include "game/svc_assets.h"

#include "assets/actable.h"
#include "game/later_parts.h"
#include "game/svc_table.h"

AssetServices asset_program_table() {
    AssetServices s{};
    later_asset_slots(s);
    s.asset_swap_record_tables = [] { actable_swap_all(); };
    return s;
}

AssetServices& asset_services() { return service_table<AssetServices, asset_program_table>(); }
void install_asset_services(const AssetServices& table) { asset_services() = table; }

void asset_swap_record_tables(void) { asset_services().asset_swap_record_tables(); }
