// Daily town growth over the stored town layout and the island's two blocks.
#include "game/m_growth.h"
#include "game/m_collision_bg.h"

#include "game/common_block.h"
#include "game/m_calendar.h"
#include "game/m_clock.h"
#include "game/m_lib.h"
#include "game/m_museum.h"
#include "game/m_notice.h"
#include "game/m_turnip.h"
#include "game/m_growth_place.h"
#include "game/m_house.h"
#include "game/m_morning_item.h"
#include "game/m_police.h"
#include "game/m_post_office.h"
#include "game/m_shop.h"
#include "game/m_town_eval.h"
#include "game/m_island.h"
#include "game/m_snowman.h"
#include "game/m_train.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

#include <cstring>
#include <initializer_list>

namespace {

// Byte offsets into the save block, reached through save_byte. They depend on the save's layout
// and have to move with it.
constexpr uint32_t kHideItems = 0x21393, kWeedsClear = 0x21395;
// Offsets within the island record. A layer takes 552 bytes, of which the first 512 are its 256
// item codes.
constexpr uint32_t kIslandItems = 0x14, kIslandCottage = 0x420, kLayerBytes = 552;
// Live trees per block above which new_tree_cap begins to wither saplings.
constexpr int32_t kTownCap = 32, kIslandCap = 15;

uint8_t& save_byte(uint32_t offset) { return reinterpret_cast<uint8_t*>(&common_data.save)[offset]; }

// Marks a town that has no growth date yet; growth_mode compares against it. It also fills the
// boundary argument in passes that have no boundary.
constexpr RtcDateTime kEmpty{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFFFF};

bool in(uint16_t c, int lo, int hi) { return c >= lo && c <= hi; }
bool is_weed(uint16_t c) { return in(c, 8, 10); }
bool is_flower(uint16_t c) { return in(c, 2108, 2125); }
// The same four codes that tree_wither writes; the two lists have to agree, or a withered tree
// would never be removed.
bool is_dead(uint16_t c) { return c == 2126 || c == 2140 || c == 2146 || c == 2153; }
// The first code of each growth chain, matching the bases in tree_stage.
bool is_sapling(uint16_t c) {
    switch (c) {
    case 2048:
    case 2053:
    case 2061:
    case 2069:
    case 2077:
    case 2085:
    case 2093:
    case 2098:
    case 2103:
    case 2127:
    case 2132:
    case 2141:
    case 2147: return true;
    default: return false;
    }
}
// The codes that grow step by step. The gaps are the flowers (2108-2125) and the four dead codes.
bool is_chain(uint16_t c) { return in(c, 2048, 2107) || in(c, 2127, 2139) || in(c, 2141, 2145) || in(c, 2147, 2152); }
// These lie outside the tree code range, so is_tree_code is false for them although they count as
// live trees at stage 4.
bool is_variant(uint16_t c) { return in(c, 94, 97) || c == 105 || in(c, 120, 122) || in(c, 127, 130); }
bool is_live_tree(uint16_t c) { return is_chain(c) || is_variant(c); }
bool is_stump(uint16_t c) { return in(c, 1, 4) || in(c, 112, 119) || in(c, 123, 126); }
bool is_bee(uint16_t c) { return c == 94 || c == 122 || c == 129; }
bool is_furniture_variant(uint16_t c) { return c == 95 || c == 121 || c == 128; }
bool is_money_variant(uint16_t c) { return c == 105 || c == 120 || c == 127; }
bool is_snowman(uint16_t c) { return in(c, 0xA008, 0xA010); }
// True for 0x800-0x8FF, that is 2048-2303: growing trees, flowers and dead trees alike.
bool is_tree_code(uint16_t c) { return ((c >> 8) & 0xF) == 8 && c < 0x1000; }

// Growth stage of a tree code: 0-3, 4 for grown codes, fruit states and variants; -1 not a tree.
int32_t tree_stage(uint16_t c) {
    // The range gives the chain's first code, and the distance from it is the stage. 2062 lies in
    // the chain from 2061 and is stage 1; 2100 lies in the one from 2098 and is stage 2.
    if (is_variant(c)) return 4;
    int32_t base = -1;
    if (in(c, 2048, 2052))
        base = 2048;
    else if (in(c, 2053, 2092))
        base = 2053 + (c - 2053) / 8 * 8;
    else if (in(c, 2093, 2107))
        base = 2093 + (c - 2093) / 5 * 5;
    else if (in(c, 2127, 2131))
        base = 2127;
    else if (in(c, 2132, 2139))
        base = 2132;
    else if (in(c, 2141, 2145))
        base = 2141;
    else if (in(c, 2147, 2152))
        base = 2147;
    if (base < 0) return -1;
    // Codes four or more past the base all count as stage 4.
    return c - base < 4 ? c - base : 4;
}

void get16(const uint8_t* p, uint16_t* v) { std::memcpy(v, p, 2); }
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Accumulators of one pass.
struct Totals {
    // Filled by the unit procedures and cleared at the start of both the town and the island pass,
    // so the town's result has to be saved before the island pass runs.
    int32_t money_variants;
    uint8_t fossil_columns;
    int32_t fossil_count;
    uint8_t bee_columns, furniture_columns;
} totals;

using UnitProc = int32_t (*)(uint16_t* item, GrowthUnitPass* p);

// The nine codes 2108-2116 move up by 9, so 2110 becomes 2119; codes 2117-2125 stay. Either way
// the unit is settled. On ground class -1 the flower is left alone.
int32_t flowers_recover(uint16_t* item, GrowthUnitPass* p) {
    const uint16_t c = *item;
    if (!is_tree_code(c) || p->ground_class == -1 || !is_flower(c)) return 0;
    if (c <= 2116) *item = static_cast<uint16_t>(c + 9);
    return 1;
}
// Takes the old code 92 items off the field before common_placements calls money_item_place.
int32_t money_item_remove(uint16_t* item, GrowthUnitPass*) {
    if (*item != 92) return 0;
    *item = 0;
    return 1;
}
int32_t bee_column(uint16_t* item, GrowthUnitPass* p) {
    if (!is_bee(*item)) return 0;
    // One bit per column, not a count: two in column 3 both set 0x08.
    totals.bee_columns |= static_cast<uint8_t>(1u << p->column);
    return 1;
}
int32_t furniture_column(uint16_t* item, GrowthUnitPass* p) {
    if (!is_furniture_variant(*item)) return 0;
    totals.furniture_columns |= static_cast<uint8_t>(1u << p->column);
    return 1;
}
int32_t fossil_count(uint16_t* item, GrowthUnitPass* p) {
    // A wider copy goes to the museum test, since that takes a 32-bit mask; town columns 1-5 fit
    // back into the byte. Only units whose hidden flag is set can count.
    uint32_t columns = totals.fossil_columns;
    if (!p->hidden || !museum_mark_fossil_column(&columns, *item, p->column)) return 0;
    totals.fossil_columns = static_cast<uint8_t>(columns);
    totals.fossil_count++;
    return 1;
}
int32_t money_variant_count(uint16_t* item, GrowthUnitPass*) {
    if (!is_money_variant(*item)) return 0;
    totals.money_variants++;
    return 1;
}
// Changes nothing; returning 1 keeps later procedures off these codes.
int32_t rock_variant_stop(uint16_t* item, GrowthUnitPass*) { return in(*item, 106, 111) ? 1 : 0; }
int32_t snowman_day(uint16_t* item, GrowthUnitPass* p) {
    if (!is_snowman(*item)) return 0;
    // In a pass without growth p->days is 0, or -1 after the clock was set back to another day.
    snowman_day_step(item, p->days);
    return 1;
}
int32_t spoiled_remove(uint16_t* item, GrowthUnitPass*) { return spoiled_turnip_remove(item); }
int32_t turnip_spoil(uint16_t* item, GrowthUnitPass* p) { return turnip_spoil_unit(item, p); }

// The neighbour's code in a direction, across the block edge; false when there is none.
bool neighbour(const uint16_t* items, const GrowthUnitPass* p, int32_t dx, int32_t dz, uint16_t* out) {
    // Callers step along one axis at a time, so at most one edge is crossed. Stepping north from z
    // = 0 reads row 15 of the north block.
    int32_t x = p->ux + dx, z = p->uz + dz;
    const uint16_t* block = items;
    if (z < 0)
        block = p->north, z = 15;
    else if (z > 15)
        block = p->south, z = 0;
    else if (x < 0)
        block = p->west, x = 15;
    else if (x > 15)
        block = p->east, x = 0;
    // Null at the edge of the town and in passes without growth, where the neighbour blocks are
    // not set.
    if (block == nullptr) return false;
    *out = block[z * 16 + x];
    return true;
}

// Set by block_pass, because a unit procedure gets just its own item. The block is changed in
// place, so neighbours north and west in the same block already show today's state.
const uint16_t* g_block_items;
// The days of a first pass (0) or of a pass after the clock was set back (0 or -1).
int32_t g_still_days;

// A sapling withers beside trees; on an odd unit beside saplings too. True when it withered.
bool sapling_crowded(uint16_t* item, GrowthUnitPass* p) {
    if (!is_sapling(*item)) return false;
    // Splits the units like a chessboard. Of two saplings side by side only the one on the odd
    // unit withers for the other, so one survives.
    const bool odd = ((p->ux ^ p->uz) & 1) != 0;
    static constexpr int32_t kDirs[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& d : kDirs) {
        uint16_t n = 0;
        if (!neighbour(g_block_items, p, d[0], d[1], &n)) continue;
        const bool blocks =
            (is_live_tree(n) && (odd || !is_sapling(n))) || is_stump(n) || in(n, 94, 97) || n == 105 || in(n, 112, 130);
        if (blocks) {
            tree_wither(item);
            return odd;
        }
    }
    return false;
}

int32_t tree_step(uint16_t* item, GrowthUnitPass* p) {
    const uint16_t c = *item;
    if (!is_chain(c)) return 0;
    if (sapling_crowded(item, p)) return 1;
    // Read again because on an even unit sapling_crowded can wither the item and still return
    // false. The dead code fits none of the ranges below and stays as it is.
    const uint16_t t = *item;
    // Two chains depend on the place: 2132-2139 grow only in the bottom row, 2141-2145 only above
    // terrace level 0. 2152 is the end of its chain and does not advance.
    const bool grows = in(t, 2053, 2092) || in(t, 2048, 2052) || in(t, 2093, 2107) || in(t, 2127, 2131) ||
                       (in(t, 2132, 2139) && p->bottom_row == 1) || (in(t, 2141, 2145) && p->terrace > 0) ||
                       in(t, 2147, 2151);
    if (grows) {
        *item = tree_growth_advance(t, p->days - 1, p->ground_class);
        return 1;
    }
    // The place-bound trees wither elsewhere. A negative terrace level neither grows nor withers
    // 2141-2145.
    if ((in(t, 2132, 2139) && p->bottom_row != 1) || (in(t, 2141, 2145) && p->terrace == 0)) tree_wither(item);
    return 1;
}

int32_t plants_daily(uint16_t* item, GrowthUnitPass* p) {
    const uint16_t c = *item;
    const int32_t g = p->ground_class;
    // Returning 0 passes other codes on to the later procedures, which handle the variants, rocks
    // and items.
    if (c >= 0x1000 || (!is_tree_code(c) && !is_weed(c))) return 0;
    if (is_weed(c)) {
        if (g == -1) *item = 0;
        return 1;
    }
    // Ground class -1 takes away any plant, dead or alive, at once.
    if (g == -1) {
        *item = 0;
        return 1;
    }
    // Has to come before the ground class 0 test: flowers stay there, while trees do not.
    if (flowers_recover(item, p)) return 1;
    if (g == 0) {
        // On this ground a tree withers in one pass and its dead form is removed in the next.
        if (in(c, 2048, 2107) || (in(c, 2127, 2152) && c != 2140 && c != 2146)) {
            tree_wither(item);
            return 1;
        }
        if (is_dead(c)) {
            *item = 0;
            return 1;
        }
        return 0;
    }
    if (tree_step(item, p)) return 1;
    // Tests the code from before this pass, so a tree that withered just now keeps its dead form
    // until the next pass.
    if (is_dead(c)) {
        *item = 0;
        return 1;
    }
    return 0;
}

// Passes without growth: flowers still recover and the counts for the quotas are taken, but plants
// and turnips do not change.
constexpr UnitProc kTownStill[] = {flowers_recover, money_item_remove,   bee_column,        furniture_column,
                                   fossil_count,    money_variant_count, rock_variant_stop, snowman_day};
// The order matters. spoiled_remove comes before turnip_spoil, so a turnip that spoils in this
// pass stays visible until the next one instead of vanishing at once.
constexpr UnitProc kTownDaily[] = {spoiled_remove,      turnip_spoil,     plants_daily,     snowman_day,
                                   money_item_remove,   bee_column,       furniture_column, fossil_count,
                                   money_variant_count, rock_variant_stop};
constexpr UnitProc kIslandStill[] = {flowers_recover};
constexpr UnitProc kIslandDaily[] = {spoiled_remove, turnip_spoil, plants_daily};

// The first procedure to return nonzero settles the unit and the rest are skipped, so the order in
// the arrays is the priority.
template <size_t N>
void run(const UnitProc (&procs)[N], uint16_t* item, GrowthUnitPass* p) {
    for (UnitProc proc : procs)
        if (proc(item, p)) return;
}

// Withers up to count - cap of the block's marked saplings, plain and kind-2 ones first.
void new_tree_cap(uint16_t* items, const bool* marked, int32_t cap) {
    int32_t group_p[256], group_q[256], np = 0, nq = 0, live = 0;
    for (int32_t u = 0; u < 256; u++) {
        if (is_live_tree(items[u])) live++;
        // Only units that held saplings before the pass can be withered here; older trees count
        // towards the cap but are spared. Saplings that died or vanished meanwhile drop out.
        if (!marked[u] || is_dead(items[u]) || items[u] == 0) continue;
        if (in(items[u], 2048, 2052) || in(items[u], 2141, 2145))
            group_p[np++] = u;
        else
            group_q[nq++] = u;
    }
    // With 35 live trees and a cap of 32, up to three marked ones wither. The second group is
    // touched only once the first is empty, and the loop ends early when both are.
    for (int32_t k = live - cap; k > 0; k--) {
        int32_t* group = np > 0 ? group_p : (nq > 0 ? group_q : nullptr);
        if (group == nullptr) break;
        int32_t& n = np > 0 ? np : nq;
        const int32_t pick = random_below(n);
        tree_wither(&items[group[pick]]);
        // Closes the gap so that the same unit cannot be picked twice.
        std::memmove(&group[pick], &group[pick + 1], (n - pick - 1) * sizeof(int32_t));
        n--;
    }
}

// One block: the saplings marked, every unit through the mode's procedures, then the cap.
template <size_t N>
void block_pass(uint16_t* items, const uint16_t* flags, GrowthUnitPass& p, const UnitProc (&procs)[N], int32_t cap) {
    bool marked[256];
    // Taken before the procedures run, because growth changes a sapling's code and it could not be
    // told from an older tree afterwards.
    for (int32_t u = 0; u < 256; u++) marked[u] = is_sapling(items[u]);
    g_block_items = items;
    // Without unit attributes the units are not processed, yet the cap below still applies.
    if (field_block_unit_attrs(p.column, p.row) != nullptr) {
        for (int32_t u = 0; u < 256; u++) {
            p.ux = u % 16;
            p.uz = u / 16;
            // One 16-bit word per unit row, bit x for unit x; a null flag array means nothing is
            // hidden.
            p.hidden = flags != nullptr ? (flags[p.uz] >> p.ux) & 1 : 0;
            // Blocks are 640 wide and units 40, and the extra 20 reaches the middle: column 2,
            // unit 3 gives 1280 + 120 + 20 = 1420.
            const Vec3f centre{static_cast<float>(p.column * 640 + 40 * p.ux + 20), 0.0f,
                               static_cast<float>(p.row * 640 + 40 * p.uz + 20)};
            p.ground_class = m_collision_bg_attr_low_bits_at(&centre);
            p.terrace = m_collision_bg_terrain_level_at(&centre);
            run(procs, &items[u], &p);
        }
    }
    new_tree_cap(items, marked, cap);
}

// The island's row rule: at most three trees in each unit row across both blocks.
void island_row_thinning() {
    for (int32_t z = 0; z < 16; z++) {
        // Up to 32 trees per stage, since a row runs across both blocks of 16 units.
        uint16_t* by_stage[5][32];
        int32_t n[5] = {}, count = 0;
        for (int32_t b = 0; b < 2; b++)
            for (int32_t x = 0; x < 16; x++) {
                uint16_t* item = &island_block_items(b)[z * 16 + x];
                const int32_t s = is_live_tree(*item) ? tree_stage(*item) : -1;
                if (s < 0) continue;
                by_stage[s][n[s]++] = item;
                count++;
            }
        // The number to remove, youngest first. With 7 trees, two of stage 0, one of stage 1 and
        // four of stage 2, four must go: all three of the younger ones and one of stage 2 at
        // random.
        int32_t e = count - 3;
        for (int32_t s = 0; s < 5 && e > 0; s++) {
            if (e >= n[s]) {
                for (int32_t i = 0; i < n[s]; i++) tree_wither(by_stage[s][i]);
                e -= n[s];
                continue;
            }
            // The last stage touched loses trees at random; closing the gap and lowering n[s]
            // keeps each pick different.
            for (; e > 0; e--) {
                const int32_t pick = random_below(n[s]);
                tree_wither(by_stage[s][pick]);
                std::memmove(&by_stage[s][pick], &by_stage[s][pick + 1], (n[s] - pick - 1) * sizeof(uint16_t*));
                n[s]--;
            }
        }
    }
}

void spoil_items(uint16_t* items, int32_t count) {
    // A null pass means spoiling without asking whether a week has passed.
    for (int32_t i = 0; i < count; i++) turnip_spoil_unit(&items[i], nullptr);
}

void spoil_all_turnips() {
    for (auto& block : common_data.save.town_items) spoil_items(block, 256);
    for (int32_t b = 0; b < 2; b++) spoil_items(island_block_items(b), 256);
    turnip_spoil_held(1);
}

void common_placements(int32_t mode, uint8_t* hide_items, GrowthZoneMap zones) {
    // Built first because the fossil and money spot choices take the zones. Totals must be the
    // town's at this point, not the island's.
    growth_zone_map_build(zones);
    museum_bury_fossils(totals.fossil_columns, totals.fossil_count, zones, mode);
    int32_t hide = *hide_items;
    growth_money_spots_choose(growth_spots(), &hide, zones);
    *hide_items = static_cast<uint8_t>(hide);
    money_item_place(growth_spots(), common_data.rt.player_no);
    rocks_choose(growth_spots());
    rock_pick_apply(growth_spots(), common_data.rt.player_no);
}

} // namespace

