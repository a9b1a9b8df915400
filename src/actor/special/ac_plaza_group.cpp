/*
 * Keeps five villagers standing in place with a tool, playing one animation over and over.
 * Construction enters each actor in a shared table and hands over own_mode, whose setup phase
 * stores own_think; the first phase of that stores own_action and requests it. From then on the
 * action's step counts loops down and marks the end with action_state 255, which the thinking
 * answers by starting the action again. The shared table serves the talk, where the names of the
 * members present go into the message.
 */
#include "actor/special/ac_plaza_group.h"

#include "actor/npc/npc_event_file.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_npc_record.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr uint8_t kOwnAction = 22;
constexpr int32_t kVariants = 7;

plaza_group_members group = {};

// Rows are member numbers and columns are layout variants. Values from 0x8000 up turn negative in
// int16_t, so 0xA000 is handed out as -0x6000.
constexpr uint16_t kFacing[kPlazaMembers][kVariants] = {
    {0xA000, 0x2000, 0x6000, 0xE000, 0xE000, 0x2000, 0xA000}, {0x2000, 0xA000, 0x2000, 0x2000, 0xE000, 0xE000, 0xC000},
    {0x2000, 0xA000, 0x2000, 0x2000, 0xE000, 0xE000, 0xC000}, {0xE000, 0xE000, 0x8000, 0x0000, 0x2000, 0x4000, 0xE000},
    {0x4000, 0x0000, 0x0000, 0xA000, 0xA000, 0x6000, 0x6000},
};
constexpr float kSpeed[6] = {0.5f, 0.525f, 0.5f, 0.55f, 0.6f, 0.45f};
// Indexed by villager kind. Each kind owns 15 consecutive messages, three for each of the five
// members.
constexpr int32_t kMessageBase[6] = {7946, 7961, 7931, 7976, 7991, 8006};

npc_service_table* npc_table() { return service_table_pointers().npc; }
Actor* base(plaza_member* p) { return npc_base(&p->npc); }
int32_t member_of(Actor* actor) { return actor->name_id - kPlazaFirstMemberId; }
bool valid_member(int32_t m) { return m >= 0 && m < kPlazaMembers; }
// Clamps the kind to 0-5 because it indexes kSpeed and kMessageBase, which have six entries each.
int32_t kind_of(Actor* actor) {
    const int32_t kind = npc_actor_kind(npc_of(actor));
    return kind < 0 ? 0 : kind > 5 ? 5 : kind;
}

// Counts only on calls that find play_state at 2. A loop_counter of 2 goes to 1, then 0, and the
// third such call sets action_state to 255, the end mark own_think waits for.
void loop_step(plaza_member* p, PlayState*) {
    if (p->npc.play_state != 2) return;
    if (p->npc.loop_counter > 0)
        p->npc.loop_counter--;
    else
        p->npc.action_state = 255;
}

void request_own_action(Actor* actor) { special_write_request(actor, 4, kOwnAction, 2, 0, 0, 0); }

void own_action(Actor* actor, PlayState* play, int32_t phase) {
    plaza_member* p = plaza_member_of(actor);
    switch (phase) {
    case 0: plaza_member_start_action(p); break;
    case 1: p->npc.target_kind = 1; break;
    // Later phases run whatever step plaza_member_start_action stored.
    default:
        if (p->step != nullptr) p->step(p, play);
        break;
    }
}

void own_think(Actor* actor, PlayState*, int32_t phase) {
    npc_actor* npc = npc_of(actor);
    if (phase == 0) {
        npc->think_timer = 0.0f;
        npc->own_action = reinterpret_cast<void*>(&own_action);
        request_own_action(actor);
        return;
    }
    if (npc->action_state != 255) return;
    // Starting the action here clears the 255 and draws a new loop count. After an action of
    // another kind only the request below is made.
    if (npc->action_kind == kOwnAction) plaza_member_start_action(plaza_member_of(actor));
    npc->flags = 311;
    request_own_action(actor);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    npc_service_table* t = npc_table();
    if (t == nullptr) return;
    npc_actor* npc = npc_of(actor);
    if (phase != 0) {
        if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
        // The tool is made outside the setup phase, and the attempt repeats on later calls for as
        // long as held_tool_actor is null.
        if (npc->held_tool_actor == nullptr)
            if (tool_service_table* tools = service_table_pointers().tool)
                npc->held_tool_actor = tools->make_tool(kPlazaTool, 4, actor, play, -1, nullptr);
        return;
    }
    npc->flags = 311;
    npc->own_think = reinterpret_cast<void*>(&own_think);
    npc->ground_check_mode = 1;
    npc->hidden = npc->requested_hidden = 0;
    npc->chat_cooldown = -1.0f;
    npc->talk_pose_mode = 1;
    npc->override_21 = kPlazaAnimation;
    actor->collision.weight = 254;
    const int32_t m = member_of(actor);
    int16_t facing = actor->shape_angle.y;
    // Without a pool block the spawn facing and place are kept.
    if (plaza_member_facing(m, field_town_layout_block_type_no(), &facing)) {
        // Only member 0 is moved off its spawn place, and only when the table supplied a facing.
        if (m == 0) {
            actor->world.pos.x += 20.0f;
            actor->world.pos.z += 20.0f;
        }
    }
    // Body, movement and target angles get the same value, so they agree from the start.
    actor->shape_angle.y = actor->world.angle.y = npc->target_facing = facing;
    t->think(actor, play, 9, 0);
}

