/*
 * Chooses units in the stored town layout and rewrites their item codes to place furniture, weeds,
 * tree variants and markers. The town is 30 blocks of 16 by 16 units. Most choices follow one
 * pattern: count the fitting units per block, draw a block among those with a non-zero count, then
 * draw a unit inside it, so a block with one fitting unit is as likely as a full one.
 * growth_zone_map_build has to run before the money spot and weed steps, which read its map to
 * stay clear of trees and structures. The ten saved spots hold one money unit per player in slots
 * 0-4 and one rock per player in slots 5-9. A save brackets its write with
 * rocks_and_money_revert_for_save and rocks_and_money_put_back_after_save, which share a small
 * list of removed codes.
 */
#include "game/m_growth_place.h"

#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_goods.h"
#include "game/m_lib.h"
#include "game/m_snowman.h"
#include "game/m_time.h"
#include "static/debug/gfxprint.h"
#include "static/gamemath/gamemath.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr uint16_t kMoneyItem = 92;
constexpr uint16_t kMayMarker = 0x583A;
constexpr uint16_t kDropOffMarker = 0x583B;

// Columns run 1-5 and rows 1-6, stored row by row: column 3, row 2 gives (2 - 1) * 5 + 2 = 7, and
// column_of(7) and row_of(7) lead back to 3 and 2.
int32_t block_index(int32_t column, int32_t row) { return (row - 1) * 5 + (column - 1); }
uint16_t* town_block(int32_t b) { return common_data.save.town_items[b]; }
int32_t column_of(int32_t b) { return b % 5 + 1; }
int32_t row_of(int32_t b) { return b / 5 + 1; }

// A block's map is sixteen 16-bit words, one per unit row, with bit x for the unit at x. Unit 35
// is z 2, x 3, so word 2, bit 3.
bool map_test(const GrowthZoneMap map, int32_t b, int32_t u) { return (map[b][u >> 4] >> (u & 15)) & 1; }
void map_set(GrowthZoneMap map, int32_t b, int32_t u) {
    map[b][u >> 4] = static_cast<uint16_t>(map[b][u >> 4] | 1u << (u & 15));
}

// The growing chains: first and last code; stages count from the first.
struct Chain {
    // Both ends are inclusive. Chains differ in length, so the last stage is 4 for 2048-2052 but 7
    // for 2053-2060.
    uint16_t first, last;
};
constexpr Chain kChains[] = {{2048, 2052}, {2053, 2060}, {2061, 2068}, {2069, 2076}, {2077, 2084},
                             {2085, 2092}, {2093, 2097}, {2098, 2102}, {2103, 2107}, {2127, 2131},
                             {2132, 2139}, {2141, 2145}, {2147, 2152}};
// Stage of a chain code, or -1.
int32_t chain_stage(uint16_t code) {
    for (const Chain& c : kChains)
        if (code >= c.first && code <= c.last) return code - c.first;
    return -1;
}
bool is_variant(uint16_t c) {
    return (c >= 94 && c <= 97) || c == 105 || (c >= 120 && c <= 122) || (c >= 127 && c <= 130);
}
bool in(uint16_t c, uint16_t lo, uint16_t hi) { return c >= lo && c <= hi; }

// The zone kind of a code (first that accepts it), or -1; `reserved` takes kind 3 without the
// numbered markers.
int32_t zone_kind(uint16_t c, bool reserved) {
    // The tests run in order and the first match wins. A chain code at stage 0 matches none of
    // them and returns -1, so it keeps no space around itself until it reaches stage 1.
    if (c == 0) return -1;
    const int32_t stage = chain_stage(c);
    if (stage == 1 || stage == 2) return 0;
    if (stage >= 3 || is_variant(c)) return 1;
    if (c == 7 || c == 12 || c == 14) return 2;
    if (in(c, 0x5000, 0x50EE) || c == 0x580C || c == 0x5829 || c == 0x5849 || (!reserved && in(c, 0x5810, 0x5824)))
        return 3;
    if (c == 0x5800 || c == 0x5802) return 4;
    if (c == 0x5801 || c == 0x5803) return 5;
    if (c == 0x5804 || c == 0x5808 || c == 0x584D) return 6;
    if (c == 0x5844) return 7;
    if (c == 0x5805) return 8;
    if (c == 0x5806 || c == 0x5807) return 9;
    if (c == 0x584A) return 10;
    return -1;
}

// Inclusive offsets in units from the item's own unit; negative dx is towards lower columns and
// negative dz towards lower rows. Kind 3, {-1, 1, -3, 2}, covers 3 by 6 units.
struct ZoneRect {
    int8_t dx0, dx1, dz0, dz1;
};
// Indexed by the result of zone_kind, so the order here must match the kinds returned there.
constexpr ZoneRect kZones[11] = {{0, 0, -1, 0},  {-1, 1, -2, -1}, {-1, 0, -1, 0}, {-1, 1, -3, 2},
                                 {-1, 2, -2, 2}, {-2, 1, -2, 2},  {-2, 1, -3, 2}, {-1, 0, -2, 0},
                                 {-3, 1, -4, 2}, {-3, 2, -5, 2},  {-3, 3, -4, 2}};

