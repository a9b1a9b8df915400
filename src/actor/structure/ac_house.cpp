/*
 * Runs a villager's house as a small state machine around its door: idle waits for a request, open
 * waits for the player's door demo, closing waits for the animation, and done holds after the
 * player has gone in. The steps share door_state, which is 0 when free, 1 or 2 for a villager, 3
 * for the player going in and 4 for the player coming out. Villagers set it through
 * house_door_request, and the closing step clears it. The constructor ties the house to a
 * villager's record, from which the lock test, the locked talk and the window light are worked
 * out.
 */
#include "actor/structure/ac_house.h"

#include "actor/structure/door_building.h"
#include "assets/data_tables.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_demo_player.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_npc_event.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/villager_record.h"

namespace {

// These values index kProcs in set_action, so both must keep the same order.
constexpr int32_t kActionIdle = 0, kActionOpen = 1, kActionClosing = 2, kActionDone = 3;
constexpr uint32_t kLockedTalkColour = demo_window_rgba(145, 60, 40, 255);
constexpr SceneExit kVillagerRoom = {6, 4, 0, 0, 160, 0, 300, 0, 1, {}};

// Houses whose villager is not found point their record here, which lets the lock test read the
// record's flag without a null check. It is shared between such houses.
uint8_t g_spare_record[kVillagerRecordBytes];

HouseActor* house(Actor* actor) { return reinterpret_cast<HouseActor*>(actor); }
bool found(const HouseActor* h) { return h->index >= 0; }

void set_action(StructureActor* s, int32_t index);

void door_demo_start(Actor*, PlayState*) {
    demo_set_door_params(40.0f, 4);
    demo_set_talk_camera(7);
}

void locked_talk_start(Actor* actor, PlayState* play) {
    demo_set_talk_message(house_locked_message(house(actor)));
    demo_set_talk_voiced(0);
    demo_set_talk_camera(1);
    player_lib_set_status_byte(play, 1);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kLockedTalkColour);
}

// The item in front of the player must be this very house's marker, the one house_first_move hands
// over. Item 0x5003 goes with marker 0xF008, so a neighbouring house does not answer.
bool player_faces_door(const HouseActor* h, PlayState* play) {
    auto* player = reinterpret_cast<PlayerActor*>(structure_player(play));
    if (player == nullptr) return false;
    return player->front_item == static_cast<uint16_t>(kHouseFirstMarker + (h->s.actor.name_id - kHouseFirstItem));
}

// The door check: 2 the player goes in (or the door demo runs), 1 a villager passes, 3 the
// player comes out, 0 nothing.
int32_t door_check(HouseActor* h, PlayState* play) {
    StructureActor* s = &h->s;
    // A running door demo counts as the player going in whatever door_state holds, so the idle
    // step moves on even if the request was queued earlier.
    if (demo_is_running(3, &s->actor)) return 2;
    switch (s->door_state) {
    case 0:
        if (!player_faces_door(h, play) || !pad_is_pressed(0x8000)) return 0;
        if (house_is_locked(h, play)) {
            // The house stays idle and only a talk is queued. house_is_locked has just stored
            // talk_value, which locked_talk_start reads later to pick the message.
            demo_queue_request(8, &s->actor, &locked_talk_start);
            return 0;
        }
        demo_queue_request(3, &s->actor, &door_demo_start);
        return 2;
    case 1:
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
    }
}

void action_idle(StructureActor* s, PlayState* play) {
    HouseActor* h = reinterpret_cast<HouseActor*>(s);
    // While the locked talk runs the door is not checked, so pressing the button during the talk
    // cannot queue another one.
    if (demo_is_running(8, &s->actor)) return;
    const int32_t check = door_check(h, play);
    if (check == 0) return;
    // For a villager, or the player coming out, the animation starts now and the closing step
    // waits for its end. For the player going in it is held back until action_open, when the demo
    // has reached this door.
    if (s->door_state == 1 || s->door_state == 2 || s->door_state == 4) door_building_animation(s, 0.5f);
    set_action(s, check == 2 ? kActionOpen : kActionClosing);
}

