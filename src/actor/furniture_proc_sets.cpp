// The furniture procedure sets by furniture number: which kind each set is and the values in which
// it differs from its kind.
#include "actor/furniture_proc_kinds.h"

namespace {

// One entry of the lookup behind furniture_procs_of and furniture_set_values: an inclusive range
// of furniture numbers, the procedures they share and the values passed along with them. A single
// number has first equal to last, and empty braces leave all values zero.
struct SetRow {
    uint16_t first, last;
    const FurnitureProcs* procs;
    FurnitureSetValues values;
};

// clang-format off
constexpr SetRow kSets[] = {
    // Storage that opens over frames 1 to N.
    {1218, 1218, &furniture_kind_use_animated, {10, 0, 0, 0, 0}},
    // Disc players.
    {901, 901, &furniture_kind_disc_player, {}},
    // Instruments.
    {291, 291, &furniture_kind_instrument, {8, 0, 0, 0, 0}},
    // Looped clocks and models.
    {1212, 1212, &furniture_kind_looped, {0, 0, 1, 0, 0}},
    {95, 95, &furniture_kind_ticking_clock, {0, 0, 1, 0, 0}},
    {341, 341, &furniture_kind_ticking_clock, {0, 0, 1, 0, 0}},
    {907, 907, &furniture_kind_ticking_clock, {0, 0, 1, 0, 0}},
    {1066, 1080, &furniture_kind_station_clock, {}},
    // Caged insects by chirp index.
    {772, 772, &furniture_kind_chirp, {54, 0, 1, 0, 0}},
    // Lamps.
    {1243, 1243, &furniture_kind_palette_lamp, {}},
    {1033, 1034, &furniture_kind_house_palette_lamp, {}},
    // Sets of one member each.
    {1127, 1127, &furniture_kind_toggle_pot, {}},
    {1181, 1181, &furniture_kind_wheel_cage, {}},
    {1242, 1242, &furniture_kind_sprinkler, {}},
    {1264, 1264, &furniture_kind_stew_pot, {}},
    {196, 196, &furniture_kind_tumbler, {}},
    {193, 193, &furniture_kind_cuckoo_clock, {}},
    // Families.
    {874, 892, &furniture_kind_console, {}},
    {491, 745, &furniture_kind_mannequin, {0, 0, 1, 0, 0}},
    {364, 490, &furniture_kind_sound_figure, {}},
    // Sets with logic of their own.
    {195, 195, &furniture_set_drinking_bird, {}},
    {1263, 1263, &furniture_set_noise_maker, {}},
    {1236, 1237, &furniture_set_punching_bag, {}},
    {1009, 1009, &furniture_set_toy_figure, {}},
    {1262, 1262, &furniture_set_gong, {}},
    {198, 198, &furniture_set_slot_machine, {}},
    {1256, 1256, &furniture_set_lawnmower, {}},
    {1018, 1018, &furniture_set_figure_fountain, {}},
    {1017, 1017, &furniture_set_lion_fountain, {}},
    {1128, 1128, &furniture_set_fireplace, {}},
    {1081, 1081, &furniture_set_shrine, {}},
    {1239, 1240, &furniture_set_campfire, {}},
    {78, 78, &furniture_set_television, {}},
    {134, 134, &furniture_set_television, {}},
    {127, 127, &furniture_set_cake, {}},
    {1132, 1132, &furniture_set_lidded_box, {}},
    {1006, 1006, &furniture_set_opening_toy, {}},
    {1049, 1049, &furniture_set_compass, {}},
    {1014, 1014, &furniture_set_stone_mask, {}},
    {1131, 1131, &furniture_set_ice_shaver, {}},
    {247, 247, &furniture_set_metronome, {}},
    {1003, 1003, &furniture_set_piggy_bank, {}},
};
// clang-format on

const SetRow* row_of(uint16_t number) {
    for (const SetRow& r : kSets)
        if (number >= r.first && number <= r.last) return &r;
    return nullptr;
}

constexpr uint8_t kConsoleKinds[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 14};
// Uses the same index as kConsoleKinds but is not a copy of it: 887 and 893 both have kind 14,
// while their values are 14 and 255.
constexpr uint8_t kConsoleValues[20] = {1, 2, 3, 4, 5, 6, 7, 255, 9, 255, 11, 12, 13, 14, 255, 16, 17, 18, 255, 255};
// Turns a 24-hour clock into strokes from 1 to 12: hour 0 and hour 12 give 12, hour 13 gives 1 and
// hour 23 gives 11.
constexpr uint8_t kStrikeCounts[24] = {12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Maps 874 to 0 and 893 to 19. Numbers outside fall back to index 0 and so read as the first
// console; callers must know that they have one.
int32_t console_index(uint16_t number) { return number >= 874 && number <= 893 ? number - 874 : 0; }

} // namespace

const FurnitureProcs* furniture_procs_of(uint16_t number) {
    const SetRow* r = row_of(number);
    return r != nullptr ? r->procs : nullptr;
}

// All zeros can mean either a row with empty values or no row at all; only a null from
// furniture_procs_of tells the second case.
FurnitureSetValues furniture_set_values(uint16_t number) {
    const SetRow* r = row_of(number);
    return r != nullptr ? r->values : FurnitureSetValues{};
}

uint8_t furniture_console_kind(uint16_t number) { return kConsoleKinds[console_index(number)]; }
uint8_t furniture_console_value(uint16_t number) { return kConsoleValues[console_index(number)]; }
// An hour outside 0 to 23 is treated as hour 0 and gives 12 strokes.
int32_t furniture_strike_count(int32_t hour) { return kStrikeCounts[hour >= 0 && hour < 24 ? hour : 0]; }