// The unit attribute word of a town unit in the built field (0 without one).
uint32_t unit_attr(int32_t b, int32_t u) {
    const uint32_t* attrs = field_block_unit_attrs(column_of(b), row_of(b));
    return attrs != nullptr ? attrs[u] : 0;
}
// The word packs five 5-bit heights at bits 1, 6, 11, 16 and 21. The unit counts as level when all
// five agree, whatever the height is.
bool heights_equal(uint32_t w) {
    const uint32_t h = (w >> 1) & 31;
    return ((w >> 6) & 31) == h && ((w >> 11) & 31) == h && ((w >> 16) & 31) == h && ((w >> 21) & 31) == h;
}
// Free means no item, no zone over it and a ground attribute (the top six bits of the word) that
// accepts items. The map alone is not enough, because codes without a zone kind leave no mark in
// it.
bool is_free(const GrowthZoneMap map, int32_t b, int32_t u) {
    return town_block(b)[u] == 0 && !map_test(map, b, u) && m_collision_bg_attr_item_placeable(unit_attr(b, u) >> 26);
}
// A stricter form of is_free, so each flat unit is also a free one. growth_money_spots_choose
// relies on this when it lowers both counts for one pick.
bool is_flat(const GrowthZoneMap map, int32_t b, int32_t u) {
    const uint32_t w = unit_attr(b, u);
    return is_free(map, b, u) && heights_equal(w) && !m_collision_bg_attr_group_b(w);
}
// Weeds use a ground test of their own, read at the unit's centre position, instead of the
// placeable test in is_free.
bool is_weed_ready(const GrowthZoneMap map, int32_t b, int32_t u) {
    if (town_block(b)[u] != 0 || map_test(map, b, u)) return false;
    Vec3f pos;
    field_unit_center_pos(&pos, column_of(b), row_of(b), u & 15, u >> 4);
    return m_collision_bg_attr_low_bits_at(&pos) == 4;
}

template <typename Pred>
int32_t count_units(int32_t b, Pred pred) {
    int32_t n = 0;
    for (int32_t u = 0; u < 256; u++) n += pred(b, u);
    return n;
}
// The k-th unit of a block that meets the predicate, in index order.
template <typename Pred>
int32_t nth_unit(int32_t b, int32_t k, Pred pred) {
    // k counts from 0 and drops only on units that pass, because && skips the decrement otherwise.
    // With fewer than k + 1 matches the result is -1, so callers draw k below a count made with
    // the same predicate.
    for (int32_t u = 0; u < 256; u++)
        if (pred(b, u) && k-- == 0) return u;
    return -1;
}
// A block drawn uniformly among those with a non-zero count.
int32_t draw_block(const int32_t* counts, int32_t n_blocks, int32_t nonzero) {
    // nonzero must equal the number of positive entries in counts, or the walk can run off the end
    // and return -1. With counts {0, 3, 1} and nonzero 2, k = 0 gives block 1 and k = 1 gives
    // block 2.
    int32_t k = random_below(nonzero);
    for (int32_t b = 0; b < n_blocks; b++)
        if (counts[b] > 0 && k-- == 0) return b;
    return -1;
}

void write_spot(GrowthSpot& spot, int32_t b, int32_t u) {
    spot = {static_cast<uint8_t>(column_of(b)), static_cast<uint8_t>(row_of(b)), static_cast<uint8_t>(u & 15),
            static_cast<uint8_t>(u >> 4)};
}
uint16_t* spot_unit(const GrowthSpot& s) { return &field_town_items(s.column, s.row)[s.z * 16 + s.x]; }

bool is_rock(uint16_t c) { return c >= 99 && c <= 103; }
bool is_picked_rock(uint16_t c) { return c >= 106 && c <= 111; }

// Turns one uniformly chosen grown tree of a block into its variant (bee 0, furniture 1, money 2).
uint16_t variant_of(uint16_t tree, int32_t kind) {
    // Rows are the kind, columns the source tree in the order 2052, 2145, 2152. Kind 1 on a 2145
    // tree gives 121.
    static constexpr uint16_t kVariants[3][3] = {{94, 122, 129}, {95, 121, 128}, {105, 120, 127}};
    const int32_t t = tree == 2052 ? 0 : tree == 2145 ? 1 : 2;
    return kVariants[kind][t];
}
int32_t grown_trees(int32_t b) {
    return count_units(b, [](int32_t bb, int32_t u) { return growth_is_grown_variant_tree(town_block(bb)[u]); });
}
// A converted tree no longer passes growth_is_grown_variant_tree, so repeated calls on one block
// take different trees. With no grown tree left, nth_unit gives -1 and nothing is written.
void convert_one(int32_t b, int32_t kind) {
    const auto grown = [](int32_t bb, int32_t u) { return growth_is_grown_variant_tree(town_block(bb)[u]); };
    const int32_t u = nth_unit(b, random_below(grown_trees(b)), grown);
    if (u >= 0) town_block(b)[u] = variant_of(town_block(b)[u], kind);
}
// Gives column c (1-5) one variant of a kind; false when it has no grown tree.
bool column_variant(int32_t c, int32_t kind) {
    // Counts are indexed by row here, not by block, so the drawn index needs + 1 before
    // block_index turns it back into a town block.
    int32_t counts[6], with = 0;
    for (int32_t r = 0; r < 6; r++) with += (counts[r] = grown_trees(block_index(c, r + 1))) > 0;
    if (with == 0) return false;
    convert_one(block_index(c, draw_block(counts, 6, with) + 1), kind);
    return true;
}

