/*
 * Holds the constant data of the museum's fish and joins each fish to the code that runs it. The
 * fish index is the key: its row gives a tank, a group and swimming numbers, the group number
 * picks an init, move and draw function, and build_process_table copies those into arrays by fish
 * index. A row's position is its index, so inserting one in the middle renumbers the fish after it
 * and puts the tank lists and the models out of step. The last part registers the models record
 * together with the checks its contents must pass.
 */
#include "actor/museum/museum_fish.h"

#include "actor/museum/museum_fish_aroana.h"
#include "actor/museum/museum_fish_bass.h"
#include "actor/museum/museum_fish_donko.h"
#include "actor/museum/museum_fish_funa.h"
#include "actor/museum/museum_fish_kaseki.h"
#include "actor/museum/museum_fish_kaeru.h"
#include "actor/museum/museum_fish_koi.h"
#include "actor/museum/museum_fish_kurage.h"
#include "actor/museum/museum_fish_midwater.h"
#include "actor/museum/museum_fish_namazu.h"
#include "actor/museum/museum_fish_raigyo.h"
#include "actor/museum/museum_fish_sake.h"
#include "actor/museum/museum_fish_tai.h"
#include "actor/museum/museum_fish_ugui.h"
#include "actor/museum/museum_fish_unagi.h"
#include "actor/museum/museum_fish_zari.h"
#include "assets/data_tables.h"
#include "game/keyframe.h"
#include "game/texanim.h"
#include <string>

