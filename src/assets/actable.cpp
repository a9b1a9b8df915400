/*
 * Turns the big-endian fields of six copied tables into host order in place, leaving their single
 * bytes where they are. actable_swap_all finds each table among the registered destinations and
 * gives actable_swap the smaller of two record limits; a shared flag, cleared by the test reset,
 * stops a second run.
 */
#include "assets/actable.h"

#include "assets/asset_read.h"
#include "assets/destinations.h"

#include <cstddef>

namespace {

struct ActableName {
    const char* name;
    uint32_t records; // room in the table's asset
};

// In the order the pass converts them.
constexpr ActableName kTables[] = {
    {"museum_entrance_actable", 3}, {"museum_fish_actable", 2},    {"museum_fossil_actable", 2},
    {"museum_insect_actable", 2},   {"museum_picture_actable", 2}, {"needlework_actable", 4},
};

bool g_swapped = false;

} // namespace

void actable_swap(ActableRecord* table, uint32_t max_records) {
    if (table == nullptr) return;
    auto* bytes = reinterpret_cast<uint8_t*>(table);
    for (uint32_t i = 0; i < max_records; ++i) {
        uint8_t* r = bytes + i * sizeof(ActableRecord);
        // 0xFFFF reads the same in both byte orders, so this test works before conversion; the end
        // record and what follows it stay as stored.
        if (r[0] == 0xFF && r[1] == 0xFF) return;
        swap16_array(r + offsetof(ActableRecord, word0), 2);
        swap32_array(r + offsetof(ActableRecord, word4), 8);
        swap16_array(r + offsetof(ActableRecord, word16), 2);
        swap32_array(r + offsetof(ActableRecord, word20), 4);
    }
}

void actable_swap_all(void) {
    if (g_swapped) return;
    // Set before the lookups, so a call that finds no table registered still uses up the one run.
    g_swapped = true;
    for (const ActableName& t : kTables) {
        const AssetDestination* d = asset_find_destination(t.name);
        if (d == nullptr) continue;
        // Whole records only: a registered size of 60 bytes gives 2.
        const uint32_t fit = d->size / sizeof(ActableRecord);
        actable_swap(static_cast<ActableRecord*>(d->data), fit < t.records ? fit : t.records);
    }
}

void actable_reset_for_testing(void) { g_swapped = false; }
