// The fish spawn set: whether a fish appears in the block the player has entered, which kind (by
// block, half-month period, time of day, weather, rank and the tournament) and where it starts.
#include <cmath>
#include <cstring>

#include "actor/creature/ac_gyo_control.h"
#include "actor/creature/ac_set_ovl.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_time.h"
#include "game/m_town_eval.h"
#include "game/m_weather.h"
#include "game/play.h"
#include "game/service_tables.h"

// Decides whether one fish appears in a block, and picks its kind and its starting point. A run
// gathers weighted candidates from the constant tables into the control's fish array, draws one by
// rank and place, then picks a random unit that suits the kind and a point inside it for the fish
// service. The chosen unit travels from the unit pick to the start point through a file-level
// request, so those two steps must run in that order. The blend between half-month periods rests
// on two saved markers, which a run may move on.
const float fish_rank_factor[7] = {0.5f, 0.75f, 0.875f, 1, 1, 1, 1};
// Indexed by the days since the blend began, 0 to 5. The value is the current period's share and
// falls by a sixth a day; the pending period gets 1 minus it, so on day 5 the pending period has
// all the weight.
const float fish_blend_weights[6] = {0.8333f, 0.6667f, 0.5f, 0.3333f, 0.1667f, 0.0f};

namespace {

// clang-format off
const FishSetEntry kRiver0_0[] = {{0, 5, 5}, {1, 0, 5}, {2, 5, 3}, {3, 5, 1}, {5, 5, 3}, {6, 5, 2}, {7, 5, 1}, {11, 5, 15}, {12, 5, 15}, {14, 5, 15}, {16, 5, 30}, {21, 5, 1}, {23, 5, 1}, {27, 5, 3}};
const FishSetEntry kRiver0_1[] = {{0, 5, 5}, {1, 0, 5}, {2, 5, 3}, {3, 5, 1}, {5, 5, 3}, {6, 5, 2}, {7, 5, 1}, {11, 5, 5}, {12, 5, 10}, {14, 5, 20}, {16, 5, 40}, {21, 5, 1}, {23, 5, 1}, {27, 5, 3}};
const FishSetEntry kRiver0_2[] = {{0, 5, 7}, {1, 0, 5}, {2, 5, 3}, {5, 5, 3}, {6, 5, 3}, {7, 5, 2}, {8, 5, 2}, {11, 5, 5}, {13, 5, 5}, {14, 5, 20}, {16, 5, 40}, {23, 5, 1}, {27, 5, 3}, {30, 5, 1}};
// Indexed by time class: 0 is night, 2 is the daytime, and 1 and 3 share one table. The counts are
// typed by hand, so adding or removing an entry means changing the number beside its table as
// well. Weights need no fixed total, because the draw divides by the actual sum.
const FishSetList kRiver0[4] = {{14, kRiver0_0}, {14, kRiver0_1}, {14, kRiver0_2}, {14, kRiver0_1}};
const FishSetEntry kRiver1_0[] = {{0, 5, 21}, {1, 0, 10}, {2, 5, 3}, {3, 5, 1}, {5, 5, 3}, {6, 5, 2}, {7, 5, 1}, {11, 5, 15}, {12, 5, 15}, {15, 5, 25}, {23, 5, 1}, {27, 5, 3}};
const FishSetEntry kRiver1_1[] = {{0, 5, 11}, {1, 0, 10}, {2, 5, 3}, {3, 5, 1}, {5, 5, 3}, {6, 5, 2}, {7, 5, 1}, {11, 5, 5}, {12, 5, 5}, {15, 5, 25}, {18, 5, 10}, {19, 1, 10}, {20, 5, 10}, {23, 5, 1}, {27, 5, 3}};
const FishSetEntry kRiver1_2[] = {{0, 5, 22}, {1, 0, 15}, {2, 5, 3}, {5, 5, 3}, {6, 5, 3}, {7, 5, 2}, {8, 5, 2}, {11, 5, 5}, {13, 5, 5}, {15, 5, 35}, {23, 5, 1}, {27, 5, 3}, {30, 5, 1}};
const FishSetList kRiver1[4] = {{12, kRiver1_0}, {15, kRiver1_1}, {13, kRiver1_2}, {15, kRiver1_1}};
const FishSetEntry kRiver2_0[] = {{0, 5, 20}, {1, 0, 10}, {2, 5, 14}, {3, 5, 1}, {5, 5, 5}, {6, 5, 3}, {7, 5, 2}, {11, 5, 15}, {12, 5, 15}, {15, 5, 10}, {23, 5, 1}, {27, 5, 3}, {34, 5, 1}};
const FishSetEntry kRiver2_1[] = {{0, 5, 10}, {1, 0, 10}, {2, 5, 14}, {3, 5, 1}, {5, 5, 5}, {6, 5, 3}, {7, 5, 2}, {11, 5, 5}, {12, 5, 5}, {15, 5, 10}, {18, 5, 10}, {19, 1, 10}, {20, 5, 10}, {23, 5, 1}, {27, 5, 3}, {34, 5, 1}};
const FishSetEntry kRiver2_2[] = {{0, 5, 24}, {1, 0, 15}, {2, 5, 3}, {5, 5, 5}, {6, 5, 3}, {7, 5, 2}, {8, 5, 2}, {11, 5, 5}, {13, 5, 10}, {15, 5, 24}, {23, 5, 1}, {27, 5, 3}, {29, 5, 1}, {30, 5, 1}, {34, 5, 1}};
const FishSetList kRiver2[4] = {{13, kRiver2_0}, {16, kRiver2_1}, {15, kRiver2_2}, {16, kRiver2_1}};
const FishSetEntry kRiver3_0[] = {{0, 5, 16}, {1, 0, 10}, {2, 5, 14}, {3, 5, 1}, {4, 5, 5}, {5, 5, 5}, {6, 5, 15}, {7, 5, 5}, {11, 5, 10}, {12, 5, 10}, {15, 5, 3}, {23, 5, 1}, {27, 5, 3}, {28, 5, 1}, {34, 5, 1}};
const FishSetEntry kRiver3_1[] = {{0, 5, 11}, {1, 0, 10}, {2, 5, 14}, {3, 5, 1}, {4, 5, 2}, {5, 5, 5}, {6, 5, 15}, {7, 5, 5}, {11, 5, 3}, {12, 5, 5}, {15, 5, 3}, {18, 5, 5}, {19, 1, 10}, {20, 5, 5}, {23, 5, 1}, {27, 5, 3}, {28, 5, 1}, {34, 5, 1}};
const FishSetEntry kRiver3_2[] = {{0, 5, 18}, {1, 0, 15}, {2, 5, 3}, {5, 5, 20}, {6, 5, 5}, {7, 5, 2}, {8, 5, 10}, {11, 5, 5}, {13, 5, 10}, {15, 5, 5}, {23, 5, 1}, {27, 5, 3}, {29, 5, 1}, {30, 5, 1}, {34, 5, 1}};
const FishSetList kRiver3[4] = {{15, kRiver3_0}, {18, kRiver3_1}, {15, kRiver3_2}, {18, kRiver3_1}};
const FishSetEntry kRiver4_0[] = {{0, 5, 5}, {1, 0, 5}, {2, 5, 5}, {3, 5, 1}, {4, 5, 29}, {5, 5, 5}, {6, 5, 10}, {7, 5, 5}, {9, 0, 10}, {11, 5, 5}, {12, 5, 3}, {23, 5, 1}, {24, 5, 1}, {26, 5, 10}, {27, 5, 3}, {28, 5, 1}, {34, 5, 1}};
const FishSetEntry kRiver4_1[] = {{0, 5, 7}, {1, 0, 5}, {2, 5, 14}, {3, 5, 1}, {4, 5, 5}, {5, 5, 5}, {6, 5, 15}, {7, 5, 5}, {9, 0, 5}, {11, 5, 3}, {12, 5, 3}, {18, 5, 5}, {19, 1, 10}, {20, 5, 5}, {23, 5, 1}, {25, 5, 1}, {26, 5, 5}, {27, 5, 3}, {28, 5, 1}, {34, 5, 1}};
const FishSetEntry kRiver4_2[] = {{0, 5, 17}, {1, 0, 15}, {2, 5, 3}, {5, 5, 20}, {6, 5, 5}, {7, 5, 2}, {8, 5, 10}, {10, 0, 5}, {11, 5, 5}, {13, 5, 10}, {23, 5, 1}, {24, 5, 1}, {27, 5, 3}, {29, 5, 1}, {30, 5, 1}, {34, 5, 1}};
// The lists of 20 are the longest of the river set. A blend of two of them gives 40 candidates,
// exactly kFishCandidates, so a longer list would lose its last entries in append.
const FishSetList kRiver4[4] = {{17, kRiver4_0}, {20, kRiver4_1}, {16, kRiver4_2}, {20, kRiver4_1}};
const FishSetEntry kRiver5_0[] = {{0, 5, 7}, {1, 0, 5}, {2, 5, 3}, {3, 5, 1}, {4, 5, 23}, {5, 5, 5}, {6, 5, 5}, {7, 5, 5}, {9, 0, 10}, {11, 5, 5}, {12, 5, 3}, {17, 5, 5}, {23, 5, 1}, {24, 5, 1}, {26, 5, 15}, {27, 5, 3}, {28, 5, 1}, {34, 5, 1}, {39, 5, 1}};
const FishSetEntry kRiver5_1[] = {{0, 5, 7}, {1, 0, 5}, {2, 5, 5}, {3, 5, 1}, {4, 5, 5}, {5, 5, 5}, {6, 5, 15}, {7, 5, 5}, {9, 0, 10}, {11, 5, 3}, {12, 5, 3}, {17, 5, 23}, {23, 5, 1}, {25, 5, 1}, {26, 5, 5}, {27, 5, 3}, {28, 5, 1}, {34, 5, 1}, {39, 5, 1}};
const FishSetEntry kRiver5_2[] = {{0, 5, 8}, {1, 0, 5}, {2, 5, 3}, {5, 5, 15}, {6, 5, 5}, {7, 5, 2}, {8, 5, 10}, {10, 0, 10}, {11, 5, 5}, {13, 5, 5}, {17, 5, 24}, {23, 5, 1}, {24, 5, 1}, {27, 5, 3}, {29, 5, 1}, {30, 5, 1}, {34, 5, 1}};
const FishSetList kRiver5[4] = {{19, kRiver5_0}, {19, kRiver5_1}, {17, kRiver5_2}, {19, kRiver5_1}};
const FishSetEntry kRiver6_0[] = {{0, 5, 16}, {1, 0, 5}, {2, 5, 3}, {3, 5, 1}, {4, 5, 24}, {5, 5, 5}, {6, 5, 15}, {7, 5, 5}, {11, 5, 5}, {12, 5, 3}, {17, 5, 5}, {23, 5, 2}, {24, 5, 1}, {26, 5, 5}, {27, 5, 3}, {28, 5, 1}, {39, 5, 1}};
const FishSetEntry kRiver6_1[] = {{0, 5, 8}, {1, 0, 5}, {2, 5, 5}, {3, 5, 1}, {4, 5, 5}, {5, 5, 5}, {6, 5, 15}, {7, 5, 5}, {11, 5, 3}, {12, 5, 3}, {17, 5, 5}, {18, 5, 10}, {19, 1, 10}, {20, 5, 10}, {23, 5, 2}, {25, 5, 1}, {26, 5, 2}, {27, 5, 3}, {28, 5, 1}, {39, 5, 1}};
const FishSetEntry kRiver6_2[] = {{0, 5, 16}, {1, 0, 15}, {2, 5, 3}, {5, 5, 20}, {6, 5, 5}, {7, 5, 2}, {8, 5, 10}, {11, 5, 5}, {13, 5, 10}, {17, 5, 5}, {23, 5, 2}, {24, 5, 1}, {27, 5, 3}, {29, 5, 1}, {30, 5, 2}};
const FishSetList kRiver6[4] = {{17, kRiver6_0}, {20, kRiver6_1}, {15, kRiver6_2}, {20, kRiver6_1}};
const FishSetEntry kRiver7_0[] = {{0, 5, 5}, {1, 0, 5}, {2, 5, 3}, {3, 5, 1}, {4, 5, 15}, {5, 5, 3}, {6, 5, 3}, {7, 5, 2}, {11, 5, 5}, {12, 5, 3}, {22, 5, 49}, {23, 5, 1}, {27, 5, 3}, {28, 5, 1}, {39, 5, 1}};
const FishSetEntry kRiver7_1[] = {{0, 5, 4}, {1, 0, 5}, {2, 5, 3}, {3, 5, 1}, {4, 5, 3}, {5, 5, 3}, {6, 5, 3}, {7, 5, 2}, {11, 5, 3}, {12, 5, 3}, {18, 5, 5}, {19, 1, 5}, {20, 5, 5}, {22, 5, 49}, {23, 5, 1}, {27, 5, 3}, {28, 5, 1}, {39, 5, 1}};
const FishSetEntry kRiver7_2[] = {{0, 5, 6}, {1, 0, 10}, {2, 5, 3}, {5, 5, 5}, {6, 5, 3}, {7, 5, 2}, {8, 5, 5}, {11, 5, 5}, {13, 5, 5}, {22, 5, 50}, {23, 5, 1}, {27, 5, 3}, {29, 5, 1}, {30, 5, 1}};
const FishSetList kRiver7[4] = {{15, kRiver7_0}, {18, kRiver7_1}, {14, kRiver7_2}, {18, kRiver7_1}};
const FishSetEntry kRiver8_0[] = {{0, 5, 19}, {1, 0, 10}, {2, 5, 15}, {3, 5, 1}, {4, 5, 5}, {5, 5, 5}, {6, 5, 15}, {7, 5, 5}, {11, 5, 10}, {12, 5, 10}, {23, 5, 1}, {27, 5, 3}, {28, 5, 1}};
const FishSetEntry kRiver8_1[] = {{0, 5, 6}, {1, 0, 10}, {2, 5, 15}, {3, 5, 1}, {4, 5, 2}, {5, 5, 5}, {6, 5, 15}, {7, 5, 5}, {11, 5, 3}, {12, 5, 3}, {18, 5, 10}, {19, 1, 10}, {20, 5, 10}, {23, 5, 1}, {27, 5, 3}, {28, 5, 1}};
const FishSetEntry kRiver8_2[] = {{0, 5, 24}, {1, 0, 15}, {2, 5, 3}, {5, 5, 20}, {6, 5, 5}, {7, 5, 2}, {8, 5, 10}, {11, 5, 5}, {13, 5, 10}, {23, 5, 1}, {27, 5, 3}, {29, 5, 1}, {30, 5, 1}};
const FishSetList kRiver8[4] = {{13, kRiver8_0}, {16, kRiver8_1}, {13, kRiver8_2}, {16, kRiver8_1}};
const FishSetEntry kRiver9_0[] = {{0, 5, 15}, {1, 0, 10}, {2, 5, 15}, {3, 5, 1}, {5, 5, 5}, {6, 5, 15}, {7, 5, 5}, {11, 5, 15}, {12, 5, 15}, {23, 5, 1}, {27, 5, 3}};
const FishSetEntry kRiver9_1[] = {{0, 5, 15}, {1, 0, 10}, {2, 5, 15}, {3, 5, 1}, {5, 5, 5}, {6, 5, 15}, {7, 5, 5}, {11, 5, 5}, {12, 5, 5}, {18, 5, 5}, {19, 1, 10}, {20, 5, 5}, {23, 5, 1}, {27, 5, 3}};
const FishSetEntry kRiver9_2[] = {{0, 5, 24}, {1, 0, 15}, {2, 5, 3}, {5, 5, 20}, {6, 5, 5}, {7, 5, 2}, {8, 5, 10}, {11, 5, 5}, {13, 5, 10}, {23, 5, 1}, {27, 5, 3}, {29, 5, 1}, {30, 5, 1}};
const FishSetList kRiver9[4] = {{11, kRiver9_0}, {14, kRiver9_1}, {13, kRiver9_2}, {14, kRiver9_1}};
const FishSetList* const kRiverSet[24] = {kRiver0, kRiver0, kRiver0, kRiver0, kRiver1, kRiver1, kRiver2, kRiver2, kRiver3, kRiver3, kRiver4, kRiver4, kRiver5, kRiver5, kRiver5, kRiver5, kRiver6, kRiver7, kRiver8, kRiver8, kRiver9, kRiver9, kRiver0, kRiver0};
// clang-format on

// clang-format off
const FishSetEntry kSea0[] = {{36, 4, 20}, {37, 4, 3}};
const FishSetEntry kSea4[] = {{36, 4, 20}, {37, 4, 10}, {38, 4, 5}};
const FishSetEntry kSea6[] = {{36, 4, 20}, {37, 4, 15}, {38, 4, 7}};
const FishSetEntry kSea10[] = {{36, 4, 20}, {37, 4, 15}, {38, 4, 5}};
const FishSetEntry kSea12[] = {{36, 4, 20}, {37, 4, 10}, {38, 4, 3}};
const FishSetEntry kSea15[] = {{35, 4, 77}, {37, 4, 10}, {38, 4, 3}};
const FishSetEntry kSea15Day[] = {{35, 4, 87}, {37, 4, 10}, {38, 4, 3}};
// Kind 44 has place 2, which needs block flag 0x80, while the sea lists are used only for blocks
// with 0x800. It can therefore be taken only where both flags are set; elsewhere it is drawn,
// refused and left out of the next draw, which leaves kinds 37 and 38.
const FishSetEntry kSea16[] = {{44, 2, 75}, {37, 4, 10}, {38, 4, 5}};
const FishSetEntry kSea16Day[] = {{44, 2, 85}, {37, 4, 10}, {38, 4, 5}};
const FishSetEntry kSea17[] = {{36, 4, 20}, {37, 4, 10}, {38, 4, 7}};
const FishSetEntry kSea20[] = {{36, 4, 20}, {37, 4, 5}, {38, 4, 5}};
const FishSetEntry kPond6[] = {{34, 6, 3}, {32, 6, 20}};
const FishSetEntry kPond8[] = {{34, 6, 3}, {32, 6, 20}, {33, 6, 15}};
const FishSetEntry kPond16[] = {{32, 6, 20}};
const FishSetEntry kTournament0[] = {{5, 5, 20}, {6, 5, 70}, {7, 5, 10}};
const FishSetEntry kTournament1[] = {{5, 5, 10}, {6, 5, 70}, {7, 5, 20}};
const FishSetEntry kTournament2[] = {{5, 5, 50}, {6, 5, 40}, {7, 5, 10}};
const FishSetEntry kSeaSpecial[] = {{36, 4, 20}, {37, 4, 10}, {38, 4, 3}};
// clang-format on
const FishSetList kTournament[4] = {{3, kTournament0}, {3, kTournament1}, {3, kTournament2}, {3, kTournament1}};
const FishSetList kSeaSpecialList = {3, kSeaSpecial};
const FishCandidate kRainExtra = {31, 4, 2.0f};
const FishCandidate kDeepExtra = {40, 3, 1.0f};
constexpr uint16_t kTournamentMasks[3] = {0x8000, 0x200, 0x100};

// Carries the chosen unit from pick_unit to start_point. The unit fields are 255 after a reset,
// outside the 0-15 range of a block.
struct FishPickRequest {
    uint8_t kind, unit_x, unit_z, ready;
    int32_t extra;
};
FishPickRequest fish_request;

void request_reset() { fish_request = {0, 255, 255, 0, -1}; }

// Returns a reference into the save data, so assigning to marker() or lead() changes the saved
// state. The marker is the period awaited next, and the lead is how many days before its first day
// the blend starts.
uint8_t& marker() { return common_data.save.spawn_markers[kFishPeriodMarker]; }
uint8_t& lead() { return common_data.save.spawn_markers[kFishPeriodLead]; }

// A null list adds nothing, which is how a pond out of season stays empty. Entries beyond the
// array's capacity are dropped silently. The factor scales the weights only against other lists in
// the same draw.
void append(SpawnSetControl* c, const FishSetList* list, float factor) {
    if (list == nullptr) return;
    for (int i = 0; i < list->count && c->fish_count < kFishCandidates; ++i) {
        const FishSetEntry& e = list->entries[i];
        c->fish[c->fish_count++] = {e.kind, e.place, static_cast<float>(e.weight) * factor};
    }
}

void append_one(SpawnSetControl* c, const FishCandidate& e) {
    if (c->fish_count < kFishCandidates) c->fish[c->fish_count++] = e;
}

bool water_attr(uint32_t a) { return (a >= 12 && a <= 21) || a == 24; }
bool land_like(uint32_t a) { return a == 10 || a == 22 || a == 25 || a == 26 || a == 36 || a == 37 || a == 38; }

// The attributes lie row by row along z, 16 to a row: unit x 3, z 2 is entry 35. A block without
// attributes gives 0, which no kind of fish accepts.
uint32_t unit_attr(int32_t bx, int32_t bz, int32_t ux, int32_t uz) {
    const uint32_t* attrs = field_block_unit_attrs(bx, bz);
    return attrs != nullptr ? bg_word_attr(attrs[uz * 16 + ux]) : 0;
}

Vec3f unit_corner(int32_t bx, int32_t bz, int32_t ux, int32_t uz) {
    Vec3f p{};
    field_unit_corner_pos(&p, bx, bz, ux, uz);
    return p;
}

// Measures at the middle of the unit, 20 in from its corner on both axes, since a unit is 40 wide.
// The water must stand at least 20 above the ground there, and the ground attribute at that point
// must not be one of the land-like ones.
bool deep_enough(int32_t bx, int32_t bz, int32_t ux, int32_t uz) {
    const Vec3f c = unit_corner(bx, bz, ux, uz);
    const Vec3f centre = {c.x + 20.0f, c.y, c.z + 20.0f};
    const float depth = m_collision_bg_water_height(&centre) - m_collision_bg_ground_height_at(&centre);
    return depth >= 20.0f && !land_like(m_collision_bg_attr_at(&centre));
}

} // namespace