// The first moment (boundary + whole days) on a weekday.
RtcDateTime first_weekday_at_or_after(const RtcDateTime& boundary, int32_t weekday) {
    // Adding 7 before the modulo keeps the step in 0-6. From a Wednesday (3) to Monday (1) it is
    // (1 - 3 + 7) % 7 = 5 days; a boundary already on the wanted weekday is returned unchanged.
    RtcDateTime t = boundary;
    const int32_t wd = rtc_weekday(t.year, t.month, t.day);
    rtc_add_days(&t, (weekday - wd + 7) % 7);
    return t;
}

// Returns how many markers the block holds and leaves the number of the last one found, 1 for
// 0x5810 up to 21 for 0x5824. With none, *number is not touched, so the caller sets it beforehand.
int32_t block_numbered_marker(const uint16_t* items, int32_t* number) {
    int32_t n = 0;
    for (int32_t u = 0; u < 256; u++)
        if (in(items[u], 0x5810, 0x5824)) {
            n++;
            *number = items[u] - 0x5810 + 1;
        }
    return n;
}

} // namespace

// The saved spots are used in place, so a write through this pointer changes the save data
// directly.
GrowthSpot* growth_spots(void) { return reinterpret_cast<GrowthSpot*>(common_data.save.money_spots); }

// Column and row 0 mark an empty slot. Callers check this before spot_unit, which indexes the
// layout with the stored values unchecked.
bool growth_spot_valid(const GrowthSpot& s) {
    return !(s.column == 0 && s.row == 0) && s.column >= 1 && s.column <= 5 && s.row >= 1 && s.row <= 6 && s.x < 16 &&
           s.z < 16;
}

bool growth_is_grown_variant_tree(uint16_t c) { return c == 2052 || c == 2145 || c == 2152; }
// The ranges are wider than the chains in kChains, so a code accepted here can still have no
// stage.
bool growth_is_tree(uint16_t c) { return in(c, 2048, 2107) || in(c, 2126, 2153) || is_variant(c); }

void growth_zone_map_build(GrowthZoneMap map) {
    std::memset(map, 0, sizeof(GrowthZoneMap));
    for (int32_t b = 0; b < kTownBlocks; b++)
        for (int32_t u = 0; u < 256; u++) {
            const int32_t kind = zone_kind(town_block(b)[u], false);
            if (kind < 0) continue;
            // Zones are laid out in town-wide unit coordinates, 80 by 96, so they cross block
            // borders. A stage 3 tree at x 0 of column 2 has X = 16 and also marks X = 15, the
            // last unit column of column 1. Parts beyond the town edge are dropped.
            const int32_t X = 16 * (column_of(b) - 1) + (u & 15), Z = 16 * (row_of(b) - 1) + (u >> 4);
            const ZoneRect& r = kZones[kind];
            for (int32_t dz = r.dz0; dz <= r.dz1; dz++)
                for (int32_t dx = r.dx0; dx <= r.dx1; dx++) {
                    const int32_t x = X + dx, z = Z + dz;
                    if (x < 0 || z < 0 || x >= 80 || z >= 96) continue;
                    map_set(map, (z / 16) * 5 + x / 16, (z % 16) * 16 + x % 16);
                }
            // Needed because not every rectangle holds its own unit: kind 1 covers dz -2 to -1 and
            // leaves out dz 0.
            map_set(map, b, u);
        }
}

void growth_money_spots_choose(GrowthSpot* spots, int32_t* hide_items, GrowthZoneMap map) {
    // F and G are the numbers of blocks that still have a free or a flat unit. They must follow
    // each count that reaches zero, since draw_block depends on them.
    int32_t free_count[kTownBlocks] = {}, flat_count[kTownBlocks] = {}, F = 0, G = 0;
    const auto free_unit = [&](int32_t b, int32_t u) { return is_free(map, b, u); };
    const auto flat_unit = [&](int32_t b, int32_t u) { return is_flat(map, b, u); };
    for (int32_t b = 0; b < kTownBlocks; b++) {
        // Skipped blocks keep both counts at 0, so draw_block cannot pick them in either stage
        // below.
        if (field_block_has_any_flag(column_of(b), row_of(b), 0x18025)) continue;
        F += (free_count[b] = count_units(b, free_unit)) > 0;
        G += (flat_count[b] = count_units(b, flat_unit)) > 0;
    }
    for (int32_t i = 0; i < 5; i++) {
        // The slot is emptied first, so a player for whom no flat unit is left ends with an empty
        // spot instead of an old one.
        spots[i] = {};
        if (G <= 0) continue;
        const int32_t b = draw_block(flat_count, kTownBlocks, G);
        const int32_t u = nth_unit(b, random_below(flat_count[b]), flat_unit);
        write_spot(spots[i], b, u);
        // A money spot puts no item in the layout yet, so the map mark is what keeps later picks,
        // the furniture below and weeds placed with the same map off this unit.
        map_set(map, b, u);
        if (--flat_count[b] == 0) G--;
        if (--free_count[b] == 0) F--;
    }
    // Furniture is placed only on request. The request is reset to 0 after the loop even when free
    // blocks ran out before all three codes were placed.
    if (*hide_items != 1) return;
    uint16_t codes[3];
    random_furniture_codes(codes, 3);
    for (uint16_t code : codes) {
        if (F <= 0) break;
        const int32_t b = draw_block(free_count, kTownBlocks, F);
        const int32_t u = nth_unit(b, random_below(free_count[b]), free_unit);
        // Writing the code makes the unit fail is_free, so no map mark is needed here.
        town_block(b)[u] = code;
        field_unit_flag_op(common_data.save.unit_flags[b], u & 15, u >> 4, 0);
        free_count[b]--;
        // The block leaves the choice while others remain, and always once it has no free unit.
        if (F >= 2 || free_count[b] == 0) {
            free_count[b] = 0;
            F--;
        }
    }
    *hide_items = 0;
}

