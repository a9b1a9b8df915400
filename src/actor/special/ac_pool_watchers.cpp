/*
 * Stands a group of figures around a pool, turned to suit the pool's block type, and keeps each in
 * one repeating animation. Two profiles share the code: the edge watcher and the numbered members,
 * told apart by profile id. The framework constructor receives own_mode, whose phase 0 sets up
 * place, facing and own_think; later phases run the thinking and post the look. own_think asks for
 * the own action again whenever an action has ended. In a talk, a greeting adds an offset to a
 * base line chosen by villager kind and by whether the pool event runs.
 */
#include "actor/special/ac_pool_watchers.h"

#include <algorithm>

#include "actor/npc/npc_event_file.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr uint8_t kOwnAction = 22;
constexpr int32_t kPoolTypes = 7;
constexpr int32_t kMembers = 5;
constexpr int32_t kLastMember = kPoolLastMemberId - kPoolFirstMemberId;

// The edge watcher by pool type: facing and the x and z shifts off its spawn point.
constexpr uint16_t kEdgeFacing[kPoolTypes] = {0xA000, 0x2000, 0x6000, 0xE000, 0xE000, 0x2000, 0xA000};
// The shifts move him toward the side he faces: type 2 faces 0x6000 (135 degrees, toward +x and
// -z) and is shifted by 39 and 1. Change them together with kEdgeFacing.
constexpr int8_t kEdgeShiftX[kPoolTypes] = {1, 39, 39, 1, 1, 39, 1};
constexpr int8_t kEdgeShiftZ[kPoolTypes] = {1, 39, 1, 39, 39, 39, 1};

// One row per member, one column per pool type; the last row is 0 throughout, so that member faces
// +z at every pool.
constexpr uint16_t kMemberFacing[kMembers][kPoolTypes] = {
    {0xC000, 0x4000, 0xA000, 0x8000, 0xE000, 0xC000, 0x2000},
    {0x2000, 0xA000, 0xE000, 0x2000, 0xE000, 0xE000, 0xC000},
    {0x2000, 0xA000, 0xE000, 0x2000, 0xE000, 0xE000, 0xC000},
    {0xE000, 0xE000, 0x0000, 0x0000, 0x2000, 0x6000, 0xE000},
    {0, 0, 0, 0, 0, 0, 0},
};

// Each villager kind owns 15 lines in a row, three for each of five members; the event table has
// the same layout.
constexpr int32_t kQuietLines[6] = {7856, 7871, 7841, 7886, 7901, 7916};
constexpr int32_t kEventLines[6] = {16198, 16213, 16183, 16228, 16243, 16258};

npc_service_table* npc_table() { return service_table_pointers().npc; }

bool is_edge(Actor* actor) { return actor->profile_id == kPoolEdgeWatcherProfile; }
// The edge test comes first because an edge actor is made as a pool_edge_watcher and must not be
// read as a pool_watcher.
bool is_last_member(Actor* actor) { return !is_edge(actor) && pool_watcher_of(actor)->member == kLastMember; }

int32_t own_animation(Actor* actor) {
    if (is_edge(actor)) return 77;
    return is_last_member(actor) ? 76 : 5;
}

// Gives 0, 1 or 2 for a random value below 1.
int32_t draw3() { return static_cast<int32_t>(random_float01() * 3.0f); }

int32_t kind_base(Actor* actor) {
    const int32_t kind = std::clamp(npc_actor_kind(npc_of(actor)), 0, 5);
    return pool_watcher_message_base(kind, event_is_flagged(kPoolEvent, 1) == 1);
}

// The names of the members whose event slots exist into insert words 1-5; a member with a slot
// but no actor leaves its word alone.
void insert_member_names(PlayState* play) {
    // The word number follows the member, not the count of names found: if member 1 is absent,
    // member 2 still goes into word 3.
    for (int32_t i = 0; i < kMembers; i++) {
        const auto id = static_cast<uint16_t>(kPoolFirstMemberId + i);
        if (npc_event_slot_by_id(id) < 0) continue;
        Actor* member = play != nullptr ? m_actor_find_name(&play->actors, id, kPartVillagers) : nullptr;
        if (member == nullptr) continue;
        // The name fills 8 bytes with no terminator, so its length is passed along.
        uint8_t name[8];
        npc_actor_name(name, member);
        mMsg_set_insert_word(i + 1, name, 8);
    }
}

