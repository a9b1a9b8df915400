// make_npc: a villager or special character of any name id made at a unit of a block once its
// clothing is loaded; and the extra villager's placement on the field.
#include "actor/npc/ac_npc_ctrl.h"

#include "actor/npc/npc_clothing.h"
#include "bg_item/bg_police_item.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/m_npc_spot.h"
#include "game/play.h"

namespace {

// Turns a name id into an actor profile and spawns the villager at a unit of a block, and puts the
// extra villager's record on the field. npc_make_npc maps the id, works out the position and asks
// for the clothing; until that is loaded it returns 0 and keeps nothing of the attempt, so a later
// call has to make the villager. npc_place_extra_villager spawns no actor itself: it adds a field
// record at the last known place or at home.
constexpr int16_t kTownVillagerProfile = 113;
constexpr int16_t kRequestVillagerProfile = 35;

// The special-character profiles of ids 0xD000 + n.
constexpr uint8_t kSpecialProfiles[143] = {
    44,  45,  46,  28,  57,  58,  61,  62,  48,  65,  66,  67,  70,  71,  74,  75,  76,  36,  28,  85,  90,
    90,  90,  90,  101, 103, 103, 103, 103, 8,   116, 102, 21,  21,  21,  21,  21,  22,  24,  25,  26,  26,
    26,  26,  121, 122, 123, 123, 123, 123, 98,  98,  98,  98,  100, 24,  31,  121, 116, 116, 116, 132, 108,
    142, 142, 142, 142, 142, 144, 145, 145, 145, 145, 146, 146, 146, 146, 146, 147, 147, 147, 147, 147, 150,
    151, 151, 151, 151, 152, 152, 152, 152, 152, 153, 35,  161, 162, 162, 162, 162, 168, 112, 174, 29,  30,
    105, 176, 177, 179, 181, 110, 183, 137, 137, 196, 199, 204, 205, 206, 208, 147, 204, 225, 228, 108, 108,
    108, 231, 108, 233, 234, 234, 234, 234, 235, 237, 238, 238, 238, 238, 238, 239, 242,
};

// The post office clerk has its night form (0xD012) while the letter display's night flag is set.
uint16_t map_special_id(uint16_t id) {
    if (id == 0xD003 && police_night_flag == 1) return 0xD012;
    if (id >= 0xD008 && id <= 0xD00B) {
        // The event flag is asked before the runtime mode and wins over it: 0xD008 to 0xD00B
        // become 0xD019 to 0xD01C.
        if (event_player_flag_a()) return static_cast<uint16_t>(id + 17);
        if (common_data.rt.runtime_mode == 3) {
            if (id == 0xD008) return 0xD01E;
            // 0xD009 to 0xD00B become 0xD03A to 0xD03C; 0xD008 lies outside that run and is
            // handled above.
            return static_cast<uint16_t>(0xD03A + (id - 0xD009));
        }
    }
    return id;
}

// The clothing a villager to be made waits for (0: none).
uint16_t awaited_clothing(uint16_t name_id, uint8_t record_index) {
    if ((name_id >> 12) == 0xD) {
        // An event slot is asked before a guest slot; a special id in neither has no clothing to
        // wait for.
        if (const int32_t e = npc_event_slot_by_id(name_id); e >= 0) return npc_runtime().event_slots[e].clothing;
        if (const int32_t g = npc_guest_slot_by_id(name_id); g >= 0) return npc_runtime().guests[g].clothing;
        return 0;
    }
    // The index is a byte: the extra villager's 0xF1 (-15) is told apart before "15 or more".
    if (record_index == kNpcExtraRecord) return u16_at(npc_island_record() + kVrClothing);
    if (record_index >= kTownVillagers) return 0;
    return u16_at(npc_town_record(record_index) + kVrClothing);
}

} // namespace