// Calling this again is harmless: the item goes only onto an empty unit, and a valid spot whose
// unit is taken is kept as it is.
void money_item_place(GrowthSpot* spots, int32_t player) {
    if (player < 0 || player > 4) return;
    GrowthSpot& s = spots[player];
    if (!growth_spot_valid(s)) {
        s = {};
        return;
    }
    if (*spot_unit(s) == 0) *spot_unit(s) = kMoneyItem;
}

void rocks_choose(GrowthSpot* spots) {
    const uint8_t current = common_data.rt.player_no;
    for (int32_t p = 0; p <= 4; p++) {
        GrowthSpot& s = spots[5 + p];
        const bool empty = s.column == 0 && s.row == 0;
        // An empty slot is filled for any of the five players. A slot in use is redrawn only for
        // the current player, and only if it does not point at a rock in its picked form.
        const bool renew = empty || (p == current && !(growth_spot_valid(s) && is_picked_rock(*spot_unit(s))));
        if (!renew) continue;
        int32_t counts[kTownBlocks], with = 0;
        const auto rock = [](int32_t b, int32_t u) { return is_rock(town_block(b)[u]); };
        for (int32_t b = 0; b < kTownBlocks; b++) with += (counts[b] = count_units(b, rock)) > 0;
        // Without a plain rock in town the slot keeps what it held.
        if (with == 0) continue;
        const int32_t b = draw_block(counts, kTownBlocks, with);
        write_spot(s, b, nth_unit(b, random_below(counts[b]), rock));
    }
}

// The picked form is the plain code + 7, so 99-103 become 106-110. A rock already in that form is
// left alone, which makes a second call harmless; any other item on the unit empties the slot.
void rock_pick_apply(GrowthSpot* spots, int32_t player) {
    if (player < 0 || player > 4) return;
    GrowthSpot& s = spots[5 + player];
    if (!growth_spot_valid(s)) {
        s = {};
        return;
    }
    uint16_t* unit = spot_unit(s);
    if (is_rock(*unit))
        *unit = static_cast<uint16_t>(*unit + 7);
    else if (!is_picked_rock(*unit))
        s = {};
}

// Five weeds per day, plus five for the current day once it is 06:00. With two days between, 07:00
// gives 15 and 03:00 gives 10; with none between, the result is 5 at any hour.
int32_t growth_weeds_due(const RtcDateTime& now, const RtcDateTime& boundary) {
    const int32_t d = rtc_days_between(&boundary, &now);
    if (d == 0) return 5;
    return now.hour >= 6 ? 5 * (d + 1) : 5 * d;
}

void growth_weeds_place(const RtcDateTime& now, const RtcDateTime& boundary, GrowthZoneMap map) {
    const int32_t n = growth_weeds_due(now, boundary);
    uint16_t weeds[12] = {8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10};
    // Four random swaps mix the order but keep four of each code, so every full run of twelve
    // weeds has equal shares.
    for (int32_t s = 0; s < 4; s++) {
        const int32_t a = random_below(12), b = random_below(12);
        const uint16_t t = weeds[a];
        weeds[a] = weeds[b];
        weeds[b] = t;
    }
    int32_t counts[kTownBlocks], with = 0;
    const auto ready = [&](int32_t b, int32_t u) { return is_weed_ready(map, b, u); };
    for (int32_t b = 0; b < kTownBlocks; b++) with += (counts[b] = count_units(b, ready)) > 0;
    for (int32_t i = 0; i < n && with > 0; i++) {
        const int32_t b = draw_block(counts, kTownBlocks, with);
        const int32_t u = nth_unit(b, random_below(counts[b]), ready);
        // The weed makes its unit fail is_weed_ready, so lowering the block's count by one keeps
        // it exact without a recount.
        town_block(b)[u] = weeds[i % 12];
        if (--counts[b] == 0) with--;
    }
}

void drop_off_find(DropOffArea* area) {
    *area = {-1, 0, 0, 0, nullptr};
    if (!field_is_ready()) return;
    int32_t c, r;
    if (!field_find_block_of_kind(&c, &r, 0x10000)) return;
    uint16_t* items = field_block_items(c, r);
    if (items == nullptr) return;
    // The area is the 4 by 4 square north-west of the marker, from x - 4, z - 4 to x - 1, z - 1.
    // Markers with x or z below 4 are passed over, since the square would leave the block. A null
    // items pointer tells the other drop-off functions that there is no area.
    for (int32_t u = 0; u < 256; u++)
        if (items[u] == kDropOffMarker && (u & 15) >= 4 && (u >> 4) >= 4) {
            *area = {c, r, u & 15, u >> 4, items};
            return;
        }
}