bool fish_unit_fits(int32_t kind, int32_t bx, int32_t bz, int32_t ux, int32_t uz) {
    const uint32_t a = unit_attr(bx, bz, ux, uz);
    if (kind == 19) return a == 13;
    // The attribute is tested before the depth, so the height lookups run only for units of
    // attribute 24. Attributes 12-21 need no depth for these two kinds.
    if (kind == 22 || kind == 44) return (a >= 12 && a <= 21) || (a == 24 && deep_enough(bx, bz, ux, uz));
    if (kind == 31 || (kind >= 35 && kind <= 38)) return a == 24 && deep_enough(bx, bz, ux, uz);
    // Keeps this kind to the middle six by six units of the block.
    if (kind == 40) return water_attr(a) && ux >= 5 && ux <= 10 && uz >= 5 && uz <= 10;
    return water_attr(a);
}

namespace {

// Chooses evenly among the fitting units in two passes: the first counts them, the second walks in
// the same order to the chosen one. Both passes must see the same answers from fish_unit_fits. The
// request is written only on success.
bool pick_unit(int32_t kind, int32_t bx, int32_t bz) {
    int32_t count = 0;
    for (int32_t uz = 2; uz <= 13; ++uz)
        for (int32_t ux = 2; ux <= 13; ++ux)
            if (fish_unit_fits(kind, bx, bz, ux, uz)) ++count;
    if (count == 0) return false;
    // With 10 fitting units and a draw of 0.37, n is 3 and the fourth fitting unit is taken. In
    // the second pass n drops only on units that fit, because the fit is tested first.
    int32_t n = static_cast<int32_t>(random_float01() * static_cast<float>(count));
    for (int32_t uz = 2; uz <= 13; ++uz)
        for (int32_t ux = 2; ux <= 13; ++ux)
            if (fish_unit_fits(kind, bx, bz, ux, uz) && n-- == 0) {
                fish_request.unit_x = static_cast<uint8_t>(ux);
                fish_request.unit_z = static_cast<uint8_t>(uz);
                fish_request.kind = static_cast<uint8_t>(kind);
                fish_request.ready = 1;
                return true;
            }
    return false;
}

// Reads the unit from fish_request, so pick_unit must have succeeded first. The height is that of
// the unit's corner, not of the water surface.
Vec3f start_point(int32_t kind, int32_t bx, int32_t bz) {
    const Vec3f c = unit_corner(bx, bz, fish_request.unit_x, fish_request.unit_z);
    if (kind == 19) {
        // Kind 19 starts midway along the unit's far z edge if that point is water, otherwise at
        // the centre.
        Vec3f p = {c.x + 20.0f, c.y, c.z + 40.0f};
        if (water_attr(m_collision_bg_attr_at(&p))) return p;
        return {c.x + 20.0f, c.y, c.z + 20.0f};
    }
    // Steps through the unit one by one, z inside x, and takes the first water point, so the
    // result leans to the low x side. A unit can hold land and water together, which is why its
    // own attribute is not enough. If no point is water the centre is used.
    for (int32_t dx = 0; dx < 40; ++dx)
        for (int32_t dz = 0; dz < 40; ++dz) {
            const Vec3f p = {c.x + static_cast<float>(dx), c.y, c.z + static_cast<float>(dz)};
            if (water_attr(m_collision_bg_attr_at(&p))) return p;
        }
    return {c.x + 20.0f, c.y, c.z + 20.0f};
}

// The first day of a period at midnight.
RtcDateTime period_start(int32_t period, int32_t year) {
    RtcDateTime t{};
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint8_t>(period / 2 + 1);
    t.day = static_cast<uint8_t>((period & 1) != 0 ? 15 : 1);
    t.weekday = static_cast<uint8_t>(rtc_weekday(t.year, t.month, t.day));
    return t;
}

} // namespace

