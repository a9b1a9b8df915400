/*
 * Holds the per-kind data of the museum's insect exhibits in parallel arrays, so one kind number
 * picks the frame count, scale, shadow size, active hours and the three procedures of that insect.
 * Two further tables are indexed by display case and lead from a case back to the kinds shown in
 * it. The last function describes the model record to the data-table layer, attaches a check to it
 * and binds it to the global insect_exhibit_models. A kind's number is its position, so moving a
 * kind means moving its entry in all these arrays and changing its number in the groups.
 */
#include "actor/museum/museum_insect.h"
#include "actor/museum/museum_insect_kinds.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/keyframe.h"
#include "game/texanim.h"
#include <string>
#include <vector>

// Starts with all its pointers null. insect_exhibit_data_tables hands this same object to
// data_table under the same name.
InsectExhibitModels insect_exhibit_models = {};

// Frames of each kind's model list.
const uint8_t insect_exhibit_frame_counts[kExhibitKinds] = {
    2, 2, 2, 2, 2, 2, 2, 2, // 0-7
    3, 3, 3, 3, 3,          // 8-12
    2, 2, 2, 2, 2, 2,       // 13-18
    1, 1, 1, 1, 1,          // 19-23
    2, 2, 2,                // 24-26
    4, 2,                   // 27, 28
    1, 1, 1, 1, 1,          // 29-33
    2, 3, 2, 3, 1, 3,       // 34-39
};

// The rows hold 14, 14 and 12 values, unlike the rows of ten in the tables below, so count with
// care: the third row starts at kind 28, which puts its 0.007 at kind 34.
const float insect_exhibit_scales[kExhibitKinds] = {
    0.01f, 0.01f, 0.01f, 0.01f, 0.008f, 0.008f, 0.008f, 0.008f, 0.01f,  0.01f,  0.01f,  0.01f,  0.01f, 0.01f,
    0.01f, 0.01f, 0.01f, 0.01f, 0.01f,  0.01f,  0.01f,  0.01f,  0.009f, 0.009f, 0.009f, 0.009f, 0.01f, 0.01f,
    0.01f, 0.01f, 0.01f, 0.01f, 0.01f,  0.01f,  0.007f, 0.01f,  0.01f,  0.01f,  0.01f,  0.01f,
};

// Same kind order as the scales. The largest size, 1.8, belongs to kind 14; kinds 4 to 8 are among
// those with a size of 0.
const float insect_exhibit_shadow_sizes[kExhibitKinds] = {
    1.0f, 1.0f, 1.5f, 1.5f, 0,    0,    0,    0,    0,    1.0f, // 0-9
    1.0f, 1.0f, 1.5f, 1.5f, 1.8f, 1.0f, 1.5f, 1.0f, 1.0f, 0,    // 10-19
    0,    0,    0,    0,    0,    0,    0,    0,    1.0f, 0,    // 20-29
    0,    0,    0,    1.0f, 0,    1.0f, 0.6f, 0.7f, 0,    0,    // 30-39
};

namespace {
// Times of day in seconds: the number in the name is the hour, times 3600. For example 17 * 3600 =
// 61200.
constexpr int32_t k4 = 14400, k8 = 28800, k16 = 57600, k17 = 61200, k19 = 68400;
} // namespace

// Start of the active span, paired with insect_exhibit_active_until at the same index. A start
// later than its end means the span runs past midnight: kind 15 has 57600 here and 28800 there, so
// 16:00 to 8:00. A kind without hours, such as 8, has 0 in both tables.
const int32_t insect_exhibit_active_from[kExhibitKinds] = {
    k8,  k8,  k8, k8, k8, k4,  k4, k4,  0,   k8,  // 0-9
    k8,  k8,  k8, k8, k8, k16, k8, k16, k16, 0,   // 10-19
    k19, k19, k8, k8, k8, k8,  k8, k19, 0,   k19, // 20-29
    k19, k19, 0,  0,  k8, 0,   0,  0,   0,   0,   // 30-39
};
// Has to be edited together with the starts, since only the pair gives a span: kind 16 runs from
// 8:00 to 16:00, while its neighbour 17 runs from 16:00 to 8:00.
const int32_t insect_exhibit_active_until[kExhibitKinds] = {
    k17, k17, k17, k17, k17, k17, k8,  k17, 0,  k17, // 0-9
    k17, k17, k17, k17, k17, k8,  k16, k8,  k8, 0,   // 10-19
    k8,  k8,  k16, k17, k17, k17, k17, k4,  0,  k8,  // 20-29
    k8,  k8,  0,   0,   k19, 0,   0,   0,   0,  0,   // 30-39
};

// One point per case, in the same case order as insect_exhibit_groups, so case 0 at {140, 40, 60}
// shows the kinds of the first group.
const Vec3f insect_exhibit_spots[kInsectCases] = {{140, 40, 60},  {420, 40, 60},  {220, 40, 300},
                                                  {380, 40, 300}, {180, 40, 540}, {340, 40, 540}};

// Kind numbers by case. The entries are signed so that -1 can fill the unused last place of the
// cases with six kinds (1, 2 and 3). Across the table each kind from 0 to 39 appears once, except
// 28, which is in no case.
const int8_t insect_exhibit_groups[kInsectCases][kInsectPlaqueEntries] = {
    {22, 4, 21, 29, 38, 20, 7},  {31, 30, 19, 5, 23, 6, -1}, {0, 25, 26, 1, 27, 2, -1},
    {32, 34, 37, 3, 24, 39, -1}, {35, 8, 33, 9, 10, 11, 12}, {15, 16, 18, 17, 13, 14, 36},
};

