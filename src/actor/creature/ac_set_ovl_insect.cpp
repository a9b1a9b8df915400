// The insect spawn set: which insects appear in the block the player has entered, on which units
// and how many, from the monthly, fixed or event lists matched against what the block holds.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "actor/creature/ac_insect.h"
#include "actor/creature/ac_set_ovl.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_time.h"
#include "game/m_town_eval.h"
#include "game/play.h"
#include "game/service_tables.h"

// Draws one insect kind by weight for a block and passes the spawns to the insect service.
// insect_spawn_set_run asks insect_set_mode which list applies, rebuilds the candidates cached in
// SpawnSetControl when the mode, month or hour class has changed, and zeroes the weight of places
// the block cannot offer before drawing. Units that fit the drawn place are collected in
// insect_request, from which next_unit removes one per spawn. The monthly list also depends on a
// marker and a lead kept in the save, which build_monthly advances. A place is a plain number
// whose rules are split between unit_test and block_test.
const float insect_rank_factor[7] = {0.5f, 0.75f, 0.875f, 1, 1, 1, 1};

namespace {

// clang-format off
const InsectSetEntry kMonth0[] = {{36, 10, 5}, {33, 11, 10}, {35, 0, 2}};
// Entries read as kind, place, weight. A kind may be listed once per place, as 28 is here for
// places 1 and 0; each entry is a separate candidate, so if one place fails the other keeps its
// own weight.
const InsectSetEntry kMonth1[] = {{28, 1, 1}, {28, 0, 1}, {36, 10, 5}, {33, 11, 10}, {35, 0, 2}};
const InsectSetEntry kMonth2[] = {{0, 12, 5}, {1, 12, 5}, {24, 1, 15}, {25, 1, 15}, {28, 1, 1}, {28, 0, 1}, {36, 10, 5}, {33, 11, 10}, {35, 0, 2}};
const InsectSetEntry kMonth3[] = {{24, 1, 5}, {25, 1, 5}, {28, 1, 1}, {28, 0, 1}, {36, 10, 5}, {33, 11, 10}, {35, 0, 2}};
const InsectSetEntry kMonth4[] = {{28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {33, 11, 10}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth5[] = {{0, 12, 25}, {1, 12, 24}, {2, 12, 2}, {24, 1, 12}, {25, 1, 12}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {33, 11, 10}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth6[] = {{0, 12, 5}, {1, 12, 5}, {24, 1, 10}, {25, 1, 10}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {33, 11, 10}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth7[] = {{28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {33, 11, 3}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth8[] = {{0, 12, 20}, {1, 12, 20}, {2, 12, 5}, {9, 3, 13}, {24, 1, 12}, {25, 1, 12}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {33, 11, 3}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth9[] = {{0, 12, 5}, {1, 12, 5}, {2, 12, 1}, {9, 3, 15}, {24, 1, 10}, {25, 1, 10}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {33, 11, 3}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth10[] = {{28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {39, 3, 2}, {33, 11, 3}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth11[] = {{28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {39, 3, 1}, {33, 11, 3}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth12[] = {{21, 0, 2}, {27, 6, 20}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth13[] = {{21, 0, 2}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth14[] = {{0, 12, 15}, {1, 12, 15}, {2, 12, 5}, {3, 0, 1}, {9, 3, 21}, {11, 3, 8}, {23, 0, 5}, {24, 1, 5}, {25, 1, 5}, {28, 1, 2}, {28, 0, 2}, {34, 7, 5}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth15[] = {{0, 12, 5}, {1, 12, 5}, {2, 12, 1}, {3, 0, 1}, {9, 3, 25}, {11, 3, 10}, {23, 0, 5}, {24, 1, 5}, {25, 1, 5}, {28, 1, 2}, {28, 0, 2}, {34, 7, 5}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth16[] = {{28, 1, 2}, {28, 0, 2}, {34, 7, 5}, {36, 10, 5}, {39, 3, 10}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth17[] = {{21, 0, 2}, {27, 6, 76}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {39, 3, 7}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth18[] = {{19, 0, 10}, {20, 0, 5}, {21, 0, 5}, {28, 1, 2}, {28, 0, 2}, {29, 0, 5}, {30, 0, 5}, {31, 0, 1}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth19[] = {{6, 0, 10}, {19, 0, 10}, {20, 0, 5}, {21, 0, 5}, {28, 1, 2}, {28, 0, 2}, {29, 0, 5}, {30, 0, 5}, {31, 0, 1}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth20[] = {{0, 12, 3}, {1, 12, 3}, {2, 12, 3}, {3, 0, 2}, {4, 0, 5}, {5, 0, 2}, {7, 0, 6}, {9, 3, 8}, {11, 3, 5}, {12, 3, 5}, {19, 0, 4}, {22, 0, 2}, {23, 0, 4}, {24, 1, 2}, {25, 1, 2}, {28, 1, 2}, {28, 0, 2}, {34, 7, 5}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth21[] = {{0, 12, 3}, {1, 12, 3}, {2, 12, 1}, {3, 0, 1}, {6, 0, 10}, {7, 0, 1}, {9, 3, 8}, {11, 3, 5}, {12, 3, 5}, {19, 0, 8}, {23, 0, 5}, {24, 1, 3}, {25, 1, 2}, {28, 1, 2}, {28, 0, 2}, {34, 7, 7}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth22[] = {{6, 0, 15}, {19, 0, 10}, {28, 1, 2}, {28, 0, 2}, {34, 7, 8}, {36, 10, 5}, {39, 3, 20}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth23[] = {{19, 0, 10}, {20, 0, 5}, {21, 0, 5}, {28, 1, 2}, {28, 0, 2}, {29, 0, 5}, {30, 0, 5}, {36, 10, 5}, {39, 3, 15}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth24[] = {{6, 0, 10}, {19, 0, 15}, {20, 0, 5}, {21, 0, 5}, {28, 1, 2}, {28, 0, 2}, {29, 0, 5}, {30, 0, 5}, {31, 0, 1}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth25[] = {{0, 12, 3}, {1, 12, 2}, {2, 12, 3}, {3, 0, 2}, {4, 0, 4}, {5, 0, 3}, {7, 0, 4}, {12, 3, 5}, {11, 3, 5}, {13, 4, 3}, {16, 5, 8}, {19, 0, 4}, {22, 0, 2}, {23, 0, 3}, {26, 1, 4}, {28, 1, 2}, {28, 0, 2}, {34, 7, 8}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth26[] = {{0, 12, 3}, {1, 12, 3}, {2, 12, 1}, {3, 0, 1}, {6, 0, 9}, {7, 0, 1}, {11, 3, 5}, {12, 3, 5}, {13, 4, 3}, {16, 5, 8}, {19, 0, 9}, {23, 0, 3}, {26, 1, 4}, {28, 1, 2}, {28, 0, 2}, {34, 7, 10}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth27[] = {{6, 0, 14}, {13, 4, 3}, {19, 0, 10}, {28, 1, 2}, {28, 0, 2}, {34, 7, 10}, {36, 10, 5}, {39, 3, 20}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth28[] = {{15, 5, 43}, {17, 5, 15}, {18, 5, 27}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth29[] = {{15, 5, 20}, {17, 5, 3}, {18, 5, 5}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth30[] = {{0, 12, 3}, {1, 12, 3}, {2, 12, 3}, {5, 0, 2}, {10, 3, 5}, {13, 4, 19}, {14, 4, 19}, {16, 5, 11}, {26, 1, 14}, {28, 1, 2}, {28, 0, 2}, {34, 7, 3}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth31[] = {{10, 3, 50}, {13, 4, 10}, {14, 4, 10}, {16, 5, 5}, {26, 1, 5}, {28, 1, 2}, {28, 0, 2}, {34, 7, 5}, {36, 10, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth32[] = {{10, 3, 5}, {13, 4, 10}, {14, 4, 10}, {15, 5, 20}, {17, 5, 3}, {18, 5, 5}, {28, 1, 2}, {28, 0, 2}, {34, 7, 5}, {36, 10, 5}, {39, 3, 5}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth33[] = {{15, 5, 40}, {17, 5, 15}, {18, 5, 28}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {39, 3, 2}, {37, 0, 2}, {32, 2, 4}};
const InsectSetEntry kMonth34[] = {{15, 5, 30}, {17, 5, 10}, {18, 5, 20}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {35, 0, 2}};
const InsectSetEntry kMonth35[] = {{15, 5, 5}, {17, 5, 3}, {18, 5, 5}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {35, 0, 2}};
const InsectSetEntry kMonth36[] = {{0, 12, 3}, {1, 12, 3}, {10, 3, 5}, {13, 4, 15}, {14, 4, 15}, {24, 1, 10}, {25, 1, 10}, {26, 1, 10}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {35, 0, 2}};
const InsectSetEntry kMonth37[] = {{10, 3, 54}, {13, 4, 10}, {14, 4, 10}, {24, 1, 5}, {25, 1, 5}, {26, 1, 5}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {35, 0, 2}};
const InsectSetEntry kMonth38[] = {{10, 3, 5}, {13, 4, 5}, {14, 4, 5}, {15, 5, 5}, {17, 5, 3}, {18, 5, 5}, {28, 1, 2}, {28, 0, 2}, {36, 10, 5}, {35, 0, 2}};
const InsectSetEntry kMonth39[] = {{15, 5, 10}, {28, 1, 1}, {28, 0, 1}, {36, 10, 5}, {33, 11, 3}, {35, 0, 2}};
const InsectSetEntry kMonth40[] = {{15, 5, 3}, {28, 1, 1}, {28, 0, 1}, {36, 10, 5}, {33, 11, 3}, {35, 0, 2}};
const InsectSetEntry kMonth41[] = {{13, 4, 5}, {14, 4, 5}, {28, 1, 1}, {28, 0, 1}, {36, 10, 5}, {33, 11, 3}, {35, 0, 2}};
// Kind 41 at place 13 is the share of the draw that spawns nothing. Place 13 passes every block
// test, so its weight stays in the sum, but a pick with a place above 11 ends the run. Here it
// holds 78 of a total of 98.
const InsectSetEntry kFixed0[] = {{19, 0, 6}, {20, 0, 3}, {21, 0, 3}, {29, 0, 2}, {30, 0, 2}, {31, 0, 1}, {32, 2, 3}, {41, 13, 78}};
const InsectSetEntry kFixed1[] = {{6, 0, 30}, {19, 0, 8}, {20, 0, 3}, {21, 0, 3}, {29, 0, 2}, {30, 0, 2}, {31, 0, 1}, {32, 2, 3}, {41, 13, 48}};
const InsectSetEntry kFixed2[] = {{0, 12, 8}, {1, 12, 8}, {2, 12, 10}, {3, 0, 6}, {4, 0, 10}, {5, 0, 8}, {7, 0, 18}, {11, 3, 5}, {12, 3, 5}, {19, 0, 3}, {22, 0, 2}, {23, 0, 3}, {24, 1, 4}, {25, 1, 4}, {26, 1, 4}, {32, 2, 3}, {41, 13, 7}};
const InsectSetEntry kFixed3[] = {{0, 12, 8}, {1, 12, 8}, {2, 12, 10}, {3, 0, 5}, {6, 0, 27}, {7, 0, 3}, {11, 3, 5}, {12, 3, 5}, {19, 0, 6}, {23, 0, 3}, {24, 1, 4}, {25, 1, 4}, {26, 1, 4}, {32, 2, 3}, {41, 13, 5}};
const InsectSetEntry kFixed4[] = {{6, 0, 42}, {19, 0, 8}, {39, 3, 10}, {32, 2, 3}, {41, 13, 37}};
const InsectSetEntry kFixed5[] = {{19, 0, 8}, {20, 0, 3}, {21, 0, 3}, {29, 0, 2}, {30, 0, 2}, {39, 3, 7}, {32, 2, 3}, {41, 13, 72}};
// clang-format on

constexpr float kBlendWeights[6] = {0.8333f, 0.6667f, 0.5f, 0.3333f, 0.1667f, 0.0f};
// Added unscaled after the monthly and fixed lists. Places 8 and 9 silence all other places when
// found, so these weights compete just among themselves: with place 9 found and place 8 not, kinds
// 38 and 28 have 1 each and an even chance.
constexpr InsectSetEntry kAlways[3] = {{38, 8, 1}, {38, 9, 1}, {28, 9, 1}};
// The whole list in mode 3. Its weight of 100 makes the rank factor the chance itself: at factor
// 0.5 the draw over 100 succeeds about half the time, provided place 3 passes.
constexpr InsectCandidate kEventEntry = {40, 3, 100.0f};
constexpr uint16_t kTreeSet[21] = {0x0804, 0x080C, 0x0814, 0x081C, 0x0824, 0x005F, 0x0060,
                                   0x0069, 0x0078, 0x0079, 0x007F, 0x0080, 0x0082, 0x082C,
                                   0x0831, 0x0836, 0x083B, 0x0853, 0x0861, 0x0867, 0x0868};

// The special event's data as the event manager writes it: the columns of its five blocks in
// bytes 0-4, their rows in bytes 5-9 and its 16-bit flag word at byte 10.
constexpr int32_t kEventBlocks = 5;
// Follows directly from the five column bytes and five row bytes, so changing the number of blocks
// moves this offset as well.
constexpr int32_t kEventFlagsAt = 10;
constexpr uint16_t kEventBlocksLive = 0x4000;
uint8_t* event_columns(uint8_t* data) { return data; }
uint8_t* event_rows(uint8_t* data) { return data + kEventBlocks; }
// Copies the two bytes out instead of casting the pointer, which avoids any alignment or aliasing
// demand on the raw event data.
uint16_t event_flags(const uint8_t* data) {
    uint16_t flags;
    std::memcpy(&flags, data + kEventFlagsAt, sizeof flags);
    return flags;
}

// Working state of one run. In bitmap the index is the unit's z and the bit is its x, and count
// must equal the number of set bits, because next_unit uses it as the range of its draw.
struct InsectPickRequest {
    uint8_t kind, unit_x, unit_z, ready;
    int32_t extra;
    uint16_t bitmap[16];
    int32_t count;
};
InsectPickRequest insect_request;

// Has to run before units are collected: bits left from an earlier block would otherwise be drawn
// as units of this one.
void request_reset() {
    std::memset(&insect_request, 0, sizeof insect_request);
    insect_request.unit_x = insect_request.unit_z = 255;
    insect_request.extra = -1;
}

// Zero-based index of the month being blended in, kept in the save so that the changeover survives
// between sessions. It normally names the month after the current one until the calendar catches
// up.
uint8_t& marker() { return common_data.save.spawn_markers[kInsectMonthMarker]; }
// Number of days, 0 to 5, by which the blend starts ahead of the first of the marked month. It is
// redrawn whenever the marker moves, so the changeover day varies.
uint8_t& lead() { return common_data.save.spawn_markers[kInsectMonthLead]; }

bool in_tree_set(uint16_t item) {
    for (uint16_t t : kTreeSet)
        if (t == item) return true;
    return false;
}

// Read access to one block by unit coordinates, with tables laid out as 16 units per row. A block
// without an item table reads as item 0 everywhere, which places 3 and 11 treat as an empty unit,
// and one without attributes reads as attribute 0, which place 4 accepts.
struct BlockUnits {
    int32_t bx, bz;
    uint16_t item(int32_t ux, int32_t uz) const {
        const uint16_t* items = field_block_items(bx, bz);
        return items != nullptr ? items[uz * 16 + ux] : 0;
    }
    uint32_t attr(int32_t ux, int32_t uz) const {
        const uint32_t* attrs = field_block_unit_attrs(bx, bz);
        return attrs != nullptr ? bg_word_attr(attrs[uz * 16 + ux]) : 0;
    }
    // Operation 2 is used here as a query, and a result of 0 counts as free.
    bool free(int32_t ux, int32_t uz) const { return field_unit_flag_op_in_block(bx, bz, ux, uz, 2) == 0; }
};

bool water_body(uint32_t a) { return a >= 12 && a <= 21; }
bool flower(uint16_t item) { return item >= 0x0845 && item <= 0x084A; }

// The unit test of a place.
bool unit_test(int32_t place, const BlockUnits& b, int32_t ux, int32_t uz) {
    // Places 1, 2 and 12 accept the same units and differ in the weather rule of block_test. Place
    // 13 falls to the default and matches no unit, so it can never yield a spawn position.
    const uint16_t item = b.item(ux, uz);
    const uint32_t a = b.attr(ux, uz);
    switch (place) {
    case 0: return in_tree_set(item);
    case 1:
    case 2:
    case 12: return flower(item);
    case 3: return item == 0;
    case 4: return a < 6 || a == 9;
    case 5: return a == 9;
    case 6: return water_body(a) || a == 24;
    case 7: return water_body(a);
    case 8: return item == 0x2806;
    case 9: return item == 0x2F03;
    case 10: return item >= 0x0063 && item <= 0x0067;
    case 11: return m_collision_bg_attr_item_placeable(a) != 0 && item == 0;
    default: return false;
    }
}

// Whether the block test of a place needs the unit to be free.
bool needs_free(int32_t place) {
    return place == 1 || place == 2 || place == 3 || place == 8 || place == 9 || place == 10 || place == 12;
}

// Decides whether a place stays in the draw for this block. Weather and block flags can rule it
// out first; after that a single matching unit is enough. Places 1 and 2 are opposites, since
// weather 1 closes the first and is required by the second, so entries listed for them alternate
// with the weather.
bool block_test(int32_t place, const BlockUnits& b, uint32_t flags, int32_t weather) {
    if ((place == 1 || place == 12) && weather == 1) return false;
    if (place == 2 && weather != 1) return false;
    if ((place == 8 || place == 9) && (weather == 1 || weather == 2)) return false;
    // Place 7 needs either flag 0x8000 or none of the bits in 0x980. Flags 0x0080 alone fail,
    // while 0x8080 pass.
    if (place == 7 && !((flags & 0x8000u) != 0 || (flags & 0x980u) == 0)) return false;
    if (place == 13) return true;
    // Units 2 to 13 leave a border two units wide on each side of the 16 by 16 block. The
    // collection loop and next_unit use the same range, and the three have to stay in step.
    for (int32_t uz = 2; uz <= 13; ++uz)
        for (int32_t ux = 2; ux <= 13; ++ux)
            if (unit_test(place, b, ux, uz) && (!needs_free(place) || b.free(ux, uz))) return true;
    return false;
}

// Stops silently at kInsectCandidates, so when space runs out the later entries are the ones lost.
// Kinds already present are not merged: two entries of one kind and place simply add up in the
// draw.
void append(SpawnSetControl* c, const InsectSetList& list, float factor) {
    for (int i = 0; i < list.count && c->insect_count < kInsectCandidates; ++i) {
        const InsectSetEntry& e = list.entries[i];
        c->insects[c->insect_count++] = {e.kind, e.place, static_cast<float>(e.weight) * factor};
    }
}

void append_always(SpawnSetControl* c) {
    for (const InsectSetEntry& e : kAlways)
        if (c->insect_count < kInsectCandidates)
            c->insects[c->insect_count++] = {e.kind, e.place, static_cast<float>(e.weight)};
}

// The monthly build with the blend of the marked month.
void build_monthly(SpawnSetControl* c, const RtcDateTime& now, int32_t hour_class) {
    const int32_t month = now.month;
    const int32_t cur = month - 1;
    const int32_t m = marker();
    const int32_t next = cur == 11 ? 0 : cur + 1;
    // Distance in months between the marker and the current month, without wrapping at the year's
    // end. That is why the test below exempts marker 0 and December, where neighbouring months
    // look eleven apart.
    const int32_t diff = m < month ? cur - m : m - cur;
    float x = 1.0f;
    int32_t other = -1;
    // A marker more than one month away is stale, for example after a long break in play. It is
    // set to the coming month, and the current list is used at full weight for this build.
    if (diff > 1 && m != 0 && month != 12) {
        marker() = static_cast<uint8_t>(next);
        lead() = static_cast<uint8_t>(random_float01() * 6.0f);
    } else {
        RtcDateTime start{};
        // In December a marker other than 11 refers to the following year, so the start date is
        // built from 1 January next year rather than the January already gone.
        start.year = static_cast<uint16_t>(now.year + (month == 12 && m != 11 ? 1 : 0));
        start.month = static_cast<uint8_t>(m + 1);
        start.day = 1;
        start.weekday = static_cast<uint8_t>(rtc_weekday(start.year, start.month, 1));
        // Must come before end is copied from start, so that the five-day window moves together
        // with the lead.
        rtc_sub_days(&start, lead());
        RtcDateTime end = start;
        rtc_add_days(&end, 5);
        // Checked before the start, because a window that is over has also begun. A stale marker
        // of 0 later in the year ends up here too and is replaced.
        if (rtc_is_past(&end)) {
            marker() = static_cast<uint8_t>(next);
            lead() = static_cast<uint8_t>(random_float01() * 6.0f);
        } else if (rtc_is_past(&start)) {
            int32_t days = rtc_days_between(&start, &now);
            // Keeps the index inside the six blend weights. Day 0 gives the current month 0.8333
            // and the marked one 0.1667; at day 5 the marked month has everything.
            days = days < 0 ? 0 : (days > 5 ? 5 : days);
            x = kBlendWeights[days];
            other = m;
        }
    }
    // The second append takes 1 - x, so an entry found in both lists keeps its weight: 5 becomes
    // 2.5 plus 2.5 at the halfway point.
    append(c, insect_set_month[cur][hour_class], x);
    if (other >= 0 && other < 12) append(c, insect_set_month[other][hour_class], 1.0f - x);
}

// Redraws the block's position until it lies in columns 1 to 5 and rows 1 to 6, shares neither
// column nor row with the landmark, and does not coincide with blocks 0, 2 or 4. At least 20 of
// the 30 positions avoid the landmark's lines and three at most are taken, so the loop has
// somewhere to end. The result is written into the event's own data, so later calls see the new
// position.
void move_event_block(uint8_t* data, int32_t i, int32_t landmark_col, int32_t landmark_row) {
    uint8_t* columns = event_columns(data);
    uint8_t* rows = event_rows(data);
    for (;;) {
        const auto col = static_cast<uint8_t>(1 + static_cast<int32_t>(random_float01() * 5.0f));
        const auto row = static_cast<uint8_t>(1 + static_cast<int32_t>(random_float01() * 6.0f));
        if (col == landmark_col || row == landmark_row) continue;
        bool taken = false;
        for (int32_t e : {0, 2, 4})
            if (columns[e] == col && rows[e] == row) taken = true;
        if (taken) continue;
        columns[i] = col;
        rows[i] = row;
        return;
    }
}

// Draws one of the remaining units evenly and removes it, so several spawns of one run land on
// different units. With count 3 and a draw of 0.5, n is 1 and the scan stops at the second set
// bit. Returns 0 and leaves the outputs alone when no unit is left.
int32_t next_unit(int32_t* ux, int32_t* uz) {
    if (insect_request.count <= 0) return 0;
    int32_t n = static_cast<int32_t>(random_float01() * static_cast<float>(insect_request.count));
    for (int32_t z = 2; z <= 13; ++z)
        for (int32_t x = 2; x <= 13; ++x)
            if ((insect_request.bitmap[z] & (1u << x)) != 0 && n-- == 0) {
                insect_request.bitmap[z] = static_cast<uint16_t>(insect_request.bitmap[z] & ~(1u << x));
                --insect_request.count;
                *ux = x;
                *uz = z;
                return 1;
            }
    return 0;
}

} // namespace

// clang-format off
const InsectSetList insect_set_month[12][6] = {
    {{3, kMonth0}, {3, kMonth0}, {3, kMonth0}, {3, kMonth0}, {3, kMonth0}, {3, kMonth0}},
    {{3, kMonth0}, {3, kMonth0}, {3, kMonth0}, {3, kMonth0}, {3, kMonth0}, {3, kMonth0}},
    {{5, kMonth1}, {5, kMonth1}, {9, kMonth2}, {7, kMonth3}, {5, kMonth1}, {5, kMonth1}},
    {{6, kMonth4}, {6, kMonth4}, {11, kMonth5}, {10, kMonth6}, {6, kMonth4}, {6, kMonth4}},
    {{6, kMonth7}, {6, kMonth7}, {12, kMonth8}, {12, kMonth9}, {7, kMonth10}, {7, kMonth11}},
    {{7, kMonth12}, {6, kMonth13}, {15, kMonth14}, {15, kMonth15}, {7, kMonth16}, {8, kMonth17}},
    {{11, kMonth18}, {12, kMonth19}, {21, kMonth20}, {19, kMonth21}, {9, kMonth22}, {11, kMonth23}},
    {{11, kMonth18}, {12, kMonth24}, {21, kMonth25}, {19, kMonth26}, {10, kMonth27}, {11, kMonth23}},
    {{8, kMonth28}, {8, kMonth29}, {15, kMonth30}, {11, kMonth31}, {13, kMonth32}, {9, kMonth33}},
    {{7, kMonth34}, {7, kMonth35}, {12, kMonth36}, {10, kMonth37}, {10, kMonth38}, {7, kMonth34}},
    {{6, kMonth39}, {6, kMonth40}, {7, kMonth41}, {7, kMonth41}, {6, kMonth40}, {6, kMonth39}},
    {{3, kMonth0}, {3, kMonth0}, {3, kMonth0}, {3, kMonth0}, {3, kMonth0}, {3, kMonth0}},
};
// Indexed by hour class. The number beside each array is its length, which append relies on, so it
// has to change along with the entries.
const InsectSetList insect_set_fixed[6] = {{8, kFixed0}, {9, kFixed1}, {17, kFixed2}, {15, kFixed3}, {5, kFixed4}, {8, kFixed5}};
// clang-format on

int32_t insect_hour_class(int32_t hour) {
    if (hour >= 4 && hour <= 7) return 1;
    if (hour >= 8 && hour <= 15) return 2;
    if (hour == 16) return 3;
    if (hour == 17 || hour == 18) return 4;
    if (hour >= 19 && hour <= 22) return 5;
    return 0;
}

// Returns 1 for the monthly lists, 2 for the fixed ones and 3 for the event candidate. Block flag
// 0x200000 wins over the event. This is more than a query: an event block lying on the landmark
// block may be moved away, which changes the event data.
int32_t insect_set_mode(SpawnSetControl* c, PlayState*) {
    const uint32_t flags = field_block_kind_flags(c->block_x, c->block_z);
    if ((flags & 0x200000u) != 0) return 2;
    uint8_t* data = event_slot_b_data(114, 55);
    if (data == nullptr || (event_flags(data) & kEventBlocksLive) == 0) return 1;
    int32_t landmark_col = -1, landmark_row = -1;
    const bool landmark = field_find_block_of_kind(&landmark_col, &landmark_row, 0x8000u);
    for (int32_t i = 0; i < kEventBlocks; ++i) {
        if (event_columns(data)[i] != c->block_x || event_rows(data)[i] != c->block_z) continue;
        if (event_is_flagged(64, 1) != 0 && landmark && landmark_col == c->block_x && landmark_row == c->block_z) {
            move_event_block(data, i, landmark_col, landmark_row);
            // After the move the scan goes on, since another of the five event blocks may also lie
            // here and still give mode 3.
            continue;
        }
        return 3;
    }
    return 1;
}

// Returns 1 if the last spawn attempt succeeded and 0 if nothing was drawn, no unit fitted or that
// attempt failed. It does nothing when the service or one of its functions is missing, when the
// block already has an insect, or when block flag 0x400000 is set.
int32_t insect_spawn_set_run(SpawnSetControl* c, PlayState* play) {
    insect_service_table* service = service_table_pointers().insect;
    if (service == nullptr || service->insect_in_block == nullptr || service->make_insect == nullptr ||
        service->request_ant == nullptr)
        return 0;
    const int32_t bx = c->block_x, bz = c->block_z;
    const uint32_t flags = field_block_kind_flags(bx, bz);
    if (service->insect_in_block(bx, bz, play) != 0 || (flags & 0x400000u) != 0) return 0;
    request_reset();
    const int32_t mode = insect_set_mode(c, play);
    RtcDateTime now{};
    rtc_now(&now);
    const int32_t hour_class = insect_hour_class(now.hour);
    // Month and hour class are ignored in mode 3, whose list does not depend on time. The day is
    // not compared either, so the blend share of a new day takes effect at the next change of
    // mode, month or hour class.
    const bool rebuild = mode != c->built_mode || ((mode == 1 || mode == 2) &&
                                                   (now.month != c->built_month || hour_class != c->built_hour_class));
    if (rebuild) {
        c->insect_count = 0;
        if (mode == 3) {
            c->insects[c->insect_count++] = kEventEntry;
        } else {
            if (mode == 1)
                build_monthly(c, now, hour_class);
            else
                append(c, insect_set_fixed[hour_class], 1.0f);
            append_always(c);
            // Mode 3 leaves these two fields as they were. That does no harm, because leaving mode
            // 3 changes the mode and forces a rebuild anyway.
            c->built_month = now.month;
            c->built_hour_class = static_cast<uint8_t>(hour_class);
        }
        c->built_mode = static_cast<uint8_t>(mode);
    }
    // The place tests work on a copy: the stored list serves the next blocks unchanged.
    InsectCandidate list[kInsectCandidates];
    const int32_t count = c->insect_count;
    std::memcpy(list, c->insects, sizeof(InsectCandidate) * static_cast<size_t>(count));
    const BlockUnits units = {bx, bz};
    const int32_t weather = common_data.rt.weather_kind;
    bool found8 = false, found9 = false;
    for (int32_t place = 0; place < 14; ++place) {
        const bool ok = block_test(place, units, flags, weather);
        // Place 12 means flowers if the block has usable ones, otherwise empty ground. Its entries
        // become place 1 or 3 after those places were tested, so a failure there does not clear
        // their weight. If no unit then fits the new place, next_unit returns 0 and the run ends.
        if (place == 12) {
            for (int32_t i = 0; i < count; ++i)
                if (list[i].place == 12) list[i].place = ok ? 1 : 3;
            continue;
        }
        if (place == 8) found8 = ok;
        if (place == 9) found9 = ok;
        if (!ok)
            for (int32_t i = 0; i < count; ++i)
                if (list[i].place == place) list[i].weight = 0.0f;
    }
    // Places 8 and 9 are exclusive: once either is found, everything else loses its weight. This
    // includes the event candidate, so the sum is then 0 in mode 3.
    if (found8 || found9)
        for (int32_t i = 0; i < count; ++i)
            if (!((found8 && list[i].place == 8) || (found9 && list[i].place == 9))) list[i].weight = 0.0f;
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i) sum += list[i].weight;
    if (!(sum > 0.0f)) return 0;
    float t, factor;
    if (found8 || found9) {
        t = random_float01() * sum;
        factor = 1.0f;
    } else {
        // Below a sum of 100 the shortfall is a chance of no insect, which is how places missing
        // from the block lower the odds instead of raising those of the others. With a sum of 40
        // and a factor of 0.5 an insect appears in 20 of 100 draws.
        t = random_float01() * (sum > 100.0f ? sum : 100.0f);
        const int32_t rank = town_eval_rank();
        // Clamped to the seven table entries. The factor shrinks the weights and not the range of
        // t, so a low rank means more empty blocks while the kinds keep their proportions.
        factor = insect_rank_factor[rank < 0 ? 0 : (rank > 6 ? 6 : rank)];
    }
    int32_t taken = -1;
    for (int32_t i = 0; i < count && taken < 0; ++i) {
        // With t at 30, factor 0.5 and weights 20 and 50, the steps give 20 and then -5, so the
        // second entry is taken. An entry of weight 0 cannot be picked, as it never turns t
        // negative.
        t -= factor * list[i].weight;
        if (t < 0.0f) taken = i;
    }
    if (taken < 0) return 0;
    const InsectCandidate& pick = list[taken];
    // Covers place 13, the empty share; entries of place 12 have already been rewritten by this
    // point.
    if (pick.place > 11) return 0;
    for (int32_t uz = 2; uz <= 13; ++uz)
        for (int32_t ux = 2; ux <= 13; ++ux)
            if (unit_test(pick.place, units, ux, uz)) {
                insect_request.bitmap[uz] = static_cast<uint16_t>(insect_request.bitmap[uz] | (1u << ux));
                ++insect_request.count;
            }
    int32_t ux = 0, uz = 0;
    if (!next_unit(&ux, &uz)) return 0;
    insect_request.kind = static_cast<uint8_t>(pick.kind);
    insect_request.extra = 0;
    if (pick.kind == 28) {
        const uint16_t item = units.item(ux, uz);
        // Kind 28 is listed for several places, so the extra value comes from what its unit holds:
        // 4 on an item of the tree set, 6 on item 0x2F03 and 0 elsewhere, such as on flowers.
        insect_request.extra = in_tree_set(item) ? 4 : (item == 0x2F03 ? 6 : 0);
    }
    insect_request.ready = 1;
    const bool swarm = pick.kind == 10 || pick.kind == 27;
    // Kinds 10 and 27 come in groups of 6 to 8, others singly. The group may turn out smaller,
    // because the loop below also stops when the matching units run out.
    int32_t n = pick.kind > 40 ? 0 : (swarm ? 6 + static_cast<int32_t>(random_float01() * 3.0f) : 1);
    int32_t result = 0;
    while (n-- > 0) {
        Vec3f corner{};
        field_unit_corner_pos(&corner, bx, bz, ux, uz);
        const InsectSpawnRecord spawn = {pick.kind,
                                         {corner.x + 20.0f, corner.y, corner.z + 20.0f},
                                         static_cast<int16_t>(insect_request.extra),
                                         play};
        // Kind 38 goes through request_ant, which also receives the block coordinates, rather than
        // being made directly.
        if (pick.kind == 38)
            result =
                service->request_ant(&spawn, static_cast<uint8_t>(bx), static_cast<uint8_t>(bz)) != nullptr ? 1 : 0;
        else
            result = service->make_insect(&spawn, 0) != nullptr ? 1 : 0;
        // Testing n before next_unit avoids drawing a unit that no spawn would use. A failed spawn
        // ends the group at once, and its 0 is what the caller gets even if earlier members were
        // made.
        if (result == 0 || n == 0 || !next_unit(&ux, &uz)) break;
    }
    return result;
}