void talk_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &plaza_member_start); }

const npc_ct_record kRecord = {&special_main_move, &special_main_draw,       5,
                               &talk_offer,        &plaza_member_talk_ready, &plaza_member_talk_end};

void plaza_ct(Actor* actor, PlayState* play) {
    // With nobody alive, entries left in the table can't be valid, so they are cleared before the
    // first member registers.
    if (group.live == 0)
        for (Actor*& member : group.member) member = nullptr;
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    group.live++;
    if (valid_member(member_of(actor))) group.member[member_of(actor)] = actor;
}

void plaza_dt(Actor* actor, PlayState* play) {
    if (valid_member(member_of(actor))) group.member[member_of(actor)] = nullptr;
    if (group.live > 0) group.live--;
    special_profile_dt(actor, play);
}

} // namespace

plaza_group_members& plaza_group(void) { return group; }

bool plaza_member_facing(int32_t m, int32_t v, int16_t* facing) {
    if (!valid_member(m) || v < 0 || v >= kVariants) return false;
    *facing = static_cast<int16_t>(kFacing[m][v]);
    return true;
}

void plaza_member_start_action(plaza_member* p) {
    p->npc.action_state = 0;
    p->action = 0;
    p->step = &loop_step;
    // Gives 1 or 2: a draw of 0.3 makes 1 + 0, a draw of 0.7 makes 1 + 1.
    p->npc.loop_counter = static_cast<uint8_t>(1 + static_cast<int32_t>(random_float01() * 2.0f));
    if (npc_service_table* t = npc_table()) t->set_animation(base(p), kPlazaAnimation, 0);
    p->npc.has_fixed_play_speed = 1;
    p->npc.fixed_play_speed = kSpeed[kind_of(base(p))];
}

// Runs as the callback of the talk queued by talk_offer. Member k fills insert word k + 1, so a
// member keeps its word number whoever else is present; an absent member's word is not written.
void plaza_member_start(Actor* actor, PlayState*) {
    for (int32_t k = 0; k < kPlazaMembers; k++) {
        if (group.member[k] == nullptr) continue;
        uint8_t name[8];
        npc_actor_name(name, group.member[k]);
        mMsg_set_insert_word(k + 1, name, 8);
    }
    // For kind 1 and member 2 the line starts at 7961 + 6 = 7967, and the draw picks 7967, 7968 or
    // 7969.
    const int32_t line = kMessageBase[kind_of(actor)] + 3 * member_of(actor);
    demo_set_talk_message(line + static_cast<int32_t>(random_float01() * 3.0f));
}

int32_t plaza_member_talk_ready(Actor*, PlayState*) {
    demo_set_talker_ready();
    return 1;
}

// Type 7 is the one talk_offer queues; the talk counts as over once it no longer runs for this
// actor.
int32_t plaza_member_talk_end(Actor* actor) { return demo_is_running(7, actor) ? 0 : 1; }

// The instance size is that of plaza_member, since plaza_member_of casts the Actor pointer to it.
const ActorProfile plaza_group_profile = {kPlazaGroupProfile,
                                          kPartVillagers,
                                          0,
                                          0,
                                          3,
                                          sizeof(plaza_member),
                                          &plaza_ct,
                                          &plaza_dt,
                                          &special_profile_move,
                                          &special_draw_nothing,
                                          &special_profile_save};

void install_plaza_group(void) { m_actor_register_profile(kPlazaGroupProfile, &plaza_group_profile); }