int16_t npc_profile_of(uint16_t name_id, uint16_t* mapped) {
    // Written before the kind is known, so the caller has a valid id even when the profile comes
    // back 0.
    if (mapped != nullptr) *mapped = name_id;
    switch (name_id >> 12) {
    case 0xE: return kTownVillagerProfile;
    case 0xD: {
        const uint16_t id = map_special_id(name_id);
        if (mapped != nullptr) *mapped = id;
        const int32_t n = id - 0xD000;
        // The lookup uses the mapped id: 0xD003 by night is 0xD012, entry 18, which holds profile
        // 28 just like entry 3.
        if (n < static_cast<int32_t>(sizeof kSpecialProfiles)) return kSpecialProfiles[n];
        // The table ends at 0xD08E; 0xD08F is the second id of the request villager.
        return n == 143 ? kRequestVillagerProfile : 0;
    }
    default: return 0;
    }
}

int32_t npc_make_npc(PlayState* play, uint16_t name_id, int32_t record_index, int32_t argument, int32_t head_value,
                     int32_t block_x, int32_t block_z, int32_t unit_x, int32_t unit_z) {
    uint16_t id = name_id;
    const int16_t profile = npc_profile_of(name_id, &id);
    if (profile == 0 || play == nullptr) return 0;
    Vec3f pos{};
    field_block_origin(&pos.x, &pos.z, block_x, block_z);
    // Units are 40 wide and the extra 20 reaches the centre: unit 3 lies 140 from the block's
    // origin.
    pos.x += 20.0f + 40.0f * static_cast<float>(unit_x);
    pos.z += 20.0f + 40.0f * static_cast<float>(unit_z);
    // The ground height is read at pos, so x and z must be final by now.
    pos.y = m_collision_bg_ground_height_flat(&pos, 0.0f);
    // Cutting to a byte turns -15 into 0xF1, the form awaited_clothing compares with
    // kNpcExtraRecord.
    const auto index = static_cast<uint8_t>(record_index);
    const uint16_t clothing = awaited_clothing(id, index);
    if (clothing != 0 && !npc_clothing_loaded(clothing)) {
        npc_clothing_request(clothing);
        return 0;
    }
    // The actor is made under the mapped id, the same one its profile and clothing were found by.
    Actor* actor = m_actor_spawn(&play->actors, play, profile, pos.x, pos.y, pos.z, 0, 0, 0,
                                 static_cast<uint8_t>(block_x), static_cast<uint8_t>(block_z),
                                 static_cast<int16_t>(head_value), id, static_cast<int16_t>(argument), index, -1);
    return actor != nullptr ? 1 : 0;
}

void npc_place_extra_villager(PlayState*) {
    uint8_t* record = npc_island_record();
    NpcHomePosition& place = npc_runtime().homes[kNpcIslandPosition];
    int32_t bx = record[kVrHomeBlockX], bz = record[kVrHomeBlockZ];
    int32_t ux = record[kVrHomeUnitX], uz = record[kVrHomeUnitZ];
    // With a villager id stored, the last position is tried; otherwise the entry is filled from
    // the record and the home units stand.
    if (place.villager_id != 0) {
        const Vec3f at{place.current[0], place.current[1], place.current[2]};
        int32_t px, pz, pux, puz;
        if (field_pos_to_block_and_unit(&px, &pz, &pux, &puz, &at)) {
            // The random search runs only when the exact unit is refused, and stays in the same
            // block. If both fail, the home block and units are kept.
            if (npc_stand_on_unit(px, pz, pux, puz) || npc_random_standable_unit_1(&pux, &puz, px, pz)) {
                bx = px;
                bz = pz;
                ux = pux;
                uz = puz;
            }
        }
    } else {
        npc_home_position_of(&place, record);
    }
    if (!field_block_add_record(npc_record_id(record), bx, bz, static_cast<uint8_t>(ux), static_cast<uint8_t>(uz),
                                kNpcExtraRecord, 0))
        return;
    // Reached only once the field record was added; a failed add leaves the schedule slot and the
    // talker as they were.
    npc_runtime().schedule[kNpcExtraScheduleSlot].record = nullptr;
    npc_set_kind_talker(record);
}
