/*
 * Holds the built-in villager tables and npc_model_data, which starts zeroed and is registered
 * here as a game data table. The built-in part works by index: a status kind picks a row number
 * from the idle, walk or run list, the row gives animation, turning and a speed class, and the
 * class number selects a target with its two rates.
 */
#include "actor/npc/npc_data.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"

#include <string>

NpcModelData npc_model_data{};

namespace {
// Takes mode last so that it can default to 0, although NpcRow stores it second.
constexpr NpcRow row(int16_t animation, int16_t turn, uint8_t speed_class, int8_t rate, uint8_t mode = 0) {
    return NpcRow{animation, mode, turn, speed_class, rate};
}
} // namespace

// Rows are found by position, and the idle, walk and run lists below store those positions, so a
// row inserted early would shift what they select.
const NpcRow npc_rows[kNpcRows] = {
    // Idle, walk and run by status.
    row(5, 256, 0, -2),   row(6, 256, 0, -2),  row(7, 256, 0, -2),     row(8, 256, 0, -2),  row(9, 256, 0, -2),
    row(1, 512, 1, 1),    row(2, 512, 1, 1),   row(3, 512, 1, 1),      row(4, 512, 1, 1),   row(0, 1024, 2, 2),
    row(2, 1024, 2, 2),   row(3, 1024, 2, 2),  row(4, 1024, 2, 2),     row(1, 2048, 0, 0),  row(5, 2048, 0, 0),
    row(5, 512, 0, -2),   row(10, 256, 0, -2), row(11, 256, 0, -2),    row(12, 256, 0, -2), row(13, 256, 0, -2),
    row(14, 1024, 0, -2), row(15, 1024, 0, 0), row(16, 1024, 0, 0),    row(17, 1024, 0, 0), row(18, 1024, 0, 0),
    row(19, 1024, 0, 0),  row(20, 2048, 0, 0), row(21, 1024, 0, 0, 1), row(22, 0, 0, 0),    row(23, 0, 0, 0),
    row(24, 0, 0, 0),     row(25, 0, 0, 0),    row(1, 0, 0, 0),        row(26, 0, 0, 0),    row(27, 0, 0, 0),
    row(35, 0, 0, 0),     row(36, 0, 0, 0),    row(120, 0, 0, 0),      row(1, 0, 0, 0),     row(28, 0, 0, 0),
    row(29, 0, 0, 0),     row(30, 0, 0, 0),    row(31, 0, 0, 0),       row(32, 0, 0, 0),    row(33, 0, 0, 0),
    row(34, 0, 0, 0),     row(37, 0, 0, 0),    row(38, 0, 0, 0),       row(39, 0, 0, 0),    row(40, 0, 0, 0),
    row(41, 0, 0, 0),     row(42, 0, 0, 0),    row(65, 0, 0, 0),       row(64, 0, 0, 0, 1), row(127, 0, 0, 0),
    row(128, 0, 0, 0),    row(67, 2048, 0, 0), row(0, 0, 0, 0),
};

const NpcSpeedClass npc_speed_classes[3] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.1f, 0.2f}, {3.0f, 0.3f, 0.6f}};

// Status 2, for example, idles on row 2 (animation 7), walks on row 7 (animation 3, speed class 1)
// and runs on row 11 (animation 3, speed class 2).
const uint8_t npc_idle_rows[9] = {0, 1, 2, 3, 4, 0, 2, 3, 2};
const uint8_t npc_walk_rows[9] = {5, 6, 7, 8, 5, 5, 7, 8, 7};
const uint8_t npc_run_rows[9] = {9, 10, 11, 12, 9, 9, 11, 12, 11};

// Null means either a number outside 0-245 or an entry that holds no record.
const NpcAnimation* npc_animation_record(int32_t number) {
    if (number < 0 || number >= kNpcAnimations) return nullptr;
    return npc_model_data.animations[number];
}

namespace {

// A frame or sound list ends with -1 inside the record it lies in.
bool ends_in_record(const int16_t* list) { return data_file_list_ends(list, sizeof(int16_t), 0xFFFF); }

} // namespace

// Each description follows the member order of its struct, so the two change together.
void npc_model_data_tables(void) {
    data_type<NpcCharacterData>("NpcCharacterData", "u16 i16 ref:Skeleton ref[18] f32 u8 u8 u8 u8 i16 i16 i16 i16 i16");
    data_type<NpcFaceTrack>("NpcFaceTrack", "ref:u8 i32#0 u8 u8");
    data_type<NpcEffectList>("NpcEffectList", "i16 i16#2 ref:i16 i16");
    data_type<NpcAnimation>("NpcAnimation", "ref:KeyAnimation f32 i32 i32 f32 NpcFaceTrack NpcFaceTrack i16 i16 "
                                            "ref:NpcEffectList ref:i16[2] ref:i16");
    // One list without its -1 refuses the record, since a reader that stops only at -1 would run
    // past it.
    data_type_check("NpcAnimation", [](const void* record, std::string& reason) {
        const auto& a = *static_cast<const NpcAnimation*>(record);
        if (ends_in_record(a.foot_frames[0]) && ends_in_record(a.foot_frames[1]) && ends_in_record(a.sound_events))
            return true;
        reason = "a foot frame or sound list does not end with -1";
        return false;
    });
    // The sizes 246 and 32 are written out here and must match kNpcAnimations and kNpcGroundKinds.
    data_type<NpcModelData>("NpcModelData",
                            "ref:NpcCharacterData i32#0 ref:NpcAnimation[246] u16[2][32] ref:GfxCommand");
    data_table("npc_model_data", "NpcModelData", npc_model_data);
}