void write_own_request(Actor* actor) {
    npc_actor* npc = npc_of(actor);
    npc->request_priority = 4;
    npc->request_kind = kOwnAction;
    npc->request_sub_kind = 2;
    npc->request_argument = {};
}

void start_own_animation(Actor* actor) {
    if (npc_service_table* t = npc_table()) t->set_animation(actor, own_animation(actor), 0);
}

void own_action(Actor* actor, PlayState*, int32_t phase) {
    npc_actor* npc = npc_of(actor);
    if (phase == 0) {
        npc->action_state = 0;
        start_own_animation(actor);
    } else if (phase == 1) {
        npc->target_kind = 1;
    }
}

// Phase 0 installs the own action and asks for it. Later calls wait for action state 255, the end
// of the current action.
void own_think(Actor* actor, PlayState*, int32_t phase) {
    npc_actor* npc = npc_of(actor);
    if (phase == 0) {
        npc->think_timer = 0.0f;
        npc->own_action = reinterpret_cast<void*>(&own_action);
        write_own_request(actor);
        return;
    }
    if (npc->action_state != 255) return;
    // If the own action itself has ended, it is restarted here. After another kind only the
    // request is written, and own_action's phase 0 starts the animation.
    if (npc->action_kind == kOwnAction) {
        npc->action_state = 0;
        start_own_animation(actor);
    }
    // The same flags own_mode gave at the start, put back in case another action has changed them.
    npc->flags = 311;
    write_own_request(actor);
}

// The look at a point 40 ahead of the eye, 30 below (edge watcher) or above (members), posted
// straight into the look request.
void post_look(Actor* actor) {
    npc_actor* npc = npc_of(actor);
    const int16_t facing = actor->shape_angle.y;
    const float dy = is_edge(actor) ? -30.0f : 30.0f;
    npc->look_priority = 3;
    npc->look_mode = 2;
    // With no object set, the look is given by the position alone.
    npc->look_object = nullptr;
    npc->look_position = {actor->eye.pos.x + 40.0f * angle_sin_f32(facing), actor->eye.pos.y + dy,
                          actor->eye.pos.z + 40.0f * angle_cos_f32(facing)};
}

// All three angles get the same value, so no older target is left for him to turn toward.
void set_facing(Actor* actor, int16_t facing) {
    actor->shape_angle.y = actor->world.angle.y = npc_of(actor)->target_facing = facing;
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    npc_service_table* t = npc_table();
    // Without the service table nothing is set up, not even the member number or own_think.
    if (t == nullptr) return;
    npc_actor* npc = npc_of(actor);
    if (phase != 0) {
        // The second think phase runs only when the first returns 0.
        if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
        // The look is posted again on each call while the own action is current, so it stops when
        // another kind takes over. The last member gets none.
        if (npc->action_kind == kOwnAction && !is_last_member(actor)) post_look(actor);
        return;
    }
    const bool edge = is_edge(actor);
    // Must come before the is_last_member calls below, which read this field.
    if (!edge) pool_watcher_of(actor)->member = actor->name_id - kPoolFirstMemberId;
    npc->own_think = reinterpret_cast<void*>(&own_think);
    npc->flags = 311;
    npc->ground_check_mode = edge ? 1 : 0;
    npc->requested_hidden = 0;
    npc->chat_cooldown = -1.0f;
    npc->talk_pose_mode = is_last_member(actor) ? 2 : 1;
    // The ordinary members get 72 here, though own_animation gives them 5; for the edge watcher
    // and the last member the two values agree.
    npc->override_21 = static_cast<int16_t>(edge ? 77 : is_last_member(actor) ? 76 : 72);
    actor->collision.weight = 254;
    const int32_t k = field_town_layout_block_type_no();
    // The spawn facing is the fallback: the lookups leave it untouched when they return false.
    int16_t facing = actor->shape_angle.y;
    const bool known =
        edge ? pool_edge_facing(k, &facing) : pool_member_facing(pool_watcher_of(actor)->member, k, &facing);
    // Without a pool block the spawn facing and place are kept.
    set_facing(actor, facing);
    // The shift is added to the spawn point, so it may run only once, in phase 0. The known test
    // also keeps k inside the shift tables.
    if (edge && known) {
        actor->world.pos.x += kEdgeShiftX[k];
        actor->world.pos.z += kEdgeShiftZ[k];
    }
    // Comes last because own_think and the fields above must be in place when thinking starts.
    t->think(actor, play, 9, 0);
}