// tank, group, {scale, half_height, radius, depth, cruise_speed, burst_speed, drag, keep_turning,
// weight, pivot_offset, tail_offset, timer_base, timer_range, turn_range}
const MuseumFishRow museum_fish_table[kMuseumFish] = {
    {0, 1, {0.01f, 3.8f, 7.5f, 74.0f, 0.4f, 0.45f, 0.98995f, 0.2f, 0.4f, -3.5f, -6.0f, 120, 120, 0x31C7, 0}},  // 0 funa
    {0, 1, {0.01f, 4.6f, 7.0f, 78.0f, 0.4f, 0.6f, 0.98995f, 0.2f, 0.4f, -3.5f, -6.0f, 100, 160, 0x31C7, 0}},   // 1 hera
    {0, 3, {0.01f, 6.0f, 10.6f, 80.0f, 0.35f, 0.3f, 0.98995f, 0.2f, 0.6f, -5.0f, -9.0f, 100, 150, 0x4000, 0}}, // 2 koi
    {0,
     3,
     {0.01f, 6.0f, 10.7f, 85.0f, 0.35f, 0.3f, 0.98995f, 0.2f, 0.6f, -5.0f, -9.0f, 100, 120, 0x4000, 0}}, // 3 nisiki
    {1,
     17,
     {0.011f, 6.0f, 13.6f, 63.0f, 0.05f, 0.075f, 0.995f, 0.4f, 0.85f, -2.5f, -10.0f, 600, 900, 0x2AAA, 0}}, // 4 namazu
    {1, 5, {0.011f, 3.0f, 8.0f, 85.0f, 0.7f, 0.5f, 0.97468f, 0.2f, 0.3f, -4.0f, -6.0f, 100, 100, 0x31C7, 0}}, // 5 bass
    {1, 5, {0.011f, 4.7f, 9.8f, 92.0f, 0.7f, 0.5f, 0.97468f, 0.2f, 0.6f, -5.0f, -8.0f, 150, 110, 0x31C7, 0}}, // 6 bassm
    {1,
     5,
     {0.011f, 5.5f, 12.0f, 90.0f, 0.6f, 0.5f, 0.97468f, 0.2f, 0.8f, -5.5f, -10.0f, 160, 120, 0x31C7, 0}},  // 7 bassl
    {1, 5, {0.01f, 4.3f, 6.1f, 95.0f, 0.7f, 0.5f, 0.97468f, 0.2f, 0.3f, -3.5f, -5.0f, 80, 80, 0x31C7, 0}}, // 8 gill
    {1,
     17,
     {0.012f, 7.6f, 19.4f, 65.0f, 0.075f, 0.15f, 0.995f, 0.4f, 0.95f, -6.0f, -18.0f, 720, 1000, 0x2AAA,
      0}}, // 9 onamazu
    {3,
     14,
     {0.012f, 9.6f, 20.8f, 65.0f, 0.05f, 0.1f, 0.98489f, 0.4f, 0.95f, -13.0f, -19.0f, 240, 480, 0x4000,
      0}}, // 10 raigyo
    {0,
     3,
     {0.01f, 4.8f, 10.5f, 102.0f, 0.35f, 0.3f, 0.98995f, 0.2f, 0.7f, -3.5f, -9.0f, 150, 120, 0x31C7, 0}}, // 11 nigoi
    {2,
     0,
     {0.01f, 3.0f, 10.6f, 75.0f, 0.75f, 1.5f, 0.94868f, 0.2f, 0.6f, -4.5f, -8.0f, 480, 150, 0x2000, 0}}, // 12 ugui
    {2,
     8,
     {0.01f, 2.5f, 7.0f, 90.0f, 0.05f, 0.475f, 0.94868f, 0.4f, 0.3f, -3.5f, -6.0f, 240, 200, 0x238E, 0}}, // 13 oikawa
    {0,
     1,
     {0.01f, 3.5f, 6.0f, 76.0f, 0.35f, 0.4f, 0.98995f, 0.4f, 0.4f, -3.0f, -6.0f, 100, 120, 0x2000, 0}}, // 14 tanago
    {1,
     12,
     {0.01f, 4.0f, 6.4f, 65.0f, 0.1f, 0.15f, 0.89443f, 0.4f, 0.2f, -2.0f, -6.0f, 240, 240, 0x238E, 0}}, // 15 dojyo
    {2,
     8,
     {0.01f, 2.0f, 6.0f, 96.0f, 0.1f, 0.45f, 0.92195f, 0.2f, 0.1f, -3.5f, -6.0f, 300, 120, 0x238E, 0}}, // 16 wakasa
    {2, 0, {0.01f, 3.0f, 9.8f, 75.0f, 1.0f, 1.5f, 0.94868f, 0.2f, 0.5f, -3.5f, -7.5f, 480, 120, 0x2000, 0}}, // 17 ayu
    {2,
     0,
     {0.01f, 3.5f, 9.3f, 85.0f, 0.75f, 1.0f, 0.94868f, 0.2f, 0.5f, -3.0f, -8.0f, 540, 120, 0x2000, 0}}, // 18 yamame
    {2,
     0,
     {0.01f, 2.5f, 10.6f, 80.0f, 0.75f, 1.0f, 0.94868f, 0.2f, 0.7f, -3.0f, -9.0f, 600, 140, 0x31C7, 0}},     // 19 iwana
    {2, 0, {0.01f, 2.5f, 8.8f, 80.0f, 0.5f, 1.0f, 0.94868f, 0.2f, 0.5f, -4.0f, -7.0f, 660, 160, 0x2000, 0}}, // 20 niji
    {2,
     15,
     {0.012f, 6.1f, 19.8f, 75.0f, 0.05f, 0.1f, 0.98489f, 0.4f, 0.95f, -14.0f, -19.0f, 360, 720, 0x4000, 0}},  // 21 ito
    {4, 6, {0.014f, 6.2f, 15.0f, 80.0f, 0.3f, 1.0f, 0.995f, 0.1f, 0.7f, -6.0f, -10.0f, 120, 220, 0x1C71, 0}}, // 22 sake
    {0,
     11,
     {0.008f, 2.2f, 4.9f, 90.0f, 0.0f, 0.25f, 0.89443f, 0.2f, 0.1f, -1.5f, -3.0f, 120, 240, 0x238E, 0}}, // 23 kingyo
    {3,
     0,
     {0.012f, 4.2f, 7.0f, 75.0f, 0.75f, 1.0f, 0.94868f, 0.2f, 0.4f, -3.5f, -6.0f, 240, 240, 0x4000, 0}}, // 24 pirania
    {3,
     2,
     {0.013f, 5.0f, 13.4f, 70.0f, 0.5f, 0.75f, 0.98995f, 0.2f, 0.6f, -4.5f, -12.0f, 240, 300, 0x2AAA, 0}}, // 25 aroana
    {0,
     16,
     {0.0095f, 3.4f, 15.0f, 55.0f, 0.2f, 0.25f, 0.98995f, 0.6f, 0.7f, -13.5f, -4.0f, 60, 1120, 0x31C7, 0}}, // 26 unagi
    {1,
     13,
     {0.012f, 3.3f, 8.0f, 75.0f, 0.3f, 0.6f, 0.97468f, 0.2f, 0.2f, -2.0f, -7.0f, 240, 240, 0x31C7, 0}},      // 27 donko
    {3, 8, {0.01f, 5.1f, 6.0f, 85.0f, 0.2f, 0.2f, 0.94868f, 0.5f, 0.2f, -3.0f, -4.0f, 120, 360, 0x238E, 0}}, // 28 angel
    {3, 9, {0.008f, 2.7f, 4.9f, 96.0f, 0.2f, 0.4f, 0.89443f, 0.5f, 0.1f, -3.0f, -3.0f, 120, 360, 0x1555, 0}}, // 29 gupi
    {0,
     11,
     {0.008f, 2.5f, 4.9f, 102.0f, 0.0f, 0.25f, 0.89443f, 0.2f, 0.1f, -2.0f, -3.0f, 120, 240, 0x238E, 0}}, // 30 demekin
    {4,
     4,
     {0.016f, 7.1f, 22.8f, 65.0f, 0.1f, 0.3f, 0.98995f, 0.4f, 0.85f, -2.5f, -20.5f, 300, 420, 0x0E38, 0}}, // 31 kaseki
    {2,
     18,
     {0.0165f, 5.8f, 10.4f, 70.0f, -0.05f, 0.15f, 0.94868f, 0.2f, 0.4f, 5.0f, -14.0f, 120, 180, 0x31C7, 0}}, // 32 zari
    {1,
     20,
     {0.01f, 1.0f, 1.0f, 70.0f, 0.5f, 0.5f, 0.94868f, 0.2f, 0.4f, -1.0f, -9.0f, 120, 180, 0x31C7, 0}}, // 33 kaeru
    {0,
     10,
     {0.008f, 1.5f, 3.9f, 102.0f, 0.15f, 0.4f, 0.89443f, 0.1f, 0.4f, -1.0f, -3.0f, 120, 360, 0x1555, 0}}, // 34 medaka
    {4,
     19,
     {0.01f, 4.0f, 5.5f, 70.0f, 0.2f, 0.15f, 0.94868f, 0.1f, 0.4f, -1.0f, -3.0f, 60, 120, 0x31C7, 0}},      // 35 kurage
    {4, 6, {0.01f, 4.0f, 9.5f, 80.0f, 0.3f, 0.8f, 0.995f, 0.1f, 0.75f, -3.5f, -5.0f, 160, 200, 0x11C7, 0}}, // 36 suzuki
    {4, 7, {0.01f, 6.0f, 11.4f, 90.0f, 0.25f, 0.35f, 0.995f, 0.2f, 0.45f, -6.0f, -6.5f, 120, 240, 0x1555, 0}}, // 37 tai
    {4,
     7,
     {0.01f, 5.0f, 10.9f, 95.0f, 0.25f, 0.45f, 0.995f, 0.2f, 0.4f, -5.0f, -6.0f, 120, 240, 0x1555, 0}}, // 38 isidai
    {3,
     14,
     {0.012f, 9.3f, 31.5f, 75.0f, 0.05f, 0.1f, 0.97468f, 0.2f, 0.9f, -14.0f, -31.0f, 240, 480, 0x4000, 0}}, // 39 pira
};

