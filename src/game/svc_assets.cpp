#include "game/svc_assets.h"
#include "game/svc_table.h"

#include "assets/actable.h"
#include "assets/asset_read.h"

AssetServices asset_standins() {
    AssetServices s{};
    s.boot_fixup_tables = [] { return BootFixupTables{}; };
    s.asset_read = [](const char*, void*, uint32_t, uint32_t, int32_t, int32_t) {};
    s.asset_swap_record_tables = [] {};
    return s;
}

// The asset catalogue's reader and the boot's action-table pass; the loaded record tables are
// not built yet.
AssetServices asset_defaults() {
    AssetServices s = asset_standins();
    s.asset_read = [](const char* path, void* destination, uint32_t size, uint32_t offset, int32_t source,
                      int32_t swap) {
        ::asset_read(path, destination, size, offset, static_cast<uint32_t>(source), static_cast<uint32_t>(swap));
    };
    s.asset_swap_record_tables = [] { actable_swap_all(); };
    return s;
}

AssetServices& asset_services() { return service_table<AssetServices, asset_defaults>(); }
void install_asset_services(const AssetServices& table) { asset_services() = table; }

void asset_read(const char* path, void* destination, uint32_t size, uint32_t image_offset, int32_t source,
                int32_t swap_kind) {
    asset_services().asset_read(path, destination, size, image_offset, source, swap_kind);
}
void asset_swap_record_tables(void) { asset_services().asset_swap_record_tables(); }