// Returns 0 when there is no earlier date, 2 when the clock was set back, -1 when the next 6
// o'clock has not passed yet, and 1 when growth is due. Only the last case gives a positive day
// count.
int32_t growth_mode(const RtcDateTime* last, const RtcDateTime* now, RtcDateTime* boundary, int32_t* days) {
    *boundary = kEmpty;
    *days = 0;
    // Tested before any comparison of dates, because an empty date cannot be ordered against a
    // real one.
    if (rtc_equal_fields(last, &kEmpty, 127)) return 0;
    if (rtc_compare(last, now) == -1) {
        *days = now->day == last->day ? 0 : -1;
        return 2;
    }
    RtcDateTime b = *last;
    b.sec = 0;
    b.min = 0;
    // Growth days begin at 6. A last growth on 3 May at 10 gives the boundary 4 May 6:00; one at 5
    // in the morning gives 3 May 6:00.
    if (last->hour >= 6) {
        rtc_add_days(&b, 1);
        b.weekday = static_cast<uint8_t>((last->weekday + 1) % 7);
    }
    b.hour = 6;
    *boundary = b;
    if (rtc_compare(&b, now) != 1) return -1;
    *days = growth_days_since(now, &b);
    return 1;
}

int32_t town_growth_done(void) {
    RtcDateTime boundary;
    int32_t days = 0;
    // Changes nothing. An empty date or a clock set back counts as not done, because growth_mode
    // then returns 0 or 2.
    return growth_mode(&common_data.save.last_growth, &game_clock().now, &boundary, &days) < 0 ? 1 : 0;
}