void drop_off_clear_if_due(const DropOffArea* area, const RtcDateTime& boundary, const RtcDateTime& now) {
    if (area == nullptr || area->items == nullptr) return;
    const RtcDateTime monday = first_weekday_at_or_after(boundary, 1);
    const RtcDateTime thursday = first_weekday_at_or_after(boundary, 4);
    // Due when seven days have passed or when a Monday or Thursday at the boundary's time of day
    // has been reached. From a Tuesday boundary the first such moment is two days later; a
    // boundary on a Monday or Thursday is due at once.
    const bool due = rtc_days_between(&boundary, &now) >= 7 || !rtc_later(monday, now) || !rtc_later(thursday, now);
    if (!due) return;
    uint16_t* flags = field_unit_flag_bits(area->column, area->row);
    for (int32_t z = area->z - 4; z < area->z; z++)
        for (int32_t x = area->x - 4; x < area->x; x++) {
            // A snowman standing there gives its record back.
            snowman_record_clear_for_item(&area->items[z * 16 + x]);
            area->items[z * 16 + x] = 0;
            field_unit_flag_clear_in(flags, x, z);
        }
}

void drop_off_refill(const DropOffArea* area) {
    if (area == nullptr || area->items == nullptr) return;
    const auto empty_units = [&](int32_t* units) {
        int32_t n = 0;
        for (int32_t z = area->z - 4; z < area->z; z++)
            for (int32_t x = area->x - 4; x < area->x; x++)
                if (area->items[z * 16 + x] == 0) units[n++] = z * 16 + x;
        return n;
    };
    int32_t units[16];
    // More than seven of the 16 units in use means no refill, so at least nine are empty when the
    // loop starts.
    if (16 - empty_units(units) > 7) return;
    // Drawn with equal chance per entry, so the table sets the odds: kind 0 two in ten, kind 2
    // four, kind 1 three, and kind 5, the tool, one.
    static constexpr int8_t kKinds[10] = {0, 0, 2, 2, 2, 2, 1, 1, 1, 5};
    for (int32_t i = 0; i < 2; i++) {
        // The list is built again for each item because the first one may have filled a unit.
        const int32_t n = empty_units(units);
        if (n == 0) continue;
        const int32_t u = units[random_below(n)];
        const int32_t kind = kKinds[random_below(10)];
        uint16_t item = 0;
        if (kind == 5)
            random_tool_codes(&item, 1);
        else
            shop_pick_items(&item, 1, nullptr, 0, kind, kGoodsRandomRarity, 0);
        area->items[u] = item;
    }
}

// Bit 0 of each mask stands for column 1. The steps draw on the same grown trees, so bees come
// first, then furniture, and money takes from what remains.
void variant_quotas(uint32_t bee_columns, uint32_t furniture_columns, int32_t money_variants) {
    int32_t bees = 0, furniture = 0;
    for (int32_t c = 0; c < 5; c++) bees += (bee_columns >> c) & 1, furniture += (furniture_columns >> c) & 1;
    if (bees <= 4)
        for (int32_t c = 1; c <= 5; c++)
            if (!((bee_columns >> (c - 1)) & 1)) column_variant(c, 0);
    // Brings the number of columns with furniture up to two. With only bit 2 set, one draw is made
    // among the other four columns.
    if (furniture <= 1)
        for (int32_t k = 0; k < 2 - furniture; k++) {
            int32_t without = 0;
            for (int32_t c = 0; c < 5; c++) without += !((furniture_columns >> c) & 1);
            if (without == 0) break;
            int32_t pick = random_below(without), c = 0;
            for (; c < 5; c++)
                if (!((furniture_columns >> c) & 1) && pick-- == 0) break;
            column_variant(c + 1, 1);
            // The bit is set whether or not the column had a grown tree, so the second draw goes
            // to another column.
            furniture_columns |= 1u << c;
        }
    if (money_variants >= 30) return;
    int32_t counts[kTownBlocks], with = 0, total = 0;
    for (int32_t b = 0; b < kTownBlocks; b++) {
        counts[b] = grown_trees(b);
        total += counts[b];
        with += counts[b] > 0;
    }
    // Tops the town up to 30 money variants, limited by the trees left. With 22 present and 12
    // grown trees, 8 are converted.
    const int32_t n = total < 30 - money_variants ? total : 30 - money_variants;
    for (int32_t i = 0; i < n && with > 0; i++) {
        const int32_t b = draw_block(counts, kTownBlocks, with);
        convert_one(b, 2);
        if (--counts[b] == 0) with--;
    }
}

