// Where a villager may stand: unit tests by item and ground, free spots near a block's centre,
// random standable units and house sites, and a random villager's name.
#include "game/m_lib.h"
#include "game/module_entry_points.h"
#include "game/m_errand.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/m_npc_spot.h"
#include "game/svc_messages.h"

#include <cstdlib>

namespace {

// Tests units of a block's 16 by 16 grid for standing room and picks one by position or at random.
// Standing tests and searches go through unit_ok, which wants a clearable item, a passing ground
// number and, when asked, level ground. The searches write ux and uz on success and otherwise
// leave them as they were. House sites are told by item number instead, and a slot's home by its
// current position in the runtime.
uint32_t ground_of(uint32_t attr) { return attr >> 26; }
bool ground_passes(uint32_t attr) { return ground_of(attr) < 8 && ground_of(attr) != 3; }
// Five 5-bit values start at bits 1, 6, 11, 16 and 21; the unit is level when the last four equal
// the first.
bool level(uint32_t attr) {
    const uint32_t h = (attr >> 1) & 31;
    for (int32_t k = 1; k < 5; k++)
        if (((attr >> (1 + 5 * k)) & 31) != h) return false;
    return true;
}

bool unit_ok(int32_t bx, int32_t bz, int32_t ux, int32_t uz, bool want_level) {
    const uint16_t* items = field_block_items(bx, bz);
    const uint32_t* attrs = field_block_unit_attrs(bx, bz);
    // Without the range check a column of 16 in row 0 would read index 16, which is column 0 of
    // row 1.
    if (items == nullptr || attrs == nullptr || ux < 0 || ux > 15 || uz < 0 || uz > 15) return false;
    const int32_t u = uz * 16 + ux;
    return field_item_is_clearable(items[u]) && ground_passes(attrs[u]) && (!want_level || level(attrs[u]));
}

} // namespace

int32_t npc_stand_on_unit(int32_t bx, int32_t bz, int32_t ux, int32_t uz) {
    return unit_ok(bx, bz, ux, uz, false) ? 1 : 0;
}

int32_t npc_free_spot(int32_t* ux, int32_t* uz, int32_t bx, int32_t bz, int32_t margin) {
    // Margins 8 and 9 pass this check but leave nothing to scan (8 to 7, 9 to 6), so the result is
    // 0.
    if (ux == nullptr || uz == nullptr || margin < 0 || margin > 9) return 0;
    int32_t best_dx = 99, best_dz = 99;
    bool found = false;
    for (int32_t z = margin; z <= 15 - margin; z++)
        for (int32_t x = margin; x <= 15 - margin; x++) {
            if (!unit_ok(bx, bz, x, z, true)) continue;
            const int32_t dx = std::abs(x - 8), dz = std::abs(z - 8);
            // A later unit must be closer on both axes to replace the pick: after (5, 2), with
            // offsets 3 and 6, (8, 2) loses at 0 and 6 but (6, 3) wins at 2 and 5.
            if (dx < best_dx && dz < best_dz) {
                best_dx = dx;
                best_dz = dz;
                *ux = x;
                *uz = z;
                found = true;
            }
        }
    return found ? 1 : 0;
}

bool npc_random_standable_unit(int32_t* ux, int32_t* uz, int32_t bx, int32_t bz, int32_t margin) {
    uint16_t candidates[16] = {};
    int32_t n = 0;
    for (int32_t z = margin; z <= 15 - margin; z++)
        for (int32_t x = margin; x <= 15 - margin; x++)
            if (npc_stand_on_unit(bx, bz, x, z)) {
                candidates[z] |= static_cast<uint16_t>(1u << x);
                n++;
            }
    if (n == 0) return false;
    // k counts down over the set bits, row by row: a draw of 2 takes the third standable unit.
    int32_t k = random_below(n);
    for (int32_t z = 0; z < 16; z++)
        for (int32_t x = 0; x < 16; x++)
            if (((candidates[z] >> x) & 1) && k-- == 0) {
                *ux = x;
                *uz = z;
                return true;
            }
    return false;
}