namespace {
constexpr InsectKindProcs kNone = {nullptr, nullptr, nullptr};
// Each of these constants bundles one behaviour for use by several kinds. The initialisers go by
// position, so the order init, move, draw has to stay that of the fields of InsectKindProcs.
constexpr InsectKindProcs kButterfly = {&butterfly_init, &butterfly_move, &butterfly_draw};
constexpr InsectKindProcs kCicada = {&cicada_init, &cicada_move, &cicada_draw};
constexpr InsectKindProcs kHopper = {&hopper_init, &hopper_move, &hopper_draw};
constexpr InsectKindProcs kBee = {&bee_init, &bee_move, &bee_draw};
constexpr InsectKindProcs kHanger = {&hanger_init, &hanger_move, &hanger_draw};
constexpr InsectKindProcs kMosquito = {&mosquito_init, &mosquito_move, &mosquito_draw};
constexpr InsectKindProcs kDragonfly = {&dragonfly_init, &dragonfly_move, &dragonfly_draw};
constexpr InsectKindProcs kBeetle = {&beetle_init, &beetle_move, &beetle_draw};
constexpr InsectKindProcs kStag = {&stag_init, &stag_move, &stag_draw};
constexpr InsectKindProcs kLeaf = {&leaf_init, &leaf_move, &leaf_draw};
constexpr InsectKindProcs kFirefly = {&firefly_init, &firefly_move, &firefly_draw};
constexpr InsectKindProcs kRunner = {&runner_init, &runner_move, &runner_draw};
constexpr InsectKindProcs kBurrower = {&burrower_init, &burrower_move, &burrower_draw};
constexpr InsectKindProcs kSkater = {&skater_init, &skater_move, &skater_draw};
constexpr InsectKindProcs kPillBug = {&pill_bug_init, &pill_bug_move, &pill_bug_draw};
constexpr InsectKindProcs kAnts = {&ant_trail_init, &ant_trail_move, &ant_trail_draw};
} // namespace

// Not const, unlike the other per-kind arrays, so entries can be replaced at run time. kStag
// serves four kinds, 21 as well as 29 to 31, which matches the four skeletons and animations in
// the model record.
InsectKindProcs insect_exhibit_procs[kExhibitKinds] = {
    kButterfly, kButterfly, kButterfly, kButterfly,                   // 0-3
    kCicada,    kCicada,    kCicada,    kCicada,                      // 4-7
    kBee,                                                             // 8 bee
    kDragonfly, kDragonfly, kDragonfly, kDragonfly,                   // 9-12 dragonflies
    kHopper,    kHopper,    kHopper,    kHopper,    kHopper, kHopper, // 13-18
    kBeetle,    kBeetle,    kStag,      kBeetle,    kBeetle,          // 19-23 beetles
    kLeaf,      kLeaf,      kLeaf,                                    // 24-26 leaf crawlers
    kFirefly,                                                         // 27 fireflies
    kRunner,                                                          // 28 floor runner
    kStag,      kStag,      kStag,                                    // 29-31 stag beetles
    kLeaf,                                                            // 32 snail
    kBurrower,                                                        // 33
    kSkater,                                                          // 34 pond skater
    kHanger,                                                          // 35 hanger
    kPillBug,                                                         // 36 path walker
    kHanger,                                                          // 37 hanger
    kAnts,                                                            // 38 ants
    kMosquito,                                                        // 39 mosquito
};

void insect_exhibit_data_tables(void) {
    // A kind's frames: a null-ended list of display lists.
    data_type<const GfxCommand*>("InsectExhibitFrame", "ref:GfxCommand");
    // The layout text lists the record's members in order with their array lengths. The compiler
    // does not compare it with the struct, so a member added or a length changed there has to be
    // changed here too.
    data_type<InsectExhibitModels>("InsectExhibitModels",
                                   "ref:InsectExhibitFrame[40] ref:GfxCommand ref:TexAnimEntry ref:GfxCommand "
                                   "ref:GfxCommand ref:GfxCommand ref:Skeleton[4] ref:KeyAnimation[4]");
    // Each place's stag beetle is posed by its animation.
    data_type_check("InsectExhibitModels", [](const void* record, std::string& reason) {
        // The record arrives untyped; the cast holds because the check is registered under the
        // name of this very type.
        const auto& m = *static_cast<const InsectExhibitModels*>(record);
        // The first skeleton and animation that do not pair up end the check, with the reason left
        // by the helper.
        for (int i = 0; i < kInsectStagPlaces; i++)
            if (!keyframe_data_pair(m.stag_skeleton[i], m.stag_animation[i], kInsectStagJoints, reason)) return false;
        // The water's scroll sets its segments for the water and the insects drawn after it.
        std::vector<const GfxCommand*> lists = {m.water, m.shadow, m.firefly_stalk, m.ant};
        // Two limits end the walk over a kind's frames: the null entry, and the number of pointers
        // that fit in the bytes found at the list. With 8-byte pointers, 24 bytes allow at most 3
        // entries, so a list that lacks its null end is not read past its data.
        for (const GfxCommand* const* frames : m.frames) {
            const uint64_t n = data_file_bytes_at(frames) / sizeof(const GfxCommand*);
            for (uint64_t i = 0; i < n && frames[i] != nullptr; i++) lists.push_back(frames[i]);
        }
        // Reached only when the stag pairs have passed, so this result decides the whole check.
        return texanim_lists_call_no_texture(m.water_scroll, lists, reason);
    });
    // Comes last, when the record's type and its check have been registered.
    data_table("insect_exhibit_models", "InsectExhibitModels", insect_exhibit_models);
}
