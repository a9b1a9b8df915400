// Daily town placements beside growth: new weeds, the money item of the day and each player's
// picked rock, hidden furniture, the drop-off area, quotas of tree variants, May markers on house
// plots and December trees, with the no-planting map they respect; a new town's native and
// upland trees; and the queries other modules ask of the town's layout.
#pragma once

#include <cstdint>

#include "game/common_block.h"

inline constexpr int32_t kTownBlocks = 30;

// A spot record {column 1-5, row 1-6, unit x, unit z}; records 0-4 money items, 5-9 picked rocks.
struct GrowthSpot {
    uint8_t column, row, x, z;
};
// The no-planting map: 16 rows of 16 unit bits per town block.
using GrowthZoneMap = uint16_t[kTownBlocks][16];

struct DropOffArea {
    int32_t column, row, x, z;
    uint16_t* items;
};

GrowthSpot* growth_spots(void);
bool growth_spot_valid(const GrowthSpot& spot);

void growth_zone_map_build(GrowthZoneMap map);
void growth_money_spots_choose(GrowthSpot* spots, int32_t* hide_items, GrowthZoneMap map);
void money_item_place(GrowthSpot* spots, int32_t player);
void rocks_choose(GrowthSpot* spots);
void rock_pick_apply(GrowthSpot* spots, int32_t player);
int32_t growth_weeds_due(const RtcDateTime& now, const RtcDateTime& boundary);
void growth_weeds_place(const RtcDateTime& now, const RtcDateTime& boundary, GrowthZoneMap map);
void drop_off_find(DropOffArea* area);
void drop_off_clear_if_due(const DropOffArea* area, const RtcDateTime& boundary, const RtcDateTime& now);
void drop_off_refill(const DropOffArea* area);
void may_markers_step(const RtcDateTime& last_growth);
void variant_quotas(uint32_t bee_columns, uint32_t furniture_columns, int32_t money_variants);

void december_variants_step(const RtcDateTime& now);
void upland_tree_fix(void);
void rocks_and_money_revert_all(void);
void rocks_and_money_apply(int32_t player);
void rocks_and_money_revert_for_save(void);
// Puts back what rocks_and_money_revert_for_save took out, once the town is written: the player
// who saves and plays on still finds the day's money item and picked rock.
void rocks_and_money_put_back_after_save(void);
void town_plant_native_trees(void);
void town_set_upland_trees(void);

int32_t growth_sunday_done(void);
void growth_mark_reserved_units(uint16_t* bitmap, const uint16_t* items);

// The debug count of hidden fossils and furniture (run when the debug level is above 1), and its line.
int32_t growth_debug_count_hidden(void);
struct gfxprint;
void growth_debug_print_hidden(gfxprint* printer);

// Town item classes used by the placements and the evaluation.
bool growth_is_grown_variant_tree(uint16_t code); // 2052, 2145, 2152
bool growth_is_tree(uint16_t code);               // every tree code and variant
