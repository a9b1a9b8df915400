/*
 * Keeps the host of the rope contest in one of two table rows, each giving a think step, a start
 * action and a talk offer. Thinking begins in row 1, which retries until the rope is spawned and
 * then switches to row 0, where the host stands and can be spoken to. The contest's state lies in
 * an event slot shared with the participants: laying out the rope starts the contest there, and
 * removing the host ends it. A finished talk enters the row again through next_row.
 */
#include "actor/special/ac_rope_host.h"

#include <algorithm>
#include <cstring>

#include "actor/npc/npc_event_file.h"
#include "actor/special/rope_contest_slot.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr int32_t kRows = 2;
// The first of three consecutive lines for each host kind; kind 0 uses 6532 to 6534.
constexpr int32_t kKindMessages[6] = {6532, 6544, 6520, 6556, 6568, 6580};
constexpr uint32_t kHostFlags = 20;
constexpr int16_t kTalkPose = 112;

npc_service_table* npc_table() { return service_table_pointers().npc; }
Actor* base(rope_host* h) { return npc_base(&h->npc); }

// The slot's state and participant bits in one write; `kept` are the bits that stay.
void set_state(RopeContestSlot* slot, uint16_t state, uint16_t kept = 0) {
    // Both words are copied together, which relies on bits lying directly behind state in the
    // slot. Bits not named in kept are cleared.
    const uint16_t words[2] = {state, static_cast<uint16_t>(slot->bits & kept)};
    std::memcpy(&slot->state, words, sizeof words);
}

// Also runs again after each talk, so the host returns to this pose. Without the service table
// only the animation is left out.
void stand(rope_host* h, PlayState*) {
    if (npc_service_table* t = npc_table()) t->set_animation(base(h), kTalkPose, 0);
    h->npc.action_kind = 0;
    special_write_request(base(h), 4, 0, 0, 0, 0, 0);
}

// Until it succeeds: the rope beside the host, the pulling started, the host aside.
void lay_out_rope(rope_host* h, PlayState* play) {
    RopeContestSlot* slot = rope_contest_slot();
    // Returning here or after a failed spawn leaves row 1 in force, so the next think tries again.
    if (slot == nullptr) return;
    Actor* a = base(h);
    // Placed from the host's position before he steps aside. From x 100, z 100 the rope goes to
    // 120, 145 and the host to 120, 70, in line with it and 75 behind.
    h->rope = m_actor_spawn(&play->actors, play, kRopeProfile, a->world.pos.x + 20.0f, a->world.pos.y,
                            a->world.pos.z + 45.0f, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    if (h->rope == nullptr) return;
    slot->rope_position = 0.0f;
    slot->shared_offset = 0.0f;
    set_state(slot, kRopeStarts);
    // Changes the think step, so this function is not called again and the move below happens
    // once.
    rope_host_set_row(h, play, 0);
    h->npc.collider.cylinder.radius = 60;
    a->world.pos.x += 20.0f;
    a->world.pos.z -= 30.0f;
}

// Fills the empty places in the row table, because rope_host_set_row calls the start function
// without a null check.
void nothing(rope_host*, PlayState*) {}

void talk_offer(Actor* actor, PlayState*) {
    rope_host* h = rope_host_of(actor);
    // Every row change sets skip, so the first offer after it is dropped. This keeps the talk from
    // starting again in the moment it ends.
    if (h->skip) {
        h->skip = 0;
        return;
    }
    demo_queue_request(7, actor, &rope_host_greeting_start);
}

struct Row {
    RopeHostProc step;
    RopeHostProc start;
    NpcActorProc offer;
    uint8_t talk;
    uint8_t next;
};
// Row 0 leads back to itself after a talk. Row 1 offers no talk and is left only through
// lay_out_rope.
constexpr Row kRowTable[kRows] = {
    {&nothing, &stand, &talk_offer, 0, 0},
    {&lay_out_rope, &nothing, &special_no_talk, 0, 1},
};

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    rope_host* h = rope_host_of(actor);
    if (phase == 0) {
        actor->collision.weight = 255;
        h->npc.requested_hidden = 0;
        // Starts with the rope still to be laid out. The rope itself is spawned by a later phase,
        // when rope_host_think runs the step.
        rope_host_set_row(h, play, 1);
        h->npc.flags = kHostFlags;
        return;
    }
    rope_host_think(actor, play);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_think_mode(actor, play, phase, reinterpret_cast<void*>(&own_think), 9);
}