// The lists repeat the tank number that opens each fish's row above, so moving a fish means
// changing both: fish 39 has tank 3 in its row and stands in the fourth list here. Each of the
// forty fish appears exactly once. Unused places hold -1 and must be written out, because a place
// left off would be filled with 0, which is a real fish. The first tank uses all ten places.
const MuseumTank museum_tanks[kMuseumTanks] = {
    {{220.0f, 40.0f, 220.0f}, {260.0f, 40.0f, 300.0f}, {0, 1, 2, 3, 11, 14, 26, 23, 30, 34}},
    {{420.0f, 40.0f, 220.0f}, {460.0f, 40.0f, 300.0f}, {4, 9, 15, 8, 5, 6, 7, 27, 33, -1}},
    {{220.0f, 40.0f, 460.0f}, {260.0f, 40.0f, 540.0f}, {12, 13, 16, 17, 18, 20, 19, 21, 32, -1}},
    {{420.0f, 40.0f, 460.0f}, {460.0f, 40.0f, 540.0f}, {10, 29, 28, 24, 25, 39, -1, -1, -1, -1}},
    {{320.0f, 40.0f, 20.0f}, {500.0f, 40.0f, 60.0f}, {22, 31, 35, 36, 37, 38, -1, -1, -1, -1}},
};