void edge_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &pool_edge_greeting); }

void member_offer(Actor* actor, PlayState*) {
    demo_queue_request(7, actor, is_last_member(actor) ? &pool_last_member_greeting : &pool_member_greeting);
}

// The two records differ only in the offer, and so in the greeting that sets the message.
const npc_ct_record kEdgeRecord = {&special_main_move, &special_main_draw,       5,
                                   &edge_offer,        &pool_watcher_talk_ready, &pool_watcher_talk_end};
const npc_ct_record kMemberRecord = {&special_main_move, &special_main_draw,       5,
                                     &member_offer,      &pool_watcher_talk_ready, &pool_watcher_talk_end};

void edge_ct(Actor* actor, PlayState* play) {
    special_framework_ct(actor, play, &kEdgeRecord, reinterpret_cast<void*>(&own_mode));
}
void member_ct(Actor* actor, PlayState* play) {
    special_framework_ct(actor, play, &kMemberRecord, reinterpret_cast<void*>(&own_mode));
}

} // namespace

// Returns false for a block type outside 0-6 and then does not write to facing; own_mode relies on
// that.
bool pool_edge_facing(int32_t k, int16_t* facing) {
    if (k < 0 || k >= kPoolTypes) return false;
    *facing = static_cast<int16_t>(kEdgeFacing[k]);
    return true;
}

bool pool_member_facing(int32_t member, int32_t k, int16_t* facing) {
    if (member < 0 || member >= kMembers || k < 0 || k >= kPoolTypes) return false;
    *facing = static_cast<int16_t>(kMemberFacing[member][k]);
    return true;
}

// Clamps the kind itself, so callers other than kind_base may pass any number.
int32_t pool_watcher_message_base(int32_t kind, bool event_running) {
    const int32_t k = kind < 0 ? 0 : kind > 5 ? 5 : kind;
    return event_running ? kEventLines[k] : kQuietLines[k];
}

// The edge watcher adds no member offset and so draws from the same three lines as member 0.
void pool_edge_greeting(Actor* actor, PlayState* play) {
    insert_member_names(play);
    demo_set_talk_message(kind_base(actor) + draw3());
}

// Kind 2, member 3 and a draw of 1 give 7841 + 9 + 1 = 7851, or 16193 while the event runs.
void pool_member_greeting(Actor* actor, PlayState* play) {
    insert_member_names(play);
    demo_set_talk_message(kind_base(actor) + 3 * pool_watcher_of(actor)->member + draw3());
}

// The offset 12 is 3 x 4, the last three of the kind's 15 lines. No names are inserted, unlike in
// the other two greetings.
void pool_last_member_greeting(Actor* actor, PlayState*) { demo_set_talk_message(kind_base(actor) + 12 + draw3()); }

int32_t pool_watcher_talk_ready(Actor*, PlayState*) {
    demo_set_talker_ready();
    return 1;
}

// Request 7 is the only one these actors queue, so the talk is over once it no longer runs.
int32_t pool_watcher_talk_end(Actor* actor) { return demo_is_running(7, actor) ? 0 : 1; }

const ActorProfile pool_edge_watcher_profile = {kPoolEdgeWatcherProfile,
                                                kPartVillagers,
                                                0,
                                                0,
                                                3,
                                                sizeof(pool_edge_watcher),
                                                &edge_ct,
                                                &special_profile_dt,
                                                &special_profile_move,
                                                &special_draw_nothing,
                                                &special_profile_save};

const ActorProfile pool_watcher_profile = {kPoolWatcherProfile,
                                           kPartVillagers,
                                           0,
                                           0,
                                           3,
                                           sizeof(pool_watcher),
                                           &member_ct,
                                           &special_profile_dt,
                                           &special_profile_move,
                                           &special_draw_nothing,
                                           &special_profile_save};

// Each profile is registered under the id it carries itself, the one is_edge compares.
void install_pool_watchers(void) {
    m_actor_register_profile(kPoolEdgeWatcherProfile, &pool_edge_watcher_profile);
    m_actor_register_profile(kPoolWatcherProfile, &pool_watcher_profile);
}