// Hours 21 to 3 fall through to class 0. The classes index the four-entry list arrays, so they
// must stay within 0-3.
int32_t fish_time_class(int32_t hour) {
    if (hour >= 4 && hour <= 8) return 1;
    if (hour >= 9 && hour <= 15) return 2;
    if (hour >= 16 && hour <= 20) return 3;
    return 0;
}

// August 15 gives 2 * 7 = 14 and August 16 gives 15.
int32_t fish_period(int32_t month, int32_t day) { return 2 * (month - 1) + (day > 15 ? 1 : 0); }

// Places 0 to 2 each need a block flag; any other value passes, and the caller turns away 7 and
// above.
bool fish_place_test(uint8_t place, uint32_t flags) {
    switch (place) {
    case 0: return (flags & 0x8000u) != 0;
    case 1: return (flags & 0x100u) != 0;
    case 2: return (flags & 0x80u) != 0;
    default: return true;
    }
}

const FishSetList* fish_set_river_list(int32_t period, int32_t time_class) {
    const FishSetList* lists = period >= 0 && period < 24 ? kRiverSet[period] : nullptr;
    // The mask keeps the index inside the four lists whatever the time class.
    return lists != nullptr ? &lists[time_class & 3] : nullptr;
}

const FishSetList* fish_set_sea_list(int32_t period, int32_t time_class) {
    static const FishSetList lists[] = {{2, kSea0},     {3, kSea4},  {3, kSea6},     {3, kSea10},
                                        {3, kSea12},    {3, kSea15}, {3, kSea15Day}, {3, kSea16},
                                        {3, kSea16Day}, {3, kSea17}, {3, kSea20}};
    // The tests run in rising order and each relies on the earlier ones having returned. This one
    // also takes the end of the year, periods 22 and 23. Unlike the river and pond lookups, this
    // one has no null result.
    if (period <= 3 || period >= 22) return &lists[0];
    if (period <= 5) return &lists[1];
    if (period <= 9) return &lists[2];
    if (period <= 11) return &lists[3];
    if (period <= 14) return &lists[4];
    // Only periods 15 and 16 have a separate daytime list, with more weight on their first kind.
    if (period == 15) return &lists[time_class == 2 ? 6 : 5];
    if (period == 16) return &lists[time_class == 2 ? 8 : 7];
    if (period <= 19) return &lists[9];
    return &lists[10];
}