void action_open(StructureActor* s, PlayState* play) {
    // The step waits, frame after frame, until the player's demo names this house as its door.
    if (demo_player_get_door_actor(play) != &s->actor) return;
    bgm_start_kind1(585);
    // State 3 tells action_closing that it is the player who went in, which leads to the scene
    // change there.
    s->door_state = 3;
    door_building_animation(s, 0.5f);
    set_action(s, kActionClosing);
}

void action_closing(StructureActor* s, PlayState* play) {
    // Nothing is done until the animation reports 1, so door_state stays taken and new requests
    // from villagers are refused meanwhile.
    if (s->anime_result != 1) return;
    HouseActor* h = reinterpret_cast<HouseActor*>(s);
    if (s->door_state == 1 || s->door_state == 2) {
        s->actor.flags &= ~kActorMoveAlways;
        set_action(s, kActionIdle);
    } else if (s->door_state == 3) {
        const Vec3f& at = s->actor.world.pos;
        // The way back is stored before the scene change is asked for. It lies 60 in front of the
        // house along z, on the ground, so the player does not return inside the building.
        structure_fill_return_exit(s, play, 0, 2, structure_ground_point(at.x, at.z + 60.0f));
        // The id is recorded in two places for the room to come; 0xFFFF stands for a house whose
        // villager was not found.
        const uint16_t id = found(h) ? house_villager_id(s) : 0xFFFF;
        npc_runtime().visited_house_id = id;
        common_data.rt.house_no = id;
        // The request's first entry is changed to 9 only when the scene change was accepted.
        if (scene_request_change(play, &kVillagerRoom, 1) == 1) play->scene_change_request[0] = 9;
        demo_end_for(&s->actor);
        set_action(s, kActionDone);
    } else {
        set_action(s, kActionIdle);
    }
    // Cleared on each path through this step, after the branches above have read it. Only then
    // does house_door_request accept again.
    s->door_state = 0;
}

void action_done(StructureActor*, PlayState*) {}

// The windows (joints 1 and 3) take the light level; the glow of joint 7 is drawn after the body.
constexpr int32_t kWindowJointA = 1, kWindowJointB = 3, kGlowJoint = 7;

int32_t house_before_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void* arg,
                           RotAngles*, Vec3f*) {
    // The argument is the structure that house_draw passes to the skeleton drawing. The light
    // value goes into the low bits of the colour command as 0 to 255, so 0.5 gives 127. The glow's
    // own list is set to null here because house_after_joint draws the glow instead.
    const auto* s = static_cast<const StructureActor*>(arg);
    if (joint == kWindowJointA || joint == kWindowJointB)
        gfx_list_append(graph_list(play->state.graph, kListOpaque),
                        kGfxPrimColour | static_cast<uint32_t>(255.0f * s->light.value),
                        structure_rgba(255, 255, 150, 0), nullptr);
    else if (joint == kGlowJoint)
        *list = nullptr;
    return 1;
}

int32_t house_after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                          RotAngles*, Vec3f*) {
    auto* s = static_cast<StructureActor*>(arg);
    if (joint == kGlowJoint)
        structure_draw_light(s, play, kListShadow, structure_rgba(255, 255, 150, 0), s->light.value);
    return 1;
}

void set_action(StructureActor* s, int32_t index) {
    static constexpr StructureActionProc kProcs[] = {&action_idle, &action_open, &action_closing, &action_done};
    s->action_proc = kProcs[index];
    s->action = index;
}

// The villager's schedule slot state (1 at home, 2 asleep), -1 without a slot.
int32_t walk_state(const HouseActor* h) {
    // A house without a villager is not looked up, so its result is -1 and matches neither state.
    const NpcScheduleSlot* slot = found(h) ? npc_schedule_slot_of(h->record) : nullptr;
    return slot != nullptr ? slot->state : -1;
}