int32_t growth_days_since(const RtcDateTime* now, const RtcDateTime* boundary) {
    RtcDateTime t = *boundary;
    int32_t n = 0;
    // Counts the 6 o'clock boundaries reached, at most 6. With the boundary at 4 May 6:00 and now
    // at 6 May 7:00 the result is 3.
    while (n < 6 && rtc_compare(now, &t) != 1) {
        rtc_add_days(&t, 1);
        n++;
    }
    return n;
}

int32_t growth_week_passed(const RtcDateTime* boundary, const RtcDateTime* now) {
    RtcDateTime c = *boundary;
    // Moves on to the next weekday 0 and keeps the hour: weekday 4 adds 3 days, while weekday 0 is
    // used as it is.
    if (c.weekday != 0) rtc_add_days(&c, 7 - c.weekday);
    return rtc_compare(&c, now) == 1 ? 1 : 0;
}

int32_t growth_is_snow_season(const RtcDateTime* d) {
    // From 10 December to 24 February, both included.
    return (d->month == 12 && d->day >= 10) || d->month == 1 || (d->month == 2 && d->day <= 24) ? 1 : 0;
}

void growth_request_hidden_items(void) { save_byte(kHideItems) = 1; }

void growth_last_date_clear(void) { common_data.save.last_growth = kRtcEmpty; }