// Handles the May marker, which stands in for numbered markers from 1 to 5 May. Within those days
// it aims for at most five marked blocks while leaving three blocks with a numbered marker.
void may_markers_step(const RtcDateTime& last) {
    const RtcDateTime& now = game_clock().now;
    const bool today_in = now.month == 5 && now.day >= 1 && now.day <= 5;
    const bool last_in =
        rtc_is_valid(&last) && last.month == 5 && last.day >= 1 && last.day <= 5 && last.year == now.year;
    if (!today_in) {
        // Outside the window the clean-up runs only if the last pass fell inside it in the same
        // year. Each May marker then becomes a random marker fitting its block.
        if (!last_in) return;
        for (int32_t b = 0; b < kTownBlocks; b++)
            for (int32_t u = 0; u < 256; u++)
                if (town_block(b)[u] == kMayMarker)
                    town_block(b)[u] = field_random_marker_for_block(column_of(b), row_of(b));
        return;
    }
    bool m_block[kTownBlocks], cand[kTownBlocks];
    int32_t h[kTownBlocks], s[kTownBlocks], m = 0, c = 0;
    for (int32_t b = 0; b < kTownBlocks; b++) {
        const uint16_t* items = town_block(b);
        m_block[b] = false, s[b] = 0, h[b] = 0;
        int32_t numbered = 0;
        for (int32_t u = 0; u < 256; u++) {
            m_block[b] |= items[u] == kMayMarker;
            s[b] |= in(items[u], 0x5000, 0x50ED);
        }
        numbered = block_numbered_marker(items, &h[b]);
        // A candidate has a numbered marker and no May marker yet. Here m counts blocks with a May
        // marker and c counts candidates.
        cand[b] = numbered > 0 && !m_block[b];
        m += m_block[b];
        c += cand[b];
    }
    // Too few candidates: May blocks, drawn at random, are turned back to make up the shortfall.
    // With c = 1 and m = 4, two blocks revert. Nothing new is marked in this pass.
    if (c < 3) {
        for (int32_t k = 0; k < 3 - c && m > 0; k++) {
            int32_t pick = random_below(m), b = 0;
            for (; b < kTownBlocks; b++)
                if (m_block[b] && pick-- == 0) break;
            for (int32_t u = 0; u < 256; u++)
                if (town_block(b)[u] == kMayMarker)
                    town_block(b)[u] = field_random_marker_for_block(column_of(b), row_of(b));
            m_block[b] = false;
            m--;
        }
        return;
    }
    if (m >= 5) return;
    // Keep three candidates unmarked: passes with S = 0, then S = 1, by marker number 1-3.
    int32_t kept = 0, remaining = c;
    for (int32_t pair = 0; kept < 3 && remaining > 0; pair++) {
        const int32_t before = kept;
        for (int32_t pass_s = 0; pass_s < 2 && kept < 3; pass_s++)
            for (int32_t number = 1; number <= 3 && kept < 3; number++) {
                int32_t group[kTownBlocks], n = 0;
                for (int32_t b = 0; b < kTownBlocks; b++)
                    if (cand[b] && s[b] == pass_s && h[b] == number) group[n++] = b;
                // The number to take is fixed before the loop, because n shrinks as each drawn
                // block is replaced by the last one in the group.
                for (int32_t take = n < 3 - kept ? n : 3 - kept; take > 0; take--) {
                    const int32_t i = random_below(n);
                    cand[group[i]] = false;
                    group[i] = group[--n];
                    kept++;
                    remaining--;
                }
            }
        if (kept == before) break;
    }
    // Marking needs at least four candidates to start with; the kept ones are no longer among them.
    if (c < 4 || m > 4) return;
    // Limited both by the candidates beyond three and by the room up to five marked blocks. With c
    // = 6 and m = 2 it is 3; with c = 10 and m = 1 it is 4.
    int32_t n = c - 3 < 5 - m ? c - 3 : 5 - m;
    int32_t group_s = 1;
    while (n > 0) {
        int32_t members[kTownBlocks], count = 0;
        for (int32_t b = 0; b < kTownBlocks; b++)
            if (cand[b] && s[b] == group_s) members[count++] = b;
        if (count == 0) {
            int32_t other = 0;
            for (int32_t b = 0; b < kTownBlocks; b++) other += cand[b] && s[b] != group_s;
            if (other == 0) break;
            // Blocks with s = 1 are used up first, then the other group. The check above ends the
            // loop when neither has a candidate, which would otherwise switch back and forth
            // forever.
            group_s ^= 1;
            continue;
        }
        const int32_t b = members[random_below(count)];
        const auto numbered = [](int32_t bb, int32_t u) { return in(town_block(bb)[u], 0x5810, 0x5824); };
        const int32_t u = nth_unit(b, random_below(count_units(b, numbered)), numbered);
        town_block(b)[u] = kMayMarker;
        cand[b] = false;
        n--;
    }
}

void december_variants_step(const RtcDateTime& now) {
    // Both end days belong to the window. On any other date the variants 96 and 130 turn back into
    // 2052 and 2145.
    const bool window = now.month == 12 && now.day >= 10 && now.day <= 25;
    for (int32_t b = 0; b < kTownBlocks; b++) {
        uint16_t* items = town_block(b);
        if (!window) {
            for (int32_t u = 0; u < 256; u++) {
                if (items[u] == 96)
                    items[u] = 2052;
                else if (items[u] == 130)
                    items[u] = 2145;
            }
            continue;
        }
        const auto plain = [](int32_t bb, int32_t u) { return town_block(bb)[u] == 2052 || town_block(bb)[u] == 2145; };
        int32_t e = 0;
        for (int32_t u = 0; u < 256; u++) e += items[u] == 96 || items[u] == 130;
        if (e >= 3) continue;
        int32_t g = count_units(b, plain);
        // Each block is filled up to three variants, counting those already there. With one
        // present and five plain trees, two more are changed; g drops with each so the draw
        // matches the plain trees left.
        for (int32_t k = g < 3 - e ? g : 3 - e; k > 0; k--, g--) {
            const int32_t u = nth_unit(b, random_below(g), plain);
            items[u] = items[u] == 2052 ? 96 : 130;
        }
    }
}