// Three things must hold: the villager has a home entry, its current position is in the block the
// player is in, and its actor exists among the villagers. Should several entries carry the id, the
// last one counts.
bool villager_here(const HouseActor* h, PlayState* play) {
    const uint16_t id = house_villager_id(&h->s);
    const NpcHomePosition* home = nullptr;
    for (const NpcHomePosition& p : npc_runtime().homes)
        if (p.villager_id == id) home = &p;
    if (home == nullptr) return false;
    const Vec3f at{home->current[0], home->current[1], home->current[2]};
    int32_t column = -1, row = -1;
    if (!field_pos_to_block(&column, &row, &at) || column != play->player_block_x || row != play->player_block_z)
        return false;
    return m_actor_find_name(&play->actors, id, kPartVillagers) != nullptr;
}

} // namespace

const StructureModels* house_models[5];

void villager_house_data_tables(void) { data_table("house_models", "ref:StructureModels", house_models); }

const ActorProfile house_profile = {
    kHouseProfile,
    kPartStructures,
    0,
    static_cast<int16_t>(kHouseFirstItem),
    3,
    kBuildingInstanceBytes,
    &house_ct,
    &house_dt,
    &house_first_move,
    &house_draw,
    nullptr,
};

uint16_t house_villager_id(const StructureActor* s) {
    // The offset within the items is also the offset within the ids, so item 0x5003 gives villager
    // 0xE003.
    return static_cast<uint16_t>(0xE000 + (s->actor.name_id - kHouseFirstItem));
}

// Besides its answer this stores talk_value, so it must run before house_locked_message. The value
// starts at 1 and becomes 2 only when sleep is the reason for the lock.
bool house_is_locked(HouseActor* h, PlayState* play) {
    const uint16_t id = house_villager_id(&h->s);
    h->talk_value = 1.0f;
    if (event_npc_is_participant(id)) return true;
    // With flag 1 the house passes this part whether or not the villager is near. With another
    // flag and the villager away it is locked. With the villager near it opens only for flag 0
    // together with slot state 1 and table state 3.
    const uint8_t flag = h->record[kVrActorFlag];
    if (!villager_here(h, play)) {
        if (flag != 1) return true;
    } else if (flag != 1) {
        const NpcScheduleSlot* slot = found(h) ? npc_schedule_slot_of(h->record) : nullptr;
        const bool entry = slot != nullptr && slot->state == 1 && slot->table_state == 3;
        if (!entry || flag != 0) return true;
    }
    // Sleep is tested last, so a house locked for an earlier reason keeps the general message.
    // Either of the two event conditions lets the player in although the villager sleeps.
    if (!event_player_flag_a() && !event_is_flagged(49, 1) && walk_state(h) == 2) {
        h->talk_value = 2.0f;
        return true;
    }
    return false;
}

// The exact comparison of floats holds because house_is_locked stores nothing but the constants
// 1.0 and 2.0. A sleeping villager of kind 2 gives message 4965.
int32_t house_locked_message(const HouseActor* h) { return h->talk_value == 2.0f ? 4963 + h->kind : 11006; }

bool house_lights_on(const HouseActor* h) {
    const int32_t seconds = game_clock().day_seconds;
    // The seconds are 5:00 and 18:00. Both ends count as night, so the lights may be on at exactly
    // 18:00 and go off one second after 5:00.
    if (seconds > 18000 && seconds < 64800) return false;
    // Without a schedule slot walk_state gives -1 and the test ends before the record is read.
    // State 2, a villager coming out, puts the light out while the door is still moving.
    if (walk_state(h) != 1 || h->record[kVrActorFlag] != 1 || h->s.door_state == 2) return false;
    return !(event_npc_is_participant(house_villager_id(&h->s)) && !event_cur_player_flag_a_c_d());
}

