/*
 * Runs the contest starter as a table of eight rows, where a row pairs a start procedure, run on
 * entry, with a step that waits for the condition to leave it. The framework calls own_think,
 * which enters row 0 and afterwards hands over to contest_starter_think. Rows 2 to 7 form the loop
 * of a heat, driven by the flag bits of the shared contest slot; row 1 is a detour taken after a
 * talk. The constructor and destructor write the same slot, so a starter's removal is visible to
 * the next one made.
 */
#include "actor/special/ac_contest_starter.h"

#include <algorithm>

#include "actor/control/ac_contest_control.h"
#include "actor/npc/npc_event_file.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "effect/ef_service.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr int32_t kRows = 8;
constexpr int32_t kKindMessages[6] = {6621, 6637, 6605, 6653, 6669, 6685};
constexpr uint16_t kWatchEnds = 0x6200;
constexpr uint32_t kWatchFlag = 0x800;
constexpr uint32_t kStarterFlags = 20;

npc_service_table* npc_table() { return service_table_pointers().npc; }
Actor* base(contest_starter* s) { return npc_base(&s->npc); }

void request(contest_starter* s, uint8_t kind, uint8_t value, int16_t x, int16_t z) {
    special_write_request(base(s), 4, kind, value, 0, x, z);
}

void animate(contest_starter* s, int32_t animation) {
    if (npc_service_table* t = npc_table()) t->set_animation(base(s), animation, 0);
    s->npc.anime[0].frame.mode = 0;
}

void next_row(contest_starter* s, PlayState* play) { contest_starter_set_row(s, play, s->think_state + 1); }

// ---- Row steps ---------------------------------------------------------------------------------

void contest_begun(contest_starter* s, PlayState* play) {
    // Moves the contest on to phase 2 itself, so one start is answered once. Row 1 is skipped, as
    // its turn to the front serves the return from a talk.
    ContestSlot* slot = contest_slot();
    if (slot == nullptr || slot->phase != 1) return;
    slot->phase = 2;
    contest_starter_set_row(s, play, 2);
}

void turned(contest_starter* s, PlayState* play) {
    // The end of the turn is not tested here: contest_starter_think lets a step run during a
    // non-zero action kind just when the action state is 255, so kind 3 means a completed turn.
    if (s->npc.action_kind == 3) next_row(s, play);
}

void gate_open(contest_starter* s, PlayState* play) {
    const ContestSlot* slot = contest_slot();
    // The bit stays set. Row 3 clears it on entry, so going from row 2 to row 4 takes two
    // openings; without that clear, the first would carry him through both rows.
    if (slot != nullptr && (slot->flags & kContestStarterGate) != 0) next_row(s, play);
}

void animation_ended(contest_starter* s, PlayState* play) {
    if (s->npc.play_state == 1) next_row(s, play);
}

void wait(contest_starter* s, PlayState* play) {
    // Tests before it counts: from 115 the step counts down 115 times to 0, and the 116th call
    // moves on.
    if (s->countdown <= 0)
        next_row(s, play);
    else
        s->countdown--;
}

void watch(contest_starter* s, PlayState* play) {
    const ContestSlot* slot = contest_slot();
    if (slot == nullptr) return;
    // Set again on each step, because contest_starter_think resets the flags to kStarterFlags
    // whenever the action state is 255.
    s->npc.flags |= kWatchFlag;
    if ((slot->flags & kWatchEnds) == 0) {
        request(s, 4, 3, slot->pos[0][0], slot->pos[0][1]);
        return;
    }
    contest_starter_set_row(s, play, 2);
    // Row 2's start leaves the flags alone, so without this the watch bit would last until the
    // next reset in contest_starter_think.
    s->npc.flags &= ~kWatchFlag;
}

// ---- Row starts --------------------------------------------------------------------------------

void stand(contest_starter* s, PlayState*) { request(s, 0, 0, 0, 0); }

void turn_to_front(contest_starter* s, PlayState*) {
    const Actor* a = base(s);
    request(s, 3, 3, static_cast<int16_t>(a->world.pos.x), static_cast<int16_t>(a->world.pos.z + 10.0f));
}

void clear_gate(contest_starter*, PlayState*) {
    if (ContestSlot* slot = contest_slot()) slot->flags &= static_cast<uint16_t>(~kContestStarterGate);
}

void ready_pose(contest_starter* s, PlayState*) { animate(s, 106); }

void ready_call(contest_starter* s, PlayState*) {
    const int32_t kind = npc_actor_sound_kind(&s->npc);
    sound_source_se_start(kind == 3 ? 349 : kind == 4 ? 350 : 278, &base(s)->world.pos);
    s->countdown = kContestSignalWait;
    if (npc_service_table* t = npc_table()) t->set_animation(base(s), 107, 0);
}

void signal(contest_starter* s, PlayState* play) {
    // The opening that ended row 3 is still set. Cleared here, it cannot be taken by row 2 for the
    // gate of the next heat.
    clear_gate(s, play);
    animate(s, 108);
    Actor* a = base(s);
    if (effect_service_table* e = service_table_pointers().effect_service) {
        Vec3f at = s->npc.umbrella_position;
        at.y += 10.0f;
        e->make(1, &at, 1, a->shape_angle.y, play, a->name_id, 0, 3);
    }
    sound_source_se_start(4179, &a->world.pos);
}

void stop(contest_starter* s, PlayState* play) {
    s->npc.action_kind = 2;
    stand(s, play);
}