void tree_wither(uint16_t* item) {
    // Indexed by the tree's kind; the mask with 3 keeps the index inside the table.
    static constexpr uint16_t kDead[4] = {2126, 2140, 2146, 2153};
    *item = kDead[tree_kind_of_item(*item) & 3];
}

int32_t turnip_spoil_unit(uint16_t* item, const GrowthUnitPass* pass) {
    // Codes 0x2F00-0x2FFF return 1 even when the week has not passed and nothing changes, so the
    // later procedures skip them.
    if (*item < 0x2F00 || *item > 0x2FFF) return 0;
    if (pass == nullptr || pass->week_passed == 1) *item = 0x2F03;
    return 1;
}

int32_t spoiled_turnip_remove(uint16_t* item) {
    if (*item != 0x2F03) return 0;
    *item = 0;
    return 1;
}

void turnip_spoil_held(int32_t week_passed) {
    if (week_passed != 1) return;
    // Codes go through a local copy because the records are plain bytes with no alignment
    // promised.
    const auto pockets = [](uint8_t* record) {
        for (int32_t i = 0; i < 15; i++) {
            uint16_t code;
            get16(record + kPrPockets + 2 * i, &code);
            turnip_spoil_unit(&code, nullptr);
            put16(record + kPrPockets + 2 * i, code);
        }
    };
    for (auto& record : common_data.save.players) pockets(record);
    // Player number 4 is handled through the current record pointer, in addition to the saved
    // players.
    if (common_data.rt.player_no == 4 && common_data.rt.player_record != nullptr) pockets(common_data.rt.player_record);
    for (auto& house : common_data.save.houses) {
        for (int32_t room = 0; room < 3; room++)
            for (int32_t layer = 0; layer < 4; layer++) {
                // Three rooms 2216 bytes apart, each with four layers of 552 bytes; only the 256
                // codes at the start of a layer are touched.
                uint8_t* items = house + 0x38 + room * 2216 + layer * kLayerBytes;
                for (int32_t u = 0; u < 256; u++) {
                    uint16_t code;
                    get16(items + 2 * u, &code);
                    turnip_spoil_unit(&code, nullptr);
                    put16(items + 2 * u, code);
                }
            }
        // Four more codes per house, one every 8 bytes; the other 6 bytes of each entry are left
        // alone.
        for (int32_t i = 0; i < 4; i++) {
            uint16_t code;
            get16(house + 0x25D4 + 8 * i, &code);
            turnip_spoil_unit(&code, nullptr);
            put16(house + 0x25D4 + 8 * i, code);
        }
    }
}