int32_t house_door_request(Actor* structure, int32_t request) {
    // The profile is checked before the cast, since the caller may pass another kind of structure
    // or none.
    if (structure == nullptr || structure->profile_id != kHouseProfile) return 0;
    StructureActor* s = reinterpret_cast<StructureActor*>(structure);
    // A busy door refuses the request with 0, and the caller has to ask again. An accepted one is
    // picked up by the idle step through door_check.
    if (s->door_state != 0 || (request != 1 && request != 2)) return 0;
    s->door_state = request;
    return 1;
}

void house_ct(Actor* actor, PlayState*) {
    HouseActor* h = house(actor);
    StructureActor* s = &h->s;
    const uint16_t id = house_villager_id(s);
    uint8_t* records = common_data.save.villagers[0];
    // The lookup comes first because the kind, the look and the first light level depend on it. A
    // negative index means not found.
    h->index = npc_find_id(records, id, kTownVillagers);
    h->record = found(h) ? common_data.save.villagers[h->index] : g_spare_record;
    h->model = h->palette = h->kind = 0;
    const int32_t n = id - 0xE000;
    if (found(h)) {
        h->kind = npc_kind_of_id(id);
        if (npc_house_rows != nullptr && n < kVillagerNumbers) {
            // Rows past the five models or colours keep house 0 instead of reading past the tables.
            const NpcHouseRowData& row = npc_house_rows[n];
            // The remainders keep both values within five, and each model owns five palettes in a
            // row. A row with a 7 and b 8 gives model 2 and palette 5 * 2 + 3 = 13.
            h->model = row.a % 5;
            h->palette = 5 * h->model + row.b % 5;
        }
    }
    s->season = game_clock().season;
    structure_ct_skeleton(s);
    structure_set_unit_heights(s, structure_footprint_3x3, 1, "ac_house_move", __LINE__);
    structure_take_front_unit(s);
    s->door_state = 0;
    set_action(s, kActionIdle);
    door_building_animation(s, 0.0f);
    // The light starts at its final level, so a house that comes into being at night does not fade
    // in. Later changes go step by step in house_move.
    s->light.value = house_lights_on(h) ? 1.0f : 0.0f;
    structure_ct_finish(s);
}

void house_dt(Actor* actor, PlayState*) {
    StructureActor* s = &house(actor)->s;
    keyframe_skeleton_dt(&s->anime);
    // Gives back the unit in front of the door that house_ct took.
    structure_release_front_unit(s);
}

void house_first_move(Actor* actor, PlayState* play) {
    StructureActor* s = &house(actor)->s;
    structure_first_move(s, play, static_cast<uint16_t>(kHouseFirstMarker + (actor->name_id - kHouseFirstItem)),
                         &house_move);
}

void house_move(Actor* actor, PlayState* play) {
    HouseActor* h = house(actor);
    structure_animate(&h->s, play);
    door_building_sounds(&h->s);
    // The wanted state is worked out anew on each move, so the light follows the clock, the
    // schedule and the door without being told.
    structure_light_step_f32(&h->s, house_lights_on(h));
}

void house_draw(Actor* actor, PlayState* play) {
    HouseActor* h = house(actor);
    StructureActor* s = &h->s;
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    if (matrices == nullptr) return;
    TwoEndArena* opaque = graph_list(play->state.graph, kListOpaque);
    gfx_list_append(opaque, 0xCE000000u, 32, nullptr);
    gfx_setup_opaque(play->state.graph);
    structure_set_palette(play, static_cast<int16_t>(h->palette));
    // The structure is passed as the argument that both joint callbacks cast back, so its type
    // must match theirs.
    keyframe_draw_skeleton(play, &s->anime, matrices, &house_before_joint, &house_after_joint, s);
    structure_draw_shadow(s, play, 1);
    gfx_list_append(opaque, 0xCE000000u, 144, nullptr);
}
