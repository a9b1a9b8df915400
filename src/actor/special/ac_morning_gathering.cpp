/*
 * Plays the two characters of the morning gathering from small tables: a stage or mode number
 * picks a row with the step to run and the talk offer, and the think procedures run that step
 * while their own action is current. The leader passes through stages 0, 1 and 2, from an opening
 * animation through one talk to a closing animation and deletion. The partner takes its first mode
 * from the clock, the event slot and the record, and changes it when a talk ends or the control
 * reaches a certain state. Both report to the control through its signal.
 */
#include "actor/special/ac_morning_gathering.h"

#include <cstring>

#include "actor/control/ac_morning_event.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/service_tables.h"

namespace {

constexpr int32_t kEightOClock = 28800;
constexpr int32_t kGatheringType = 7;
constexpr uint8_t kOwnAction = 22;

npc_service_table* npc_table() { return service_table_pointers().npc; }
Actor* base(gathering_character* g) { return npc_base(&g->npc); }

// The control's record while it exists.
MorningEventRecord* gathering_record() { return service_table_pointers().morning_event; }

// The cast cuts off the fraction: with count 3, a random value of 0.5 gives 1 and 0.99 gives 2.
int32_t draw_of(int32_t count) { return static_cast<int32_t>(random_float01() * static_cast<float>(count)); }

// A fixed line for any weather but clear (0) and snow (2), which draw one of `count`.
int32_t weather_line(int32_t clear, int32_t snow, int32_t count) {
    switch (common_data.rt.weather_kind) {
    case 0: return clear + draw_of(count);
    case 2: return snow + draw_of(count);
    default: return clear;
    }
}

void request_own_action(Actor* actor) { special_write_request(actor, 4, kOwnAction, 2, 0, 0, 0); }

// Clearing action_state as the action starts removes a 255 left there, which would make the think
// procedures request the action again.
void own_action(Actor* actor, PlayState*, int32_t phase) {
    if (phase == 0) npc_of(actor)->action_state = 0;
}

void run_step(gathering_character* g, PlayState* play) {
    if (g->step != nullptr) g->step(g, play);
}

// The parent's profile id is checked before the cast, since a parent of another kind would be read
// as a control. Callers have to handle null, which also covers an actor without a parent.
MorningEventControl* control_of(gathering_character* g) {
    Actor* parent = npc_base(&g->npc)->parent;
    if (parent == nullptr || parent->profile_id != kMorningEventProfile) return nullptr;
    return reinterpret_cast<MorningEventControl*>(parent);
}

// ---- The leader ------------------------------------------------------------------------------

void leader_request(Actor* actor, PlayState*) { demo_queue_request(10, actor, &gathering_leader_start); }

void leader_opening(gathering_character* g, PlayState*) {
    if (g->npc.play_state == 1) gathering_leader_set_stage(g, 1);
}

// Waits for play_state 1 of the closing animation before signalling and leaving. Without a control
// as parent, the signal goes through morning_event_signal instead.
void leader_closing(gathering_character* g, PlayState*) {
    if (g->npc.play_state != 1) return;
    if (MorningEventControl* c = control_of(g))
        c->signal = 1;
    else
        morning_event_signal(1);
    m_actor_delete_request(base(g));
}

struct StageRow {
    int32_t animation;
    GatheringProc step;
    NpcActorProc talk_offer;
};
// Row 1 has no step, so only leader_talk_end moves the leader on from it. It is also the only row
// with a real talk offer, so none is made during the opening and closing animations.
constexpr StageRow kStages[3] = {
    {79, &leader_opening, &special_no_talk},
    {78, nullptr, &leader_request},
    {80, &leader_closing, &special_no_talk},
};

void leader_think(Actor* actor, PlayState* play, int32_t mode) {
    gathering_character* g = gathering_of(actor);
    if (mode == 0) {
        g->npc.own_action = reinterpret_cast<void*>(&own_action);
        request_own_action(actor);
        if (effect_service_table* e = service_table_pointers().effect_service)
            e->make(93, &actor->world.pos, 3, actor->shape_angle.y, play, 0xFFFF, 0, 0);
        gathering_leader_set_stage(g, 0);
        return;
    }
    // The stage's step rests while another action is current. Once action_state is 255, action 22
    // is requested again and the stage goes on where it stood.
    if (g->npc.action_kind == kOwnAction)
        run_step(g, play);
    else if (g->npc.action_state == 255)
        request_own_action(actor);
}

void leader_mode(Actor* actor, PlayState* play, int32_t mode) {
    npc_service_table* t = npc_table();
    if (t == nullptr) return;
    if (mode == 0) {
        npc_actor* npc = npc_of(actor);
        npc->own_think = reinterpret_cast<void*>(&leader_think);
        npc->requested_hidden = 0;
        npc->chat_cooldown = -1.0f;
        // The shift comes before think, so that effect 93, made in the setup of leader_think,
        // appears at the final place.
        actor->world.pos.x += 20.0f;
        actor->world.pos.z += 20.0f;
        t->think(actor, play, 9, 0);
        return;
    }
    if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
}

// Stage 2 is entered only after demo 10 has ended, the same number that leader_request queues.
int32_t leader_talk_end(Actor* actor) {
    if (demo_is_running(10, actor)) return 0;
    gathering_leader_set_stage(gathering_of(actor), 2);
    return 1;
}

void leader_move(Actor* actor, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->main_move(actor, play);
    actor->shadow_pos_mode = 0;
}

const npc_ct_record kLeaderRecord = {&leader_move,     &special_main_draw,        5,
                                     &special_no_talk, &special_talk_ready_quiet, &leader_talk_end};

void leader_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kLeaderRecord, reinterpret_cast<void*>(&leader_mode))) return;
    npc_actor* npc = npc_of(actor);
    npc->look_fixed = 1;
    npc->override_21 = npc->override_20 = 78;
    npc->talk_pose_mode = 2;
}