void turnip_spoil_island(uint8_t* island) {
    for (int32_t b = 0; b < 2; b++) spoil_items(reinterpret_cast<uint16_t*>(island + kIslandItems + b * 0x200), 256);
    for (int32_t layer = 0; layer < 4; layer++)
        spoil_items(reinterpret_cast<uint16_t*>(island + kIslandCottage + layer * kLayerBytes), 256);
}

void snowmen_remove_all(void) {
    for (auto& block : common_data.save.town_items)
        for (uint16_t& item : block) snowman_record_clear_for_item(&item);
}

void weeds_remove_all(void) {
    for (auto& block : common_data.save.town_items)
        for (uint16_t& item : block)
            if (is_weed(item)) item = 0;
}

void town_growth_block_pass(const RtcDateTime* now, const RtcDateTime* boundary, int32_t snow, int32_t week_passed,
                            uint8_t* fossil_columns, int32_t* fossil_total, int32_t mode) {
    totals = {};
    // Passes without growth take the value that town_growth_update has put in g_still_days, so
    // that has to be set before the call.
    const int32_t days = mode == 1 ? growth_days_since(now, boundary) : g_still_days;
    for (int32_t row = 1; row <= 6; row++)
        for (int32_t column = 1; column <= 5; column++) {
            // Blocks are stored row by row, five to a row: row 2, column 3 is index 7. North and
            // south are therefore 5 away, west and east 1.
            const int32_t idx = (row - 1) * 5 + (column - 1);
            GrowthUnitPass p{};
            p.column = column;
            p.row = row;
            p.bottom_row = row == 6;
            p.snow_season = snow;
            p.week_passed = week_passed;
            p.days = days;
            // Only the daily pass grows trees, and the crowding test is what reads the neighbour
            // blocks.
            if (mode == 1) {
                p.north = row > 1 ? common_data.save.town_items[idx - 5] : nullptr;
                p.south = row < 6 ? common_data.save.town_items[idx + 5] : nullptr;
                p.west = column > 1 ? common_data.save.town_items[idx - 1] : nullptr;
                p.east = column < 5 ? common_data.save.town_items[idx + 1] : nullptr;
            }
            uint16_t* items = common_data.save.town_items[idx];
            const uint16_t* flags = common_data.save.unit_flags[idx];
            if (mode == 1)
                block_pass(items, flags, p, kTownDaily, kTownCap);
            else
                block_pass(items, flags, p, kTownStill, kTownCap);
        }
    if (fossil_columns != nullptr) *fossil_columns = totals.fossil_columns;
    if (fossil_total != nullptr) *fossil_total = totals.fossil_count;
    // Runs after all 30 blocks, since the quotas need the columns and counts of the whole town.
    variant_quotas(totals.bee_columns, totals.furniture_columns, totals.money_variants);
}

