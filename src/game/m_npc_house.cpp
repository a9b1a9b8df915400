// Villager houses in the town item layout: the site scan, the daily placement for villagers
// without a home, the 3 x 3 house write and its removal.
#include "game/m_lib.h"
#include "game/module_entry_points.h"
#include "game/m_errand.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_pop.h"
#include "game/m_police.h"
#include "game/svc_messages.h"

#include <utility>

namespace {

bool is_site_item(uint16_t item) { return item >= 0x5810 && item <= 0x5824; }

// Takes block numbers from 0, five to a row: column 2, row 3 is block 17. Callers holding numbers
// from 1 subtract 1 first.
uint16_t* town_block(int32_t block_column, int32_t block_row) {
    return common_data.save.town_items[block_row * 5 + block_column];
}

// Appends after the n sites already found and returns the new total, so calls can be chained until
// the limit is reached. Unit 0x53 becomes x 3, z 5.
int32_t scan_items(NpcHouseSite* sites, int32_t n, int32_t limit, const uint16_t* items, int32_t column, int32_t row) {
    if (items == nullptr) return n;
    for (int32_t u = 0; u < 256 && n < limit; u++)
        if (is_site_item(items[u]))
            sites[n++] = {static_cast<uint8_t>(column), static_cast<uint8_t>(row), static_cast<uint8_t>(u & 15),
                          static_cast<uint8_t>(u >> 4)};
    return n;
}

int32_t scan_block(NpcHouseSite* sites, int32_t n, int32_t limit, int32_t column, int32_t row) {
    return scan_items(sites, n, limit, town_block(column - 1, row - 1), column, row);
}

} // namespace

// Turns the record's form, with blocks from 1 and the door row, into blocks from 0 and the house's
// middle unit, as npc_house_place expects. On false the outputs are not written.
bool npc_home_site(const uint8_t* record, int32_t* block_column, int32_t* block_row, int32_t* unit_x, int32_t* unit_z) {
    if (record == nullptr || !npc_has_home(record)) return false;
    *block_column = record[kVrHomeBlockX] - 1;
    *block_row = record[kVrHomeBlockZ] - 1;
    *unit_x = record[kVrHomeUnitX];
    *unit_z = record[kVrHomeUnitZ] - 1;
    return true;
}

int32_t npc_collect_house_sites(NpcHouseSite* sites, int32_t limit) {
    int32_t n = 0;
    for (int32_t row = 1; row <= 6; row++)
        for (int32_t column = 1; column <= 5; column++) n = scan_block(sites, n, limit, column, row);
    return n;
}

// Block numbers come as column, row byte pairs and go into the sites unchanged. A null list gives
// 0 sites.
int32_t npc_collect_house_sites_field(NpcHouseSite* sites, int32_t limit, const uint8_t* blocks, int32_t block_count) {
    int32_t n = 0;
    for (int32_t b = 0; b < block_count && blocks != nullptr; b++) {
        const int32_t column = blocks[2 * b], row = blocks[2 * b + 1];
        n = scan_items(sites, n, limit, field_block_items(column, row), column, row);
    }
    return n;
}

// The unit is the middle of the house. Limiting it to 1 to 14 keeps all nine units inside the 16 x
// 16 block; anything else is ignored.
void npc_house_place(uint16_t villager_id, int32_t block_column, int32_t block_row, int32_t unit_x, int32_t unit_z) {
    if (block_column < 0 || block_column > 4 || block_row < 0 || block_row > 5 || unit_x < 1 || unit_x > 14 ||
        unit_z < 1 || unit_z > 14)
        return;
    static constexpr int8_t kOrder[9][2] = {{0, 0}, {-1, 1},  {0, 1},  {1, 1}, {-1, 0},
                                            {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    uint16_t* items = town_block(block_column, block_row);
    uint16_t* flags = common_data.save.unit_flags[block_row * 5 + block_column];
    for (const auto& d : kOrder) {
        const int32_t x = unit_x + d[0], z = unit_z + d[1];
        uint16_t& unit = items[z * 16 + x];
        // The old item must reach the police list before the unit is overwritten. Its unit flag is
        // cleared too, so it does not carry over to the house.
        police_add_lost_item(unit);
        field_unit_flag_clear_in(flags, x, z);
        // The sum wraps to 16 bits: villager 0xE005 gives 0x15005, stored as 0x5005.
        if (d[0] == 0 && d[1] == 0)
            unit = static_cast<uint16_t>(villager_id + 0x7000);
        else if (d[0] == -1 && d[1] == 1)
            unit = 0xA012;
        else
            unit = 0xFFFF;
    }
}

void npc_house_remove(const uint8_t* record) {
    if (record == nullptr) return;
    const int32_t column = record[kVrHomeBlockX], row = record[kVrHomeBlockZ];
    const int32_t ux = record[kVrHomeUnitX], door = record[kVrHomeUnitZ];
    // The door row runs from 2 to 15 because it is one below the middle, which must be 1 to 14.
    // This also turns away a villager without a home, whose block is 255.
    if (column < 1 || column > 5 || row < 1 || row > 6 || ux < 1 || ux > 14 || door < 2 || door > 15) return;
    uint16_t* items = town_block(column - 1, row - 1);
    const int32_t uz = door - 1;
    for (int32_t dz = -1; dz <= 1; dz++)
        for (int32_t dx = -1; dx <= 1; dx++) items[(uz + dz) * 16 + ux + dx] = 0;
    // Written after the loop, which would otherwise reset the middle unit to 0.
    items[uz * 16 + ux] = field_random_marker_for_block(column, row);
}

void npc_place_houses(void) {
    NpcHouseSite sites[kNpcMaxSites];
    const int32_t n = npc_collect_house_sites(sites, kNpcMaxSites);
    int32_t order[kNpcMaxSites];
    for (int32_t i = 0; i < kNpcMaxSites; i++) order[i] = i;
    // Thirty random swaps mix the whole index list, including indices beyond the n sites found.
    // Those are skipped when a site is drawn, so a site is never handed out twice.
    for (int32_t i = 0; i < 30; i++) {
        const int32_t a = random_below(kNpcMaxSites);
        const int32_t b = random_below(kNpcMaxSites);
        std::swap(order[a], order[b]);
    }
    int32_t next = 0;
    for (int32_t slot = 0; slot < kTownVillagers; slot++) {
        uint8_t* record = npc_town_record(slot);
        if (!npc_id_is_villager(npc_record_id(record)) || record[kVrHomeBlockX] != 255 || record[kVrHomeBlockZ] != 255)
            continue;
        while (next < kNpcMaxSites && order[next] >= n) next++;
        // When the sites run out, the remaining villagers keep 255 as their home block and still
        // count as homeless at the next call.
        if (next >= kNpcMaxSites) return;
        const NpcHouseSite& s = sites[order[next++]];
        record[kVrHomeBlockX] = s.column;
        record[kVrHomeBlockZ] = s.row;
        record[kVrHomeUnitX] = s.unit_x;
        // The record stores the door row, one below the site's unit, while npc_house_place takes
        // the site unit itself.
        record[kVrHomeUnitZ] = static_cast<uint8_t>(s.unit_z + 1);
        npc_house_place(npc_record_id(record), s.column - 1, s.row - 1, s.unit_x, s.unit_z);
    }
}