bool npc_random_standable_unit_1(int32_t* ux, int32_t* uz, int32_t bx, int32_t bz) {
    return npc_random_standable_unit(ux, uz, bx, bz, 1);
}

bool npc_nearest_standable_unit(int32_t* ux, int32_t* uz, int32_t bx, int32_t bz) {
    static constexpr int8_t kAround[9][2] = {{0, 0},  {1, 0},  {-1, 0}, {0, 1},  {1, 1},
                                             {-1, 1}, {0, -1}, {1, -1}, {-1, -1}};
    // The given unit comes first, then the neighbours in table order, not by distance: (1, 1) is
    // tried before (0, -1). ux and uz stay unchanged until a match, so each offset counts from the
    // starting unit.
    for (const auto& d : kAround) {
        const int32_t x = *ux + d[0], z = *uz + d[1];
        if (x < 1 || x > 14 || z < 1 || z > 14 || !unit_ok(bx, bz, x, z, true)) continue;
        *ux = x;
        *uz = z;
        return true;
    }
    return false;
}

bool npc_random_house_site_unit(int32_t* ux, int32_t* uz, int32_t bx, int32_t bz) {
    const uint16_t* items = field_block_items(bx, bz);
    if (items == nullptr) return false;
    int32_t units[256], n = 0;
    for (int32_t u = 0; u < 256; u++)
        if ((items[u] >= 0x5810 && items[u] <= 0x5824) || items[u] == 0xF102) units[n++] = u;
    if (n == 0) return false;
    const int32_t u = units[random_below(n)];
    *ux = u & 15;
    *uz = u >> 4;
    return true;
}

bool npc_unit_is_house_site(int32_t block_column, int32_t block_row, int32_t ux, int32_t uz) {
    if (block_column < 0 || block_column > 4 || block_row < 0 || block_row > 5 || ux < 0 || ux > 15 || uz < 0 ||
        uz > 15)
        return false;
    // Blocks count from 0, five to a row: column 2, row 3 is block 17. Unlike in the random pick,
    // 0xF102 is no site here.
    const uint16_t item = common_data.save.town_items[block_row * 5 + block_column][uz * 16 + ux];
    return item >= 0x5810 && item <= 0x5824;
}

bool npc_unit_is_home_of_slot(int32_t slot, int32_t bx, int32_t bz, int32_t ux, int32_t uz) {
    if (slot < 0 || slot >= kNpcHomePositions) return false;
    // Compares the current position, not the home one, in units of 40, 16 to a block: an x of 1500
    // is unit 37, so block 2, unit 5.
    const float* at = npc_runtime().homes[slot].current;
    const int32_t x = static_cast<int32_t>(at[0] / 40.0f), z = static_cast<int32_t>(at[2] / 40.0f);
    return x / 16 == bx && z / 16 == bz && x % 16 == ux && z % 16 == uz;
}

// A null home reads as having the flag set.
bool npc_talk_flag_test(const NpcHomePosition* home, int32_t bit) {
    return home == nullptr || ((home->talk_flags >> bit) & 1) != 0;
}

// Bits other than 1 and 2 are ignored.
void npc_talk_flag_set(NpcHomePosition* home, int32_t bit) {
    if (home != nullptr && (bit == 1 || bit == 2)) home->talk_flags |= static_cast<uint8_t>(1u << bit);
}

void npc_random_villager_name(uint8_t* name) {
    int32_t slots[kTownVillagers], n = 0;
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (!npc_record_is_free(npc_town_record(i))) slots[n++] = i;
    if (n == 0) {
        // The draw below needs at least one slot, so an empty town takes the name of a cleared id.
        uint8_t none[kVillagerIdBytes];
        npc_id_clear(none);
        npc_name_of(name, none);
        return;
    }
    npc_name_of(name, npc_town_record(slots[random_below(n)]));
}

void npc_spot_services(MessageServices& s) {
    s.npc_can_stand_on_unit = npc_stand_on_unit;
    s.npc_find_free_spot = npc_free_spot;
    s.npc_random_name = npc_random_villager_name;
}