const FishSetList* fish_set_pond_list(int32_t period) {
    static const FishSetList lists[] = {{2, kPond6}, {3, kPond8}, {1, kPond16}};
    if (period == 6 || period == 7) return &lists[0];
    if (period >= 8 && period <= 15) return &lists[1];
    if (period == 16) return &lists[2];
    // Outside periods 6-16 ponds have no list, so unless a pending period supplies one there are
    // no candidates and no fish.
    return nullptr;
}

// Example: marker 8 (May 1) with lead 3 runs from April 28 to May 3. On April 29 the current
// period is 7, one day has passed, and period 7 gets 0.6667 and period 8 the other 0.3333. Once
// the end is past, the marker moves to the period after the current one and a new lead is drawn.
float fish_period_blend(int32_t* other) {
    *other = -1;
    RtcDateTime now{};
    rtc_now(&now);
    const int32_t d = fish_period(now.month, now.day);
    const int32_t m = marker();
    const int32_t n = d == 23 ? 0 : d + 1;
    // A marker more than one period away is stale, for instance after a long break, and is set
    // afresh. Periods 23 and 0 are neighbours although their numbers are far apart, so both are
    // exempt; a stale marker 0 is caught by the end test below instead.
    if (std::abs(d - m) > 1 && m != 0 && d != 23) {
        marker() = static_cast<uint8_t>(n);
        lead() = static_cast<uint8_t>(random_float01() * 6.0f);
        return 1.0f;
    }
    // In late December, marker 0 means January 1 of the coming year, so the year goes up by one.
    const int32_t year = now.year + ((m & 1) == 0 && d == 23 && d != m ? 1 : 0);
    RtcDateTime start = period_start(m, year);
    rtc_sub_days(&start, lead());
    RtcDateTime end = start;
    rtc_add_days(&end, 5);
    if (rtc_is_past(&end)) {
        marker() = static_cast<uint8_t>(n);
        lead() = static_cast<uint8_t>(random_float01() * 6.0f);
        return 1.0f;
    }
    if (!rtc_is_past(&start)) return 1.0f;
    int32_t days = rtc_days_between(&start, &now);
    // Keeps the index inside the six blend weights.
    days = days < 0 ? 0 : (days > 5 ? 5 : days);
    *other = m;
    return fish_blend_weights[days];
}