// The last value goes with the fourth in every row: 90 with 0, 115 with 1 and 80 with 2. A list
// shorter than kMuseumWeeds still compiles, and the rows left over are filled with zeros, so the
// constant has to change along with the rows.
const MuseumWeedRow museum_weeds[kMuseumWeeds] = {
    {179.0f, 170.0f, 0, 0, 25, 90.0f},  {253.0f, 495.0f, 2, 0, 0, 90.0f},   {376.0f, 260.0f, 1, 0, 25, 90.0f},
    {397.0f, 412.0f, 3, 0, 0, 90.0f},   {467.0f, 432.0f, 3, 0, 50, 90.0f},  {141.0f, -18.0f, 4, 1, 0, 115.0f},
    {206.0f, -25.0f, 4, 1, 20, 115.0f}, {346.0f, -38.0f, 4, 1, 60, 115.0f}, {473.0f, -29.0f, 4, 1, 80, 115.0f},
    {495.0f, -21.0f, 4, 1, 0, 115.0f},  {210.0f, 215.0f, 0, 2, 0, 80.0f},   {266.0f, 507.0f, 2, 2, 25, 80.0f},
    {393.0f, 270.0f, 1, 2, 0, 80.0f},   {415.0f, 415.0f, 3, 2, 75, 80.0f},
};

// The number after each position runs from 0 to 4 like the tank numbers: eight rows have 4, and 0
// to 3 have three rows each. Every position starts at the same height, 60.
const MuseumBubbleRow museum_bubbles[kMuseumBubbleEmitters] = {
    {{150.0f, 60.0f, -12.0f}, 4}, {{192.0f, 60.0f, -20.0f}, 4}, {{216.0f, 60.0f, -4.0f}, 4},
    {{300.0f, 60.0f, -42.0f}, 4}, {{332.0f, 60.0f, -28.0f}, 4}, {{356.0f, 60.0f, -46.0f}, 4},
    {{416.0f, 60.0f, -28.0f}, 4}, {{456.0f, 60.0f, 20.0f}, 4},  {{190.0f, 60.0f, 173.0f}, 0},
    {{196.0f, 60.0f, 186.0f}, 0}, {{232.0f, 60.0f, 178.0f}, 0}, {{372.0f, 60.0f, 254.0f}, 1},
    {{388.0f, 60.0f, 270.0f}, 1}, {{434.0f, 60.0f, 173.0f}, 1}, {{180.0f, 60.0f, 408.0f}, 2},
    {{256.0f, 60.0f, 512.0f}, 2}, {{270.0f, 60.0f, 500.0f}, 2}, {{406.0f, 60.0f, 414.0f}, 3},
    {{458.0f, 60.0f, 424.0f}, 3}, {{447.0f, 60.0f, 442.0f}, 3},
};