void town_growth_island_pass(const RtcDateTime* now, const RtcDateTime* boundary, int32_t snow, int32_t week_passed,
                             int32_t mode) {
    totals = {};
    const int32_t days = mode == 1 ? growth_days_since(now, boundary) : g_still_days;
    // Finds the island's columns from the flags of field row 8, taking the first two that are
    // marked.
    int32_t columns[2], found = 0;
    for (int32_t c = 0; c < 7 && found < 2; c++)
        if ((field_town_kind_flags[c + 7 * 8] & 0x200000) != 0) columns[found++] = c;
    for (int32_t b = 0; b < found; b++) {
        GrowthUnitPass p{};
        p.column = columns[b];
        p.row = 8;
        // Treated as the bottom row, so 2132-2139 can grow on the island.
        p.bottom_row = 1;
        p.snow_season = snow;
        p.week_passed = week_passed;
        p.days = days;
        // The two blocks see each other across their shared edge; the outer edges stay null.
        if (mode == 1 && found == 2) (b == 0 ? p.east : p.west) = island_block_items(1 - b);
        if (mode == 1)
            block_pass(island_block_items(b), island_block_flags(b), p, kIslandDaily, kIslandCap);
        else
            block_pass(island_block_items(b), island_block_flags(b), p, kIslandStill, kIslandCap);
    }
    // Has to wait until both blocks are done, because the limit of three holds for the row across
    // both.
    island_row_thinning();
}