// Each candidate's chance in a draw is the rank factor times its share of the untried weight. A
// draw that lands in no candidate's share ends the search, while a candidate refused by its place
// is struck out and the draw repeated.
int32_t fish_pick_candidate(SpawnSetControl* c, uint32_t flags) {
    const int32_t rank = town_eval_rank();
    const float f = fish_rank_factor[rank < 0 ? 0 : (rank > 6 ? 6 : rank)];
    bool tried[kFishCandidates] = {};
    for (int32_t attempt = 0; attempt < c->fish_count; ++attempt) {
        float sum = 0.0f;
        for (int32_t i = 0; i < c->fish_count; ++i)
            if (!tried[i]) sum += c->fish[i].weight;
        const float t = random_float01() * sum;
        float rest = sum;
        int32_t taken = -1;
        for (int32_t i = 0; i < c->fish_count; ++i) {
            if (tried[i]) continue;
            // Shares are cut from the top of the range downwards. With weights 20 and 3 and factor
            // 0.5, rest goes 23, 13, 11.5: a draw of 13 or more takes the first, 11.5 to 13 the
            // second, and anything lower none.
            rest -= f * c->fish[i].weight;
            if (rest < 0.0f) return -1;
            if (t >= rest) {
                taken = i;
                break;
            }
        }
        if (taken < 0) return -1;
        tried[taken] = true;
        if (fish_place_test(c->fish[taken].place, flags)) return taken;
    }
    return -1;
}

