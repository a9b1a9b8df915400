#include "game/svc_assets.h"

namespace {
AssetServices g_assets = asset_standins();
} // namespace

AssetServices asset_standins() {
    AssetServices s{};
    s.boot_fixup_tables = [] { return BootFixupTables{}; };
    s.asset_read = [](const char*, void*, uint32_t, uint32_t, int32_t, int32_t) {};
    s.asset_swap_record_tables = [] {};
    return s;
}

AssetServices& asset_services() { return g_assets; }
void install_asset_services(const AssetServices& table) { g_assets = table; }

void asset_read(const char* path, void* destination, uint32_t size, uint32_t image_offset, int32_t source,
                int32_t swap_kind) {
    g_assets.asset_read(path, destination, size, image_offset, source, swap_kind);
}
void asset_swap_record_tables(void) { g_assets.asset_swap_record_tables(); }
