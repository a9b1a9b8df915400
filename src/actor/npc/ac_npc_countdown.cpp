// The new-year announcer (profile 144, 0xD044): it counts the minutes to midnight and starts the
// fireworks at 0:00.
#include "actor/npc/ac_npc_countdown.h"

#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_event_file.h"
#include "effect/ef_service.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/svc_messages.h"

namespace {

// Sorts the time of day into seven classes and lets the class decide what the announcer says,
// which step it waits in and when the fireworks start. own_talk stores the first class in
// time_class; class_watch compares it with the clock and reacts only to a difference, while the
// steps and message choices read the stored value. The talk_request pointer holds the rest of the
// state: a talk, a call-out or nothing, with talk_start replacing a call-out once it has begun.
constexpr int32_t kCallOutBase[6] = {7531, 7552, 7510, 7573, 7594, 7615};
constexpr int32_t kTalkBase[6] = {7528, 7549, 7507, 7570, 7591, 7612};
constexpr int32_t kFireworksSwitch = 43;
constexpr uint32_t kNewYearFlag = 8;
constexpr int32_t kNewYearEvent = 64;

void insert_words(void) { npc_countdown_insert_words(); }

int32_t day_seconds(void) {
    const RtcDateTime& now = game_clock().now;
    return now.hour * 3600 + now.min * 60 + now.sec;
}

// The messages lie four apart from class 1 on, so kind 0 in class 3 gets 7531 + 8 = 7539. Classes
// 5 and 6 share offset 13, one past class 4's 12.
void start_call_out(Actor* actor, PlayState*) {
    const NpcEventActor* e = npc_event_of(actor);
    const int32_t c = e->time_class;
    demo_set_talk_message(kCallOutBase[npc_actor_kind(&e->npc)] + (c == 5 || c == 6 ? 13 : 4 * c - 4));
    demo_set_talk_camera(0);
    insert_words();
}

void start_talk(Actor* actor, PlayState*) {
    const NpcEventActor* e = npc_event_of(actor);
    const int32_t c = e->time_class;
    demo_set_talk_message(kTalkBase[npc_actor_kind(&e->npc)] + (c == 5 || c == 6 ? 17 : 4 * c) + npc_event_r());
    insert_words();
}

void talk_request(Actor* actor, PlayState*) { demo_queue_request(7, actor, &start_talk); }
void call_out(Actor* actor, PlayState*) { demo_queue_request(8, actor, &start_call_out); }

int32_t talk_start(Actor* actor, PlayState*) {
    if (!demo_is_player_ready()) return 0;
    npc_actor* npc = npc_of(actor);
    // talk_request still names the call-out that led here, so it is read before being replaced. A
    // call-out gives way to ordinary talk, except in class 4, where nothing follows it.
    const bool calling = npc->talk_request == &call_out;
    npc->talk_request = npc_event_of(actor)->time_class == 4 && calling ? &npc_event_nothing : &talk_request;
    demo_set_talker_ready();
    return 1;
}

int32_t talk_end(Actor* actor) {
    // The talk is held open while either kind of request, 8 for a call-out or 7 for a talk, still
    // runs for this actor.
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    if (demo_board_get(4, 7) != 0) {
        event_set_flags(kNewYearEvent, kNewYearFlag);
        demo_board_set(4, 7, 0);
    }
    return 1;
}

bool player_in_landmark_block(PlayState* play) {
    int32_t c = 0, r = 0;
    return field_find_block_of_kind(&c, &r, 0x8000) && c == play->player_block_x && r == play->player_block_z;
}

void fireworks(Actor* actor, PlayState* play) {
    if (effect_service_table* effects = service_table_pointers().effect_service)
        // The town's show, not the announcer's: it goes on when the announcer is gone.
        effects->make(kFireworksSwitch, &actor->world.pos, 3, 0, play, 0xFFFF, 0, 0);
}

// Steps: 0 wait for midnight, 1 wait for the new year, 2 done, 3 turn back to the front.
void choose_by_class(NpcEventActor* e);
void wait_midnight(NpcEventActor* e, PlayState*) {
    if (e->time_class == 5) npc_event_step(e, 1);
}
void wait_new_year(NpcEventActor* e, PlayState*) {
    if (e->time_class != 6) return;
    e->npc.override_21 = 6;
    npc_event_step(e, 2);
}
void done(NpcEventActor*, PlayState*) {}
// Target and speed are set again on each call until the facing is exactly 0; only then does the
// class choose the step to wait in.
void turn_front(NpcEventActor* e, PlayState*) {
    e->npc.target_facing = 0;
    e->npc.turn_speed = 0x0800;
    if (npc_base(&e->npc)->shape_angle.y == 0) choose_by_class(e);
}
constexpr NpcEventStep kSteps[4] = {{5, &wait_midnight}, {6, &wait_new_year}, {6, &done}, {1, &turn_front}};

void choose_by_class(NpcEventActor* e) {
    switch (e->time_class) {
    case 5:
        e->npc.flags = 311;
        npc_event_step(e, 1);
        break;
    case 6:
        e->npc.flags = 55;
        npc_event_step(e, 2);
        break;
    default:
        e->npc.flags = 311;
        npc_event_step(e, 0);
        break;
    }
}

void own_action(Actor* actor, PlayState* play, int32_t mode) {
    NpcEventActor* e = npc_event_of(actor);
    switch (mode) {
    case 0:
        e->steps = kSteps;
        if (actor->shape_angle.y != 0) {
            e->npc.flags = 55;
            npc_event_step(e, 3);
        } else {
            choose_by_class(e);
        }
        break;
    case 2: npc_event_step_main(e, play); break;
    default: break;
    }
}

// A change of class: the fireworks at midnight, the flag and the talk of the talk running, or the
// call-out when the player is in the landmark's block.
void class_watch(NpcEventActor* e, PlayState* play) {
    const int32_t c = npc_countdown_class(day_seconds());
    if (c == e->time_class) return;
    Actor* actor = npc_base(&e->npc);
    // A change withdraws the standing request. Below, only class 6 during a talk, or a player in
    // the landmark's block outside class 5, puts one back.
    e->npc.talk_request = &npc_event_nothing;
    e->time_class = c;
    if (c == 5) {
        fireworks(actor, play);
        if (player_in_landmark_block(play)) player_lib_request_74(play, 0, nullptr);
    } else if (demo_is_talk()) {
        if (c == 4) event_set_flags(kNewYearEvent, kNewYearFlag);
        if (c == 6) e->npc.talk_request = &talk_request;
    } else if (player_in_landmark_block(play)) {
        e->npc.talk_request = &call_out;
    }
}

void own_think(Actor* actor, PlayState* play, int32_t mode) {
    if (mode == 0) {
        npc_event_think_init(actor, &own_action, 0);
        return;
    }
    NpcEventActor* e = npc_event_of(actor);
    // The class is compared only while an action runs. A change that falls in between is found on
    // a later call, because time_class still holds the old class.
    if (e->npc.action_state != kNpcNone)
        class_watch(e, play);
    else
        npc_event_think_main(actor, 0);
}

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    if (mode != 0) return npc_event_talk_main(actor, play);
    NpcEventActor* e = npc_event_of(actor);
    npc_actor* npc = &e->npc;
    npc->own_think = reinterpret_cast<void*>(&own_think);
    npc->requested_hidden = 0;
    // Being negative, it is skipped by the controller's chat_countdown and refused by
    // npc_free_to_chat, which wants exactly 0.
    npc->chat_cooldown = -1.0f;
    e->time_class = npc_countdown_class(day_seconds());
    npc->override_21 = 5;
    npc->ground_check_mode = 1;
    actor->collision.weight = 254;
    actor->shape_angle.y = actor->world.angle.y = 0;
    npc->target_facing = 0;
    npc->turn_speed = 0;
    // class_watch reacts only to changes, so an announcer made while class 4 or 5 already runs
    // gets that class's flag or fireworks here.
    if (e->time_class == 4) {
        event_set_flags(kNewYearEvent, kNewYearFlag);
        npc->talk_request = &npc_event_nothing;
    } else if (e->time_class == 5) {
        fireworks(actor, play);
    }
    npc_think(actor, play, 9, 0);
}

const npc_ct_record kRecord = {&npc_event_move, &npc_event_draw, 5, &talk_request, &talk_start, &talk_end};

void construct(Actor* actor, PlayState* play) { npc_event_construct(actor, play, &kRecord, &own_talk); }

} // namespace

void npc_countdown_insert_words(void) {
    const RtcDateTime& now = game_clock().now;
    npc_event_insert_number(1, now.year + 1, 4);
    // Whole minutes after the current one: 23:55 gives 4 and 23:59 gives 0.
    npc_event_insert_number(2, 59 - now.min, 2);
}

// The limits are tested from the latest down, so the first match is the right class. 23:55:00 is
// 86100 and still class 2; 23:55:01 is class 3. 23:00:00 is 82800 and falls through to class 6,
// like the day from 0:00:10 on.
int32_t npc_countdown_class(int32_t t) {
    if (t > 86340) return 4;
    if (t > 86100) return 3;
    if (t > 85800) return 2;
    if (t > 84600) return 1;
    if (t >= 82801) return 0;
    if (t < 10) return 5;
    return 6;
}

const ActorProfile npc_countdown_profile = npc_event_profile(144, &construct);