// Swallows the first offer after a row change, for which contest_starter_set_row has set skip; the
// talk can be queued from the second on.
void talk_offer(Actor* actor, PlayState*) {
    contest_starter* s = contest_starter_of(actor);
    if (s->skip) {
        s->skip = 0;
        return;
    }
    demo_queue_request(7, actor, &contest_starter_greeting_start);
}

struct Row {
    ContestStarterProc step;
    ContestStarterProc start;
    NpcActorProc offer;
    uint8_t talk;
    uint8_t next;
};
// The last column is the row entered after a talk. Row 2 goes through row 1, which turns him to
// the front and steps on to row 2 again; row 7 restarts itself. Rows without a talk offer name
// themselves.
constexpr Row kRowTable[kRows] = {
    {&contest_begun, &stand, &special_no_talk, 0, 0},
    {&turned, &turn_to_front, &special_no_talk, 0, 1},
    {&gate_open, &stand, &talk_offer, 0, 1},
    {&gate_open, &clear_gate, &special_no_talk, 0, 3},
    {&animation_ended, &ready_pose, &special_no_talk, 0, 4},
    {&wait, &ready_call, &special_no_talk, 0, 5},
    {&animation_ended, &signal, &special_no_talk, 0, 6},
    {&watch, &stop, &talk_offer, 1, 7},
};

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    contest_starter* s = contest_starter_of(actor);
    if (phase == 0) {
        actor->collision.weight = 254;
        s->npc.requested_hidden = 0;
        contest_starter_set_row(s, play, 0);
        s->npc.flags = kStarterFlags;
        return;
    }
    contest_starter_think(actor, play);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_think_mode(actor, play, phase, reinterpret_cast<void*>(&own_think), 9);
}

// The held tool first, then the standard step.
void starter_step(Actor* actor, PlayState* play) {
    contest_starter* s = contest_starter_of(actor);
    // A failed make leaves the pointer null, so the tool is tried again on the next step.
    if (s->npc.held_tool_actor == nullptr)
        if (tool_service_table* tools = service_table_pointers().tool)
            if (Actor* tool = tools->make_tool(kContestStarterTool, 4, actor, play, -1, nullptr))
                s->npc.held_tool_actor = tool;
    special_main_move(actor, play);
}

const npc_ct_record kRecord = {&starter_step,    &special_main_draw,        5,
                               &special_no_talk, &special_talk_ready_quiet, &contest_starter_talk_end};

void starter_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    contest_starter* s = contest_starter_of(actor);
    s->npc.chat_cooldown = -1.0f;
    s->skip = 0;
    actor->cull_up = 800.0f;
    // The clamp keeps the index inside the six entries: kind 7 would use entry 5, message 6685.
    s->base_message = kKindMessages[std::clamp(npc_actor_kind(&s->npc), 0, 5)];
    // Phase 3 is what starter_dt leaves behind. With the phase back at 0, row 0 waits until it
    // becomes 1.
    if (ContestSlot* slot = contest_slot(); slot != nullptr && slot->phase == 3) {
        slot->phase = 0;
        slot->flags = 0;
    }
    s->npc.look_fixed = 1;
    s->npc.ground_check_mode = 0;
    actor->world.pos.y = m_collision_bg_ground_height_flat(&actor->world.pos, 0.0f);
    actor->speed = 0.0f;
    actor->velocity.y = 0.0f;
}

// The starter's removal puts the contest into its restart phase.
void starter_dt(Actor* actor, PlayState* play) {
    if (ContestSlot* slot = contest_slot()) {
        slot->flags = 1;
        slot->phase = 3;
    }
    special_profile_dt(actor, play);
}

} // namespace

void contest_starter_set_row(contest_starter* s, PlayState* play, int32_t n) {
    if (n < 0 || n >= kRows) return;
    const Row& row = kRowTable[n];
    s->think_state = static_cast<int16_t>(n);
    s->think_step = row.step;
    s->npc.talk_request = row.offer;
    s->talk_index = row.talk;
    s->next_state = row.next;
    row.start(s, play);
    s->skip = 1;
}

void contest_starter_think(Actor* actor, PlayState* play) {
    contest_starter* s = contest_starter_of(actor);
    // A talk request holds the row still. Past this test a step runs when the action state is 255
    // or the action kind is 0.
    if (demo_is_running(7, actor)) return;
    if (s->npc.action_state == 255)
        s->npc.flags = kStarterFlags;
    else if (s->npc.action_kind != 0)
        return;
    if (s->think_step != nullptr) s->think_step(s, play);
}

void contest_starter_greeting_start(Actor* actor, PlayState*) {
    contest_starter* s = contest_starter_of(actor);
    // Both talk lines: offset 0, turn parameter 1, camera 3 and no talk process.
    demo_set_talk_message(s->base_message + static_cast<int32_t>(random_float01() * 2.0f));
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    s->talk_proc = nullptr;
}

int32_t contest_starter_talk_end(Actor* actor) {
    contest_starter* s = contest_starter_of(actor);
    if (s->talk_proc != nullptr) s->talk_proc(s, play_running);
    // The row changes after both requests have ended. Setting it also sets skip, so the next offer
    // does not reopen the talk at once.
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    contest_starter_set_row(s, play_running, s->next_state);
    return 1;
}

const ActorProfile contest_starter_profile = {kContestStarterProfile,
                                              kPartVillagers,
                                              0,
                                              static_cast<int16_t>(kContestStarterId),
                                              3,
                                              sizeof(contest_starter),
                                              &starter_ct,
                                              &starter_dt,
                                              &special_profile_move,
                                              &special_draw_nothing,
                                              &special_store_position_save};

void install_contest_starter(void) { m_actor_register_profile(kContestStarterProfile, &contest_starter_profile); }
