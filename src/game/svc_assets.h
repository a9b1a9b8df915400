// What the game core uses of the game asset catalogue: the one asset reader is called directly;
// the boot's record conversions go through this table.
#pragma once

#include <cstdint>

#include "assets/asset_read.h"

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
    void (*asset_swap_record_tables)();
};

AssetServices& asset_services();
// The program's table: the catalogue's calls and the boot's fix-up least form.
AssetServices asset_program_table();
void install_asset_services(const AssetServices& table);

void asset_swap_record_tables(void);