void leader_dt(Actor* actor, PlayState* play) {
    // partner_think tests this pointer every time it runs, so it must not outlive the leader.
    if (MorningEventRecord* record = gathering_record()) record->summoned = nullptr;
    special_profile_dt(actor, play);
    if (effect_service_table* e = service_table_pointers().effect_service) e->kill(93, 0xFFFF);
}

// ---- The partner -----------------------------------------------------------------------------

void chat_request(Actor* actor, PlayState*) { demo_queue_request(7, actor, &gathering_chat_start); }
void gathering_request(Actor* actor, PlayState*) { demo_queue_request(10, actor, &gathering_partner_start); }
int32_t no_talk_step(Actor*) { return 1; }

// Without a control the partner stays in mode 2; partner_move keeps looking for one as long as the
// parent is null.
void wait_for_talk_state(gathering_character* g, PlayState*) {
    const MorningEventControl* c = control_of(g);
    if (c != nullptr && c->state == 6) gathering_partner_set_mode(g, 3);
}

struct ModeRow {
    GatheringProc step;
    NpcActorProc talk_offer;
    int32_t (*talk_step)(Actor* actor);
    uint8_t look_fixed;
};
// Offer and end callback of a row belong together: chat_request queues demo 7, which
// gathering_chat_end polls, and gathering_request queues demo 10, polled by gathering_partner_end.
// A mixed pair would watch the wrong demo. Rows 0 and 4 are alike and differ only in the number
// stored in mode.
constexpr ModeRow kModes[5] = {
    {nullptr, &chat_request, &gathering_chat_end, 1},
    {nullptr, &special_no_talk, &no_talk_step, 1},
    {&wait_for_talk_state, &special_no_talk, &no_talk_step, 0},
    {nullptr, &gathering_request, &gathering_partner_end, 1},
    {nullptr, &chat_request, &gathering_chat_end, 1},
};

void partner_think(Actor* actor, PlayState* play, int32_t mode) {
    gathering_character* g = gathering_of(actor);
    if (mode == 0) {
        g->npc.own_action = reinterpret_cast<void*>(&own_action);
        request_own_action(actor);
        gathering_partner_set_mode(g, gathering_partner_first_mode());
        return;
    }
    if (g->npc.action_kind == kOwnAction) {
        run_step(g, play);
    } else if (g->npc.action_state == 255) {
        if (npc_service_table* t = npc_table()) t->set_animation(actor, 5, 0);
        request_own_action(actor);
    }
    const MorningEventRecord* record = gathering_record();
    // The two values differ in one bit, 256: it is off while the record holds a summoned leader
    // and on otherwise, also when there is no record.
    g->npc.flags = record != nullptr && record->summoned != nullptr ? 55u : 311u;
}

void partner_mode(Actor* actor, PlayState* play, int32_t mode) {
    npc_service_table* t = npc_table();
    if (t == nullptr) return;
    if (mode == 0) {
        npc_actor* npc = npc_of(actor);
        npc->own_think = reinterpret_cast<void*>(&partner_think);
        npc->flags = 311;
        npc->requested_hidden = 0;
        npc->chat_cooldown = -1.0f;
        actor->collision.weight = 254;
        actor->world.pos.x -= 20.0f;
        npc->talk_pose_mode = 2;
        // The ground height is looked up after the shift in x, so that it belongs to the place
        // where the partner will stand.
        actor->world.pos.y = m_collision_bg_ground_height_flat(&actor->world.pos, -20.0f);
        t->think(actor, play, 9, 0);
        return;
    }
    if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
}

void partner_move(Actor* actor, PlayState* play) {
    if (actor->parent == nullptr)
        actor->parent = m_actor_find_profile(&play->actors, kMorningEventProfile, kPartControllers);
    if (npc_service_table* t = npc_table()) t->main_move(actor, play);
}