void town_growth_update(const RtcDateTime* now, uint8_t* hide_items) {
    if (common_data.save.header.scene != kFieldTownScene) return;
    const int32_t snow = growth_is_snow_season(now);
    uint8_t& weeds_clear = save_byte(kWeedsClear);
    // Weeds and out-of-season snowmen go even when no growth is due, so this stands before the
    // early returns.
    if (weeds_clear) weeds_remove_all();
    if (!snow) snowmen_remove_all();
    // A hold leaves the weeds request and the growth date as they are, so both are taken up again
    // by a later update.
    if (common_data.rt.growth_hold == 1) return;
    RtcDateTime last = common_data.save.last_growth, boundary;
    int32_t days = 0;
    const int32_t mode = growth_mode(&last, now, &boundary, &days);
    if (mode < 0) {
        weeds_clear = 0;
        return;
    }
    DropOffArea drop_off{};
    GrowthZoneMap zones{};
    uint8_t fossil_columns = 0;
    int32_t fossils = 0;
    if (mode == 1) {
        const int32_t week = growth_week_passed(&boundary, now);
        drop_off_find(&drop_off);
        town_growth_block_pass(now, &boundary, snow, week, &fossil_columns, &fossils, 1);
        // The island pass clears the shared totals, while the placements below need the town's
        // fossil figures.
        const Totals town = totals;
        town_growth_island_pass(now, &boundary, snow, week, 1);
        totals = town;
        common_placements(mode, hide_items, zones);
        turnip_spoil_held(week);
        drop_off_clear_if_due(&drop_off, boundary, *now);
        // New weeds are left out when clearing was requested, or they would appear in the same
        // update that removed the old ones. The flag is therefore reset only at the end.
        if (!weeds_clear) growth_weeds_place(*now, boundary, zones);
        may_markers_step(last);
        police_daily();
        drop_off_refill(&drop_off);
    } else {
        // A town without an earlier growth date gets its hidden items requested in any case.
        if (mode == 0) *hide_items = 1;
        g_still_days = days;
        drop_off_find(&drop_off);
        town_growth_block_pass(now, &kEmpty, snow, 0, &fossil_columns, &fossils, mode);
        const Totals town = totals;
        town_growth_island_pass(now, &kEmpty, snow, 0, mode);
        totals = town;
        common_placements(mode, hide_items, zones);
        may_markers_step(last);
        // When the clock stands before the date of the last save, turnips in the town, on the
        // island and held by players spoil at once, whatever the weekday.
        const RtcDateTime& saved = common_data.save.header.save_time;
        if (common_data.save.save_written == 1 &&
            date_compare(now->year, now->month, now->day, saved.year, saved.month, saved.day) < 0)
            spoil_all_turnips();
    }
    // The next boundary is worked out from this time. It is also set after a clock change, so the
    // same setback is not handled twice.
    common_data.save.last_growth = *now;
    town_eval_update();
    weeds_clear = 0;
}

namespace {
// The pass with the saved hide-items flag.
void growth_update_saved_flag(const RtcDateTime* now) {
    // A working copy goes in and is written back even if the update returns early, in which case
    // the flag keeps its value.
    uint8_t hide = save_byte(kHideItems);
    town_growth_update(now, &hide);
    save_byte(kHideItems) = hide;
}
} // namespace

void town_growth_on_field_build(const RtcDateTime* now) {
    if (common_data.save.header.scene != kFieldTownScene) return;
    growth_update_saved_flag(now);
    if (zazivuve_flag > 1) growth_debug_count_hidden();
}

// The same update with the time read from the clock, for callers that have no time to hand over.
void town_daily_update(void) {
    RtcDateTime now;
    rtc_now(&now);
    growth_update_saved_flag(&now);
}