namespace {
// The order in each entry is init, move, draw. kUgui and kFuna share one draw function, so a
// change to it shows on nine fish: 12, 17 to 20 and 24 from group 0, and 0, 1 and 14 from group 1.
constexpr MuseumFishGroup kUgui = {&ugui_init, &ugui_move, &museum_fish_draw_fish};
constexpr MuseumFishGroup kFuna = {&funa_init, &funa_move, &museum_fish_draw_fish};
constexpr MuseumFishGroup kAroana = {&aroana_init, &aroana_move, &aroana_draw};
constexpr MuseumFishGroup kKoi = {&koi_init, &koi_move, &koi_draw};
constexpr MuseumFishGroup kKaseki = {&kaseki_init, &kaseki_move, &kaseki_draw};
constexpr MuseumFishGroup kBass = {&bass_init, &bass_move, &bass_draw};
constexpr MuseumFishGroup kSake = {&sake_init, &sake_move, &sake_draw};
constexpr MuseumFishGroup kTai = {&tai_init, &tai_move, &tai_draw};
constexpr MuseumFishGroup kOikawaGroup = {&oikawa_init, &oikawa_move, &oikawa_draw};
// This group and the next three share midwater_init and midwater_move and differ only in how they
// are drawn. A change to that movement reaches fish 15, 23, 29, 30 and 34.
constexpr MuseumFishGroup kGupiGroup = {&midwater_init, &midwater_move, &gupi_draw};
constexpr MuseumFishGroup kMedakaGroup = {&midwater_init, &midwater_move, &medaka_draw};
constexpr MuseumFishGroup kKingyoGroup = {&midwater_init, &midwater_move, &kingyo_draw};
constexpr MuseumFishGroup kDojyoGroup = {&midwater_init, &midwater_move, &dojyo_draw};
constexpr MuseumFishGroup kDonkoGroup = {&donko_init, &donko_move, &donko_draw};
constexpr MuseumFishGroup kRaigyoGroup = {&raigyo_init, &raigyo_move, &raigyo_draw};
// Moves by its own functions but is drawn by raigyo_draw, so that function serves fish 21 as well
// as 10 and 39.
constexpr MuseumFishGroup kItoGroup = {&ito_init, &ito_move, &raigyo_draw};
constexpr MuseumFishGroup kUnagiGroup = {&unagi_init, &unagi_move, &unagi_draw};
constexpr MuseumFishGroup kNamazuGroup = {&namazu_init, &namazu_move, &namazu_draw};
constexpr MuseumFishGroup kZariGroup = {&zari_init, &zari_move, &zari_draw};
constexpr MuseumFishGroup kKurageGroup = {&kurage_init, &kurage_move, &kurage_draw};
constexpr MuseumFishGroup kKaeruGroup = {&kaeru_init, &kaeru_move, &kaeru_draw};
} // namespace

// Indexed by the group number in a fish's row, so the order here is part of the data: swapping two
// entries compiles and gives fish the wrong movement. Fish 22 has group 6, which leads to kSake
// and so to sake_init, sake_move and sake_draw. A new group goes at the end, with
// kMuseumFishGroups raised to match, since an entry left out would hold null function pointers.
const MuseumFishGroup museum_fish_groups[kMuseumFishGroups] = {
    kUgui,        // 0: river fish, piranha
    kFuna,        // 1: crucian carp, bitterling
    kAroana,      // 2: arowana
    kKoi,         // 3: koi, dace
    kKaseki,      // 4: coelacanth
    kBass,        // 5: bass, bluegill
    kSake,        // 6: salmon, sea bass
    kTai,         // 7: sea bream, striped beakfish
    kOikawaGroup, // 8: pale chub, wakasa, angelfish
    kGupiGroup,   // 9: guppy
    kMedakaGroup, // 10: killifish
    kKingyoGroup, // 11: goldfish, popeyed goldfish
    kDojyoGroup,  // 12: loach
    kDonkoGroup,  // 13: goby
    kRaigyoGroup, // 14: snakehead, arapaima
    kItoGroup,    // 15: huchen
    kUnagiGroup,  // 16: eel
    kNamazuGroup, // 17: catfish
    kZariGroup,   // 18: crayfish
    kKurageGroup, // 19: jellyfish
    kKaeruGroup,  // 20: frog
};