const npc_ct_record kPartnerRecord = {&partner_move,    &special_main_draw,        5,
                                      &special_no_talk, &special_talk_ready_quiet, &no_talk_step};

void partner_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kPartnerRecord, reinterpret_cast<void*>(&partner_mode))) return;
    if (npc_service_table* t = npc_table()) t->set_animation(actor, 5, 0);
}

// The id also picks the constructor: any id but the leader's gets partner_ct.
constexpr ActorProfile profile(int16_t id, uint16_t name_id, ActorProc dt) {
    return {id,
            kPartVillagers,
            0x30,
            static_cast<int16_t>(name_id),
            3,
            sizeof(gathering_character),
            id == kGatheringLeaderProfile ? &leader_ct : &partner_ct,
            dt,
            &special_profile_move,
            &special_draw_nothing,
            &special_profile_save};
}

} // namespace

// A stage outside 0 to 2 is ignored and the old one stays, which keeps the table access in bounds.
// leader_opening and leader_closing wait on the play_state of the animation started here.
void gathering_leader_set_stage(gathering_character* g, int32_t stage) {
    if (stage < 0 || stage > 2) return;
    const StageRow& row = kStages[stage];
    g->mode = stage;
    g->step = row.step;
    g->npc.talk_request = row.talk_offer;
    if (npc_service_table* t = npc_table()) t->set_animation(base(g), row.animation, 0);
}

void gathering_partner_set_mode(gathering_character* g, int32_t mode) {
    if (mode < 0 || mode > 4) return;
    const ModeRow& row = kModes[mode];
    g->mode = mode;
    g->step = row.step;
    g->npc.talk_request = row.talk_offer;
    g->npc.talk_end = row.talk_step;
    g->npc.look_fixed = row.look_fixed;
}

// From 28800 seconds (8 x 3600) on, the event slot decides: a word of 1 gives mode 2, which waits
// for the control, and anything else, a missing slot included, gives mode 4. At 28799 the record
// still decides: phase 4 gives the silent mode 1, otherwise the partner can chat in mode 0.
int32_t gathering_partner_first_mode(void) {
    if (game_clock().day_seconds >= kEightOClock) {
        int32_t word = 0;
        if (const uint8_t* slot = event_slot_b_data(kGatheringType, 0)) std::memcpy(&word, slot, sizeof word);
        return word == 1 ? 2 : 4;
    }
    const MorningEventRecord* record = gathering_record();
    return record != nullptr && record->phase == 4 ? 1 : 0;
}

// Clear weather draws from 15791 to 15793 and snow from 15794 to 15796; any other weather gives
// 15791.
void gathering_leader_start(Actor*, PlayState*) { demo_set_talk_message(weather_line(15791, 15794, 3)); }

// With a record in a phase other than 5, the line is one of 15798 to 15802 whatever the weather.
// In phase 5 or without a record, the weather chooses.
void gathering_chat_start(Actor*, PlayState*) {
    const MorningEventRecord* record = gathering_record();
    if (record != nullptr && record->phase != 5)
        demo_set_talk_message(15798 + draw_of(5));
    else
        demo_set_talk_message(weather_line(15803, 15808, 5));
}

void gathering_partner_start(Actor*, PlayState*) {
    demo_set_talk_message(15797);
    demo_set_talk_camera(13);
}

// The phase is read when the chat is over, so a change during the talk counts: 4 leads to mode 1,
// 5 to mode 4 and the rest to mode 0. Without a record it is mode 4.
int32_t gathering_chat_end(Actor* actor) {
    if (demo_is_running(7, actor)) return 0;
    const MorningEventRecord* record = gathering_record();
    int32_t next = 4;
    if (record != nullptr) next = record->phase == 4 ? 1 : record->phase == 5 ? 4 : 0;
    gathering_partner_set_mode(gathering_of(actor), next);
    return 1;
}

// Signal 2 marks the end of the partner's talk, where the leader sends 1. The partner goes on to
// mode 4 even when there is no control to tell.
int32_t gathering_partner_end(Actor* actor) {
    if (demo_is_running(10, actor)) return 0;
    gathering_character* g = gathering_of(actor);
    if (MorningEventControl* c = control_of(g)) c->signal = 2;
    gathering_partner_set_mode(g, 4);
    return 1;
}

const ActorProfile gathering_leader_profile = profile(kGatheringLeaderProfile, kGatheringLeaderId, &leader_dt);
const ActorProfile gathering_partner_profile =
    profile(kGatheringPartnerProfile, kGatheringPartnerId, &special_profile_dt);

void install_morning_gathering(void) {
    m_actor_register_profile(kGatheringLeaderProfile, &gathering_leader_profile);
    m_actor_register_profile(kGatheringPartnerProfile, &gathering_partner_profile);
}
