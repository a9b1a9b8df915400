// What the game core uses of the game asset catalogue.
#pragma once

#include <cstdint>

// The loaded asset tables that the boot converts in place (null when not loaded). Each
// widened table has room for its entries at 16 bytes.
struct BootFixupTables {
    uint8_t* calendar_years;  // 5 entries
    uint8_t* design_table;    // 4 entries
    uint8_t* design_digits;   // 5 entries
    uint8_t* house_positions; // 202 records of 12 bytes
};

struct AssetServices {
    BootFixupTables (*boot_fixup_tables)();
    void (*asset_read)(const char* path, void* destination, uint32_t size, uint32_t image_offset, int32_t source,
                       int32_t swap_kind);
    void (*asset_swap_record_tables)();
};

AssetServices& asset_services();
AssetServices asset_standins();
AssetServices asset_defaults();
void install_asset_services(const AssetServices& table);

void asset_read(const char* path, void* destination, uint32_t size, uint32_t image_offset, int32_t source,
                int32_t swap_kind);
void asset_swap_record_tables(void);