void upland_tree_fix(void) {
    for (int32_t row = 2; row <= 3; row++)
        for (int32_t column = 1; column <= 5; column++) {
            uint16_t* items = field_town_items(column, row);
            for (int32_t u = 0; u < 256; u++) {
                if (items[u] != 2145) continue;
                Vec3f pos;
                field_unit_center_pos(&pos, column, row, u & 15, u >> 4);
                // Terrain level can be read only from a built field, so without one the trees stay
                // as they are.
                if (field_is_ready() && m_collision_bg_terrain_level_at(&pos) == 0) items[u] = 2052;
            }
        }
}

void rocks_and_money_revert_all(void) {
    for (int32_t b = 0; b < kTownBlocks; b++)
        for (int32_t u = 0; u < 256; u++) {
            uint16_t& c = town_block(b)[u];
            // Undoes the + 7 of rock_pick_apply and removes each money item. The spots are kept,
            // so rocks_and_money_apply can put a player's pair back.
            if (is_picked_rock(c))
                c = static_cast<uint16_t>(c - 7);
            else if (c == kMoneyItem)
                c = 0;
        }
}

void rocks_and_money_apply(int32_t player) {
    if (player < 0 || player > 4) return;
    rock_pick_apply(growth_spots(), player);
    money_item_place(growth_spots(), player);
}

namespace {
// The day's money item and picked rock that the save took out of the town, by unit, until the
// town is written.
struct TakenForSave {
    // Two entries are enough: the save takes at most one picked rock and one money item.
    int16_t block, unit;
    uint16_t code;
} taken_for_save[2];
int32_t taken_for_save_count = 0;
} // namespace

void rocks_and_money_revert_for_save(void) {
    bool rock = false, money = false;
    taken_for_save_count = 0;
    // Stops as soon as one of each is found, so further picked rocks or money items would stay in
    // the layout.
    for (int32_t b = 0; b < kTownBlocks && !(rock && money); b++)
        for (int32_t u = 0; u < 256 && !(rock && money); u++) {
            uint16_t& c = town_block(b)[u];
            if ((!rock && is_picked_rock(c)) || (!money && c == kMoneyItem)) {
                taken_for_save[taken_for_save_count++] = {static_cast<int16_t>(b), static_cast<int16_t>(u), c};
                if (c == kMoneyItem) {
                    c = 0;
                    money = true;
                } else {
                    c = static_cast<uint16_t>(c - 7);
                    rock = true;
                }
            }
        }
    const uint8_t p = common_data.rt.player_no;
    if (p > 4) return;
    // A rock or money item not found in town means the current player's spot no longer stands for
    // anything, so it is emptied. A player number above 4 has no spots.
    if (!rock) growth_spots()[5 + p] = {};
    if (!money) growth_spots()[p] = {};
}

void rocks_and_money_put_back_after_save(void) {
    for (int32_t i = 0; i < taken_for_save_count; i++) {
        const TakenForSave& t = taken_for_save[i];
        uint16_t& c = town_block(t.block)[t.unit];
        // Only onto the unit as the save left it.
        if (c == (t.code == kMoneyItem ? 0 : t.code - 7)) c = t.code;
    }
    // Emptying the list makes a second call do nothing, so an old code cannot return after a later
    // change.
    taken_for_save_count = 0;
}

void town_plant_native_trees(void) {
    uint16_t fruit = common_data.save.native_fruit;
    // An out-of-range fruit falls back to 0x2800, which also keeps the kTree index within 0-4.
    if (fruit < 0x2800 || fruit > 0x2804) fruit = 0x2800;
    static constexpr uint16_t kTree[5] = {2060, 2092, 2084, 2076, 2068};
    const uint16_t tree = kTree[fruit - 0x2800];
    const auto plain = [](int32_t bb, int32_t u) { return town_block(bb)[u] == 2052; };
    for (int32_t row = 1; row <= 6; row++) {
        const int32_t d = random_below(5), e = random_below(4);
        // Gives two different columns per row. If e equals d, the second moves one further: d = 2
        // and e = 2 give columns 3 and 4. As e is at most 3, e + 2 stays within 5.
        for (int32_t column : {d + 1, e == d ? e + 2 : e + 1}) {
            const int32_t b = block_index(column, row);
            const int32_t n = count_units(b, plain);
            if (n > 0) town_block(b)[nth_unit(b, random_below(n), plain)] = tree;
        }
    }
}

void town_set_upland_trees(void) {
    const auto plain = [](int32_t bb, int32_t u) { return town_block(bb)[u] == 2052; };
    // Trees to change per block in rows 1, 2 and 3. A block with fewer plain trees changes all it
    // has.
    static constexpr int32_t kUp[3] = {6, 4, 2};
    for (int32_t row = 1; row <= 3; row++)
        for (int32_t column = 1; column <= 5; column++) {
            const int32_t b = block_index(column, row);
            for (int32_t k = 0; k < kUp[row - 1]; k++) {
                const int32_t n = count_units(b, plain);
                if (n == 0) break;
                town_block(b)[nth_unit(b, random_below(n), plain)] = 2145;
            }
        }
}