int32_t fish_spawn_set_run(SpawnSetControl* c, PlayState* play) {
    fish_service_table* service = service_table_pointers().fish;
    if (service == nullptr || service->fish_in_block == nullptr || service->make_fish == nullptr) return 0;
    const int32_t bx = c->block_x, bz = c->block_z;
    const uint32_t flags = field_block_kind_flags(bx, bz);
    // A block that already has a fish gets no other. Returning before fish_period_blend also
    // leaves the saved marker alone.
    if (service->fish_in_block(bx, bz) != 0) return 0;
    // Blocks with neither the sea flag 0x800 nor the river flag 0x80 are treated as ponds only if
    // some unit has attribute 12-21; attribute 24 does not count.
    if ((flags & 0x880u) == 0) {
        bool water = false;
        for (int32_t u = 0; u < 256 && !water; ++u) {
            const uint32_t a = unit_attr(bx, bz, u & 15, u >> 4);
            water = a >= 12 && a <= 21;
        }
        if (!water) return 0;
    }
    request_reset();
    std::memset(c->fish, 0, sizeof c->fish);
    c->fish_count = 0;
    int32_t other = -1;
    const float x = fish_period_blend(&other);
    RtcDateTime now{};
    rtc_now(&now);
    const int32_t d = fish_period(now.month, now.day);
    const int32_t t = fish_time_class(now.hour);
    // Weather 1 adds the extra sea candidate except from 9 to 15 o'clock, which is class 2.
    const bool rain = weather_for_demo() == 1 && t != 2;
    // Adds the current period at its blend share and the pending one, if any, at the rest. The
    // rain extra goes in once at full weight, outside the blend.
    auto blended = [&](auto list_of, bool sea) {
        append(c, list_of(d), x);
        if (sea && rain) append_one(c, kRainExtra);
        if (other >= 0) append(c, list_of(other), 1.0f - x);
    };
    // The sea flag is tested before the river flag, so a block with both draws from the sea lists.
    // This first case uses the current period alone, without the blend.
    if ((flags & 0x800u) != 0 && (flags & 0x400000u) != 0) {
        append(c, fish_set_sea_list(d, t), 1.0f);
        if (rain) append_one(c, kRainExtra);
        // Scaling by ten before the last candidate is added makes that one rarer: with weights 20
        // and 3 it has 1 part in 231. Moving the append above the loop would undo this.
        for (int32_t i = 0; i < c->fish_count; ++i) c->fish[i].weight *= 10.0f;
        append_one(c, kDeepExtra);
    } else if ((flags & 0x800u) != 0 && (flags & 0x200000u) != 0) {
        append(c, &kSeaSpecialList, 1.0f);
        if (rain) append_one(c, kRainExtra);
    } else if ((flags & 0x800u) != 0) {
        blended([t](int32_t p) { return fish_set_sea_list(p, t); }, true);
    } else if ((flags & 0x80u) != 0) {
        const bool tournament = event_is_flagged(29, 1) != 0 || event_is_flagged(54, 1) != 0;
        const bool masked = (flags & (kTournamentMasks[0] | kTournamentMasks[1] | kTournamentMasks[2])) != 0;
        // The random number is drawn only when an event is on and the block has one of the masks.
        // In the remaining quarter of cases the ordinary river lists are used.
        if (tournament && masked && random_float01() < 0.75f)
            append(c, &kTournament[t], 1.0f);
        else
            blended([t](int32_t p) { return fish_set_river_list(p, t); }, false);
    } else {
        // In the run-up to period 6 the current list is null and only the pending one is added.
        // Its reduced weights do not make a fish less likely, since the draw is relative to the
        // sum.
        blended([](int32_t p) { return fish_set_pond_list(p); }, false);
    }
    const int32_t taken = fish_pick_candidate(c, flags);
    if (taken < 0 || c->fish[taken].place >= 7) return 0;
    const int32_t kind = c->fish[taken].kind;
    // If no unit suits the drawn kind the run ends without a fish; no second kind is tried.
    if (!pick_unit(kind, bx, bz)) return 0;
    const Vec3f p = start_point(kind, bx, bz);
    const FishSpawnRequest request = {kind, p.x, p.y, p.z, 0, play};
    const int32_t made = service->make_fish(&request);
    request_reset();
    return made != 0 ? 1 : 0;
}