namespace {
// Resolves fish to group to functions once, so that users of the result need only the fish index.
// Fish 21 has group 15 and so gets ito_init, ito_move and raigyo_draw.
MuseumFishProcessTable build_process_table() {
    MuseumFishProcessTable t{};
    for (int i = 0; i < kMuseumFish; i++) {
        // The group number is used as an index without a range check, so every row must keep it
        // below kMuseumFishGroups.
        const MuseumFishGroup& g = museum_fish_groups[museum_fish_table[i].group];
        t.init[i] = g.init;
        t.move[i] = g.move;
        t.draw[i] = g.draw;
    }
    return t;
}
} // namespace

// build_process_table is not constexpr, so this may be filled only while the program starts. The
// initializer of a global in another source file could run earlier and find null pointers here, so
// read it after startup. The two tables it is built from are constants and need no such care.
MuseumFishProcessTable museum_fish_process_table = build_process_table();

// Every reference starts out null. The record is registered by name at the end of
// museum_fish_data_tables.
MuseumFishModels museum_fish_models{};

// The type name given as a string ties the three calls together and has to be spelled the same in
// each. The layout is given first, then the check on it, then the record that uses both.
void museum_fish_data_tables(void) {
    // The layout has to follow the members of MuseumFishModels in order, and the compiler cannot
    // compare a string with the struct. The 40 is written out here and does not follow
    // kMuseumFish, so adding a fish means editing the string too. In all it lists 98 references:
    // 80 for the fish, 6 for the weeds and 12 single ones.
    data_type<MuseumFishModels>(
        "MuseumFishModels", "ref:Skeleton[40] ref:KeyAnimation[40] ref:Skeleton[3] ref:KeyAnimation[3] ref:Skeleton "
                            "ref:KeyAnimation ref:GfxCommand ref:GfxCommand ref:GfxCommand ref:GfxCommand "
                            "ref:GfxCommand ref:TexAnimEntry ref:TexAnimEntry ref:KeyAnimation ref:GfxCommand "
                            "ref:GfxCommand");
    // Each fish and weed is posed by its own animation, the lotus by its.
    data_type_check("MuseumFishModels", [](const void* record, std::string& reason) {
        // record arrives untyped, so the cast relies on this check being tied to the right type
        // name. The tests stop at the first failure, with reason passed to the helper that failed,
        // so a second bad entry shows up only after the first is put right.
        const auto& m = *static_cast<const MuseumFishModels*>(record);
        for (int i = 0; i < kMuseumFish; i++)
            if (!keyframe_data_pair(m.fish_skeleton[i], m.fish_animation[i], kMuseumSkeletonJoints, reason))
                return false;
        // The 3 matches the weed arrays in the layout string and the values 0 to 2 in the fourth
        // column of museum_weeds.
        for (int i = 0; i < 3; i++)
            if (!keyframe_data_pair(m.weed_skeleton[i], m.weed_animation[i], kMuseumSkeletonJoints, reason))
                return false;
        if (!keyframe_data_pair(m.lotus_skeleton, m.lotus_animation, kMuseumSkeletonJoints, reason)) return false;
        // The tanks' scrolls set their segments for the exhibit's lists.
        const GfxCommand* const lists[] = {m.setup_list,         m.small_tank_body,  m.small_tank_water,
                                           m.large_tank_body,    m.large_tank_water, m.jellyfish_bell,
                                           m.jellyfish_tentacles};
        // Both scrolls are tested against the same seven lists, those of the other tank size and
        // the jellyfish included. The large tank's scroll is tested only if the small one passes.
        // A new exhibit list that relies on these scrolls has to be added to the array above to be
        // covered.
        return texanim_lists_call_no_texture(m.small_tank_scroll, lists, reason) &&
               texanim_lists_call_no_texture(m.large_tank_scroll, lists, reason);
    });
    data_table("museum_fish_models", "MuseumFishModels", museum_fish_models);
}
