// The furniture procedure sets by furniture number: which kind each set is and the values in which
// it differs from its kind.
#include "actor/furniture/furniture_proc_kinds.h"
#include "game/m_catalogue_window.h"

namespace {

// Maps a furniture number to its procedure set and to a small record of values that lets many
// numbers share one kind. One table of number ranges answers both furniture_procs_of and
// furniture_set_values, so a number's callbacks and values come from the same row. Smaller tables
// give the console and clock-strike values. The catalogue takes its models by another path:
// furniture_procs_install registers furniture_catalogue_profile, which builds a profile on demand
// from the furniture's record and model. That registration has to happen before the catalogue can
// look anything up here.
struct SetRow {
    // Both ends are included, and a row for a single number repeats it: {7, 10} covers four
    // numbers, {11, 11} one.
    uint16_t first, last;
    // Points to a set defined elsewhere; the row does not own it, and several rows may share the
    // same one.
    const FurnitureProcs* procs;
    // Filled by position, with omitted entries zero. What a position means depends on the kind:
    // the first is an end frame for storage, a chirp index for insects and the number of lists for
    // static models. A row moved to another kind therefore needs its values rewritten.
    FurnitureSetValues values;
};

// clang-format off
constexpr SetRow kSets[] = {
    // Storage that opens over frames 1 to N (30 rests half a frame into its animation).
    {1, 1, &furniture_kind_use_animated, {16}},
    {2, 2, &furniture_kind_use_animated, {16}},
    {4, 4, &furniture_kind_use_animated, {12}},
    {5, 5, &furniture_kind_use_animated, {12}},
    {6, 6, &furniture_kind_use_animated, {12}},
    {11, 11, &furniture_kind_use_animated, {12}},
    {12, 12, &furniture_kind_use_animated, {10}},
    {13, 13, &furniture_kind_use_animated, {12}},
    {14, 14, &furniture_kind_use_animated, {12}},
    {15, 15, &furniture_kind_use_animated, {10}},
    {16, 16, &furniture_kind_use_animated, {10}},
    {17, 17, &furniture_kind_use_animated, {10}},
    {23, 23, &furniture_kind_use_animated, {10}},
    {24, 24, &furniture_kind_use_animated, {10}},
    {25, 25, &furniture_kind_use_animated, {10}},
    {26, 26, &furniture_kind_use_animated, {10}},
    {27, 27, &furniture_kind_use_animated, {10}},
    {28, 28, &furniture_kind_use_animated, {10}},
    {29, 29, &furniture_kind_use_animated, {12}},
    {30, 30, &furniture_kind_use_animated, {16, 1}},
    {1216, 1216, &furniture_kind_use_animated, {12}},
    {1218, 1218, &furniture_kind_use_animated, {10}},
    {0, 0, &furniture_kind_use_animated, {16}},
    {3, 3, &furniture_kind_use_animated, {16, 0, 1}},
    {7, 10, &furniture_kind_use_animated, {12}},
    {18, 22, &furniture_kind_use_animated, {10}},
    {988, 988, &furniture_kind_use_animated, {10}},
    {989, 989, &furniture_kind_use_animated, {16, 1}},
    // Disc players.
    {85, 85, &furniture_kind_disc_player, {}},
    {121, 121, &furniture_kind_disc_player, {}},
    {894, 894, &furniture_kind_disc_player, {}},
    {895, 895, &furniture_kind_disc_player, {}},
    {897, 897, &furniture_kind_disc_player, {}},
    {898, 898, &furniture_kind_disc_player, {}},
    {899, 899, &furniture_kind_disc_player, {}},
    {900, 900, &furniture_kind_disc_player, {}},
    {901, 901, &furniture_kind_disc_player, {}},
    {912, 912, &furniture_kind_disc_player, {}},
    {918, 918, &furniture_kind_disc_player, {}},
    {919, 919, &furniture_kind_disc_player, {}},
    {948, 948, &furniture_kind_disc_player, {}},
    {896, 896, &furniture_kind_disc_player, {}},
    {911, 911, &furniture_kind_disc_animated, {}},
    {917, 917, &furniture_kind_disc_animated, {}},
    // Instruments.
    {83, 83, &furniture_kind_instrument, {13}},
    {114, 114, &furniture_kind_instrument, {5}},
    {115, 115, &furniture_kind_instrument, {6}},
    {116, 116, &furniture_kind_instrument, {14}},
    {125, 125, &furniture_kind_instrument, {7}},
    {207, 207, &furniture_kind_instrument, {12}},
    {288, 288, &furniture_kind_instrument, {11}},
    {289, 289, &furniture_kind_instrument, {9}},
    {290, 290, &furniture_kind_instrument, {10}},
    {291, 291, &furniture_kind_instrument, {8}},
    {909, 909, &furniture_kind_instrument, {8}},
    {1139, 1139, &furniture_kind_instrument, {15}},
    {54, 54, &furniture_kind_instrument, {0}},
    {55, 55, &furniture_kind_instrument, {1}},
    {56, 56, &furniture_kind_instrument, {2}},
    {192, 192, &furniture_kind_instrument, {3}},
    {90, 90, &furniture_kind_instrument, {4}},
    // Caged insects by chirp index.
    {124, 124, &furniture_kind_chirp, {62}},
    {758, 758, &furniture_kind_chirp, {64}},
    {759, 759, &furniture_kind_chirp, {63}},
    {761, 761, &furniture_kind_chirp, {60}},
    {767, 767, &furniture_kind_chirp, {58}},
    {768, 768, &furniture_kind_chirp, {59}},
    {771, 771, &furniture_kind_chirp, {57}},
    {772, 772, &furniture_kind_chirp, {54}},
    {760, 760, &furniture_kind_chirp, {61}},
    {769, 769, &furniture_kind_chirp, {56}},
    {770, 770, &furniture_kind_chirp, {55}},
    // Lamps: model buildings and a tent, and the two house models.
    {1032, 1032, &furniture_kind_palette_lamp, {}},
    {1036, 1036, &furniture_kind_palette_lamp, {}},
    {1042, 1042, &furniture_kind_palette_lamp, {}},
    {1043, 1043, &furniture_kind_palette_lamp, {}},
    {1048, 1048, &furniture_kind_palette_lamp, {}},
    {1243, 1243, &furniture_kind_palette_lamp, {}},
    {1035, 1035, &furniture_kind_palette_lamp, {}},
    {1057, 1057, &furniture_kind_palette_lamp, {}},
    {1129, 1129, &furniture_kind_palette_lamp, {}},
    {1033, 1034, &furniture_kind_house_palette_lamp, {}},
    // Clocks and looped models {value, late stop, no matrix, speed after play, face timer}.
    {95, 95, &furniture_kind_ticking_clock, {0, 0, 1}},
    {341, 341, &furniture_kind_ticking_clock, {0, 0, 1}},
    {907, 907, &furniture_kind_ticking_clock, {0, 0, 1}},
    {154, 154, &furniture_kind_record_model, {0, 0, 1}},
    {193, 193, &furniture_kind_cuckoo_clock, {}},
    {914, 914, &furniture_kind_looped, {0, 0, 1, 0, 1}},
    {944, 944, &furniture_kind_looped, {0, 0, 1}},
    {1066, 1080, &furniture_kind_station_clock, {}},
    {1212, 1212, &furniture_kind_looped, {0, 0, 1}},
    {941, 942, &furniture_kind_looped, {0, 0, 0, 1}},
    {916, 916, &furniture_kind_ticking_clock, {0, 0, 1}},
    {321, 321, &furniture_kind_looped, {0, 0, 1}},
    {913, 913, &furniture_kind_looped, {0, 0, 1}},
    {915, 915, &furniture_kind_looped, {0, 0, 1}},
    {920, 922, &furniture_kind_looped, {0, 0, 1}},
    {923, 924, &furniture_kind_looped, {0, 0, 1, 0, 0, 1}},
    {990, 990, &furniture_kind_looped, {0, 0, 1}},
    // Models without logic {lists, 0, 0, 0, 0, opaque set-up, segments}.
    {84, 84, &furniture_kind_static, {1, 0, 0, 0, 0, 1}},
    {333, 333, &furniture_kind_static, {1, 0, 0, 0, 0, 1}},
    {353, 353, &furniture_kind_static, {1, 0, 0, 0, 0, 1}},
    {355, 355, &furniture_kind_static, {1, 0, 0, 0, 0, 1}},
    {980, 980, &furniture_kind_static, {2, 0, 0, 0, 0, 1}},
    {1028, 1028, &furniture_kind_static, {3}},
    {1045, 1045, &furniture_kind_static, {1}},
    {1184, 1184, &furniture_kind_static, {3, 0, 0, 0, 0, 0, 2}},
    {1245, 1245, &furniture_kind_static, {2, 0, 0, 0, 0, 0, 1}},
    {1246, 1254, &furniture_kind_static, {2, 0, 0, 0, 0, 0, 1}},
    {57, 57, &furniture_kind_static, {1, 0, 0, 0, 0, 1}},
    {123, 123, &furniture_kind_static, {1, 0, 0, 0, 0, 1}},
    {225, 225, &furniture_kind_static, {1, 0, 0, 0, 0, 1}},
    {322, 322, &furniture_kind_static, {1, 0, 0, 0, 0, 1}},
    {343, 343, &furniture_kind_static, {1, 0, 0, 0, 0, 1}},
    {272, 272, &furniture_kind_static, {4}},
    {927, 927, &furniture_kind_static, {5}},
    {1156, 1156, &furniture_kind_static, {2, 0, 0, 0, 0, 0, 1}},
    {113, 113, &furniture_set_empty, {}},
    {834, 865, &furniture_kind_umbrella, {}},
    // Sets of one member each.
    {1127, 1127, &furniture_kind_toggle_pot, {}},
    {1181, 1181, &furniture_kind_wheel_cage, {}},
    {1242, 1242, &furniture_kind_sprinkler, {}},
    {1264, 1264, &furniture_kind_stew_pot, {}},
    {196, 196, &furniture_kind_tumbler, {}},
    // Families: the 8-bit consoles, the mannequins, the sound figures.
    {874, 892, &furniture_kind_console, {}},
    {491, 745, &furniture_kind_mannequin, {}},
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
    {1030, 1030, &furniture_set_roller, {}},
    {34, 34, &furniture_set_eased_switch, {}},
    {194, 194, &furniture_set_eased_switch, {}},
    {1052, 1052, &furniture_set_eased_switch, {}},
    {1063, 1063, &furniture_set_eased_switch, {}},
    {1020, 1027, &furniture_set_pinwheel, {}},
    {287, 287, &furniture_set_note_toy, {}},
    {248, 248, &furniture_set_pendulum_sound, {}},
    {260, 260, &furniture_set_frame_sound, {}},
    {787, 787, &furniture_set_chirp_sound, {}},
    {793, 793, &furniture_set_chirp_sound, {}},
    {827, 827, &furniture_set_chirp_sound, {}},
    {781, 781, &furniture_set_beacon, {}},
    {1011, 1011, &furniture_set_music_maker, {}},
    {1223, 1223, &furniture_set_exclusive_lamp, {}},
    {1225, 1225, &furniture_set_use_effect, {}},
    {1169, 1169, &furniture_set_effect_emitter, {}},
    {190, 190, &furniture_set_screen, {}},
    {987, 987, &furniture_set_screen, {}},
    {1209, 1209, &furniture_set_screen, {}},
    {1221, 1222, &furniture_set_timed_texture, {}},
    {1227, 1227, &furniture_set_timed_texture, {}},
    {1190, 1190, &furniture_set_timed_texture, {}},
    {1214, 1214, &furniture_set_sound_on_use, {}},
    {1217, 1217, &furniture_set_sound_on_use, {}},
    {1219, 1219, &furniture_set_sound_on_use, {}},
    {1224, 1224, &furniture_set_sound_on_use, {}},
    {746, 753, &furniture_set_design, {}},
    {866, 873, &furniture_set_design, {}},
    {1103, 1126, &furniture_set_variant, {}},
    {1134, 1134, &furniture_set_age_scroll, {}},
    {1174, 1174, &furniture_set_water_colours, {}},
    {1177, 1177, &furniture_set_billboard, {}},
    {112, 112, &furniture_set_lit_model, {}},
    {305, 305, &furniture_set_use_triggered, {}},
    {893, 893, &furniture_set_console_event, {}},
    {1007, 1007, &furniture_set_link_console, {}},
};
// clang-format on

const SetRow* row_of(uint16_t number) {
    // A linear search that stops at the first match. The ranges do not overlap, so the order of
    // the rows does not affect the result; a new range that overlapped an older one would depend
    // on its place in the table.
    for (const SetRow& r : kSets)
        if (number >= r.first && number <= r.last) return &r;
    // Numbers in the gaps between the ranges are normal input, so both callers have to handle
    // null.
    return nullptr;
}

// Indexed by number less 874. The entries count up from 1 to 19, and the last one, for 893,
// repeats the 14 of 887.
constexpr uint8_t kConsoleKinds[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 14};
// Same index as the table above. An entry equals the console's kind except at 881, 883, 888, 892
// and 893, which hold 255, so code using this value has to expect 255 as well.
constexpr uint8_t kConsoleValues[20] = {1, 2, 3, 4, 5, 6, 7, 255, 9, 255, 11, 12, 13, 14, 255, 16, 17, 18, 255, 255};
// Turns a 24-hour value into the strokes of a 12-hour clock: hours 0 and 12 give 12, hour 13 gives
// 1 and hour 23 gives 11.
constexpr uint8_t kStrikeCounts[24] = {12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Numbers outside 874 to 893 fall back to index 0 and so get the values of 874. That keeps the
// table access in range but does not report a wrong number. 893 is included although its procedure
// set is not the shared console kind.
int32_t console_index(uint16_t number) { return number >= 874 && number <= 893 ? number - 874 : 0; }

} // namespace

// Returns null for a number without a row, so the result must be tested before one of its entries
// is used. A set that is found may itself contain null entries.
const FurnitureProcs* furniture_procs_of(uint16_t number) {
    const SetRow* r = row_of(number);
    return r != nullptr ? r->procs : nullptr;
}

// Returns a copy. A number without a row gives all zeros, the same as a row written with {}, so
// this cannot tell whether a number has a set; furniture_procs_of can.
FurnitureSetValues furniture_set_values(uint16_t number) {
    const SetRow* r = row_of(number);
    return r != nullptr ? r->values : FurnitureSetValues{};
}

// Both console lookups go through console_index, so kind and value belong to the same console: for
// 881 they are 8 and 255.
uint8_t furniture_console_kind(uint16_t number) { return kConsoleKinds[console_index(number)]; }
uint8_t furniture_console_value(uint16_t number) { return kConsoleValues[console_index(number)]; }
// An hour outside 0 to 23 is treated as hour 0 and gives 12 strokes.
int32_t furniture_strike_count(int32_t hour) { return kStrikeCounts[hour >= 0 && hour < 24 ? hour : 0]; }

// Fills the profile again on every call and returns a pointer into a static array. The pointer
// stays valid for the rest of the program, but a later call for the same number rewrites what it
// points to. The signature is the one the catalogue's lookup callback needs.
const catalogue_furniture_profile* furniture_catalogue_profile(int32_t number) {
    static catalogue_furniture_profile profiles[kFurnitureNumbers];
    // The number arrives signed, so both ends are checked before it is narrowed to 16 bits; -1
    // would otherwise become 65535 and index far past the array.
    if (number < 0 || number >= kFurnitureNumbers) return nullptr;
    const auto n = static_cast<uint16_t>(number);
    // The record is dereferenced right here and the model below, so a number that passes the range
    // check needs both. The texture animation is optional and is tested before use.
    const FurnitureTextureAnim* anim = furniture_record(n)->anim;
    const FurnitureProcModel* model = furniture_proc_model(n);
    // Filled by position, so the order has to match the fields of the profile type. The facing
    // keeps its low two bits, so 5 becomes 1, and the frame count is 0 when there is no texture
    // animation or its count is not positive. Lists, skeleton and animation are taken over from
    // the model as they are.
    profiles[n] = {nullptr,
                   model->facing & 3,
                   anim != nullptr && anim->frame_count > 0 ? anim->frame_count : 0,
                   model->lists,
                   5,
                   model->skeleton,
                   model->animation};
    return &profiles[n];
}

// Hands the catalogue a function pointer and builds no profiles yet; they are filled one at a time
// as they are asked for.
void furniture_procs_install(void) { catalogue_set_profile_lookup(&furniture_catalogue_profile); }