// The standard step, then the held tool.
void host_step(Actor* actor, PlayState* play) {
    special_main_move(actor, play);
    rope_host* h = rope_host_of(actor);
    // Tried on each step until the tool exists, so a failed or unavailable tool service only
    // delays it.
    if (h->npc.held_tool_actor == nullptr)
        if (tool_service_table* tools = service_table_pointers().tool)
            if (Actor* tool = tools->make_tool(kRopeHostTool, 4, actor, play, -1, nullptr))
                h->npc.held_tool_actor = tool;
}

const npc_ct_record kRecord = {&host_step,       &special_main_draw,        5,
                               &special_no_talk, &special_talk_ready_quiet, &rope_host_talk_end};

void host_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    rope_host* h = rope_host_of(actor);
    h->npc.chat_cooldown = -1.0f;
    h->skip = 0;
    h->npc.look_fixed = 1;
    h->npc.talk_pose_mode = 2;
    h->npc.override_21 = kTalkPose;
    actor->talk_range = 85.0f;
    // A kind outside 0 to 5 takes the nearest end of the table.
    h->base_message = kKindMessages[std::clamp(npc_actor_kind(&h->npc), 0, 5)];
    h->npc.ground_check_mode = 0;
    // The height is set once here, with the ground check mode at 0 and no speed or fall left over.
    actor->world.pos.y = m_collision_bg_ground_height_flat(&actor->world.pos, 0.0f);
    actor->speed = 0.0f;
    actor->velocity.y = 0.0f;
}

// The host's removal ends the contest for the participants still there, and takes the rope
// away. The marks of the participants already gone stay: at a scene's end they may go before
// the host, and the participants made again for the next scene wait for its host's new start.
void host_dt(Actor* actor, PlayState* play) {
    rope_host* h = rope_host_of(actor);
    if (RopeContestSlot* slot = rope_contest_slot()) set_state(slot, kRopeOver, kRopeGone);
    if (h->rope != nullptr) m_actor_delete_request(h->rope);
    special_profile_dt(actor, play);
}

} // namespace

// The result can be null, and the callers here test it before use.
RopeContestSlot* rope_contest_slot(void) {
    return reinterpret_cast<RopeContestSlot*>(event_slot_data(kRopeSlotType, kRopeSlotKind));
}

// A row outside the table is ignored. The fields are set before the start function runs, and skip
// comes last so that it holds whatever the start did.
void rope_host_set_row(rope_host* h, PlayState* play, int32_t n) {
    if (n < 0 || n >= kRows) return;
    const Row& row = kRowTable[n];
    h->row = static_cast<uint8_t>(n);
    h->think_step = row.step;
    h->npc.talk_request = row.offer;
    h->talk_index = row.talk;
    h->next_row = row.next;
    row.start(h, play);
    h->skip = 1;
}

void rope_host_think(Actor* actor, PlayState* play) {
    rope_host* h = rope_host_of(actor);
    if (h->npc.action_state == 255) h->npc.flags = kHostFlags;
    if (h->think_step != nullptr) h->think_step(h, play);
}

void rope_host_greeting_start(Actor* actor, PlayState*) {
    rope_host* h = rope_host_of(actor);
    // The random value times three is cut to a whole number: 0.7 gives 2.1 and so the third line
    // of the host's set.
    demo_set_talk_message(h->base_message + static_cast<int32_t>(random_float01() * 3.0f));
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    h->talk_proc = nullptr;
}

int32_t rope_host_talk_end(Actor* actor) {
    rope_host* h = rope_host_of(actor);
    if (h->talk_proc != nullptr) h->talk_proc(h, play_running);
    // Returns 0 while a request of type 7 or 8 still runs for this host. Only then is the row
    // entered again, which restores the pose and sets skip.
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    rope_host_set_row(h, play_running, h->next_row);
    return 1;
}

const ActorProfile rope_host_profile = {kRopeHostProfile,
                                        kPartVillagers,
                                        0,
                                        static_cast<int16_t>(kRopeHostId),
                                        3,
                                        sizeof(rope_host),
                                        &host_ct,
                                        &host_dt,
                                        &special_profile_move,
                                        &special_draw_nothing,
                                        &special_store_position_save};

void install_rope_host(void) { m_actor_register_profile(kRopeHostProfile, &rope_host_profile); }