int32_t growth_sunday_done(void) {
    const RtcDateTime& now = game_clock().now;
    if (rtc_weekday(now.year, now.month, now.day) != 0) return 0;
    const RtcDateTime& last = common_data.save.last_growth;
    if (rtc_equal_fields(&last, &kRtcEmpty, kRtcAll)) return 1;
    // Compares the last pass with 06:00 today. On a Sunday at 10:00, a last pass at 06:30 that day
    // gives 1 and one on Saturday evening gives 0. An empty last date counts as done.
    RtcDateTime six = now;
    six.hour = 6, six.min = 0, six.sec = 0;
    return !rtc_later(six, last);
}

void growth_mark_reserved_units(uint16_t* bitmap, const uint16_t* items) {
    struct Offsets {
        int8_t n, dx[2], dz[2];
    };
    // Indexed by zone_kind, with up to two single units per kind instead of the full rectangles in
    // kZones. Kinds 0, 4 and 5 reserve nothing.
    static constexpr Offsets kReserved[11] = {
        {0, {}, {}},
        {1, {0}, {-1}},
        {2, {-1, 1}, {-1, -1}},
        {2, {-1, 1}, {-2, -2}},
        {0, {}, {}},
        {0, {}, {}},
        {2, {-2, 1}, {-1, -1}},
        {2, {-1, 0}, {-2, -2}},
        {2, {-3, 1}, {-2, -2}},
        {2, {-3, 2}, {-2, -2}},
        {2, {-3, 3}, {-3, -3}},
    };
    for (int32_t u = 0; u < 256; u++) {
        const int32_t kind = zone_kind(items[u], true);
        if (kind < 0) continue;
        for (int32_t i = 0; i < kReserved[kind].n; i++) {
            const int32_t x = (u & 15) + kReserved[kind].dx[i], z = (u >> 4) + kReserved[kind].dz[i];
            // Works on one block, so offsets past its edge are dropped and not carried into the
            // neighbour. Bits are only added; whatever the caller had in the bitmap stays.
            if (x >= 0 && x < 16 && z >= 0 && z < 16) bitmap[z] = static_cast<uint16_t>(bitmap[z] | 1u << x);
        }
    }
}

namespace {
// The last debug count: fossils (up to five distinct blocks) and hidden furniture (three).
struct HiddenCount {
    int32_t fossils, furniture;
    int32_t fossil_blocks, furniture_blocks;
    uint8_t fossil_at[5][2], furniture_at[3][2];
};
HiddenCount hidden{};

// Keeps each block once, in the order found. When the list is full, further blocks are dropped,
// while the item totals kept by the caller go on counting.
void note_block(uint8_t (*list)[2], int32_t* n, int32_t limit, int32_t column, int32_t row) {
    for (int32_t i = 0; i < *n; i++)
        if (list[i][0] == column && list[i][1] == row) return;
    if (*n >= limit) return;
    list[*n][0] = static_cast<uint8_t>(column);
    list[*n][1] = static_cast<uint8_t>(row);
    (*n)++;
}
} // namespace

int32_t growth_debug_count_hidden(void) {
    // Clearing first also zeroes the block lists, so unused places print as 00.
    hidden = {};
    for (int32_t b = 0; b < kTownBlocks; b++)
        for (int32_t u = 0; u < 256; u++) {
            // Only items whose unit flag is set are counted; the same code lying in the open is
            // ignored.
            if (!field_unit_flag_op(common_data.save.unit_flags[b], u & 15, u >> 4, 2)) continue;
            const uint16_t c = town_block(b)[u];
            if (c == 0x2511) {
                hidden.fossils++;
                note_block(hidden.fossil_at, &hidden.fossil_blocks, 5, column_of(b), row_of(b));
            } else if (in(c, 0x15B0, 0x17AB)) {
                hidden.furniture++;
                note_block(hidden.furniture_at, &hidden.furniture_blocks, 3, column_of(b), row_of(b));
            }
        }
    return hidden.fossils + hidden.furniture;
}

// Shows the result of the last growth_debug_count_hidden call and counts nothing itself. Each
// block prints as two digits, column then row.
void growth_debug_print_hidden(gfxprint* printer) {
    const auto& f = hidden.fossil_at;
    const auto& h = hidden.furniture_at;
    gfxprint_set_rgba(printer, 240, 50, 50, 255);
    gfxprint_move_to_cell(printer, 3, 17);
    gfxprint_format(printer, "%4d %1d%1d %1d%1d %1d%1d %1d%1d ", hidden.fossils, f[0][0], f[0][1], f[1][0], f[1][1],
                    f[2][0], f[2][1], f[3][0], f[3][1]);
    // The first part is 17 characters wide from cell 3, so the second part continues directly at
    // cell 20.
    gfxprint_move_to_cell(printer, 20, 17);
    gfxprint_format(printer, "%1d%1d %4d %1d%1d %1d%1d %1d%1d", f[4][0], f[4][1], hidden.furniture, h[0][0], h[0][1],
                    h[1][0], h[1][1], h[2][0], h[2][1]);
}
