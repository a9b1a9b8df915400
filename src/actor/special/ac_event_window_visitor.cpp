/*
 * Runs a visitor that wanders in a circle round its home and answers when the player starts a
 * talk. Construction hands own_mode to the framework, and own_think enters think state 0 in its
 * phase 0. Entering the state installs the step and the talk offer from the state table. The offer
 * queues a request, the greeting picks the message, the ready hook notes the meeting, and the end
 * hook enters the state again. That last step is needed because the ready hook takes the offer
 * away.
 */
#include "actor/special/ac_event_window_visitor.h"

#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/m_demo.h"
#include "game/m_event_talk.h"
#include "game/m_lighthouse.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr int32_t kFirstMeeting = 15100;
constexpr int32_t kFirstMeetingInWindow = 15106;
// First of three consecutive messages, 15103 to 15105, among which the greeting draws.
constexpr int32_t kLaterTalks = 15103;
// The framework's standard mode the visitor is handed to: its ordinary behaviour in the circle.
constexpr uint8_t kStandardTalkProcess = 5;

npc_service_table* npc_table() { return service_table_pointers().npc; }
Actor* base(event_window_visitor* v) { return npc_base(&v->npc); }

void nothing(event_window_visitor*, PlayState*) {}

void start_talk_process(event_window_visitor* v, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->start_talk_process(base(v), play, kStandardTalkProcess);
    // Replaces the 255 that own_think set just before entering the state, and is set even when
    // there is no service table.
    base(v)->collision.weight = 80;
}

void talk_offer(Actor* actor, PlayState*) {
    event_window_visitor* v = event_window_visitor_of(actor);
    // event_window_visitor_set_state leaves skip at 1, so the first offer after a state start uses
    // up the flag and queues nothing; the next call queues the request.
    if (v->skip) {
        v->skip = 0;
        return;
    }
    demo_queue_request(7, actor, &event_window_visitor_greeting);
}

// What a think state consists of: step runs on later think calls, start runs once on entry, offer
// becomes the actor's talk_request, and next is the state entered when a talk ends.
struct Row {
    WindowVisitorProc step;
    WindowVisitorProc start;
    NpcActorProc offer;
    uint8_t talk;
    uint8_t next;
};
constexpr Row kRows[1] = {{&nothing, &start_talk_process, &talk_offer, 0, 0}};

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    event_window_visitor* v = event_window_visitor_of(actor);
    if (phase == 0) {
        // Must come before the state is set, because the state's start lowers the weight to 80.
        actor->collision.weight = 255;
        v->npc.requested_hidden = 0;
        event_window_visitor_set_state(v, play, 0);
        return;
    }
    if (v->think_step != nullptr) v->think_step(v, play);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_think_mode(actor, play, phase, reinterpret_cast<void*>(&own_think), 9);
}

// The wander circle round its home, then the standard step.
void visitor_move(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    // The centre is copied from the actor's home before the standard move runs, so that move works
    // with a circle fixed to the home and not to the current position.
    npc->home_x = actor->home.pos.x;
    npc->home_z = actor->home.pos.z;
    npc->walk_radius = kEventWindowWanderRadius;
    npc->inside_circle = 1;
    special_main_move(actor, play);
}

const npc_ct_record kRecord = {&visitor_move,
                               &special_main_draw,
                               5,
                               &special_no_talk,
                               &event_window_visitor_talk_ready,
                               &event_window_visitor_talk_end};

void visitor_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    event_window_visitor* v = event_window_visitor_of(actor);
    v->npc.chat_cooldown = -1.0f;
    v->npc.status_override = 3;
    v->skip = 0;
}

} // namespace

void event_window_visitor_set_state(event_window_visitor* v, PlayState* play, int32_t n) {
    // The table has a single row, so other numbers are refused here and leave the current state as
    // it was.
    if (n != 0) return;
    const Row& row = kRows[n];
    v->think_state = static_cast<uint8_t>(n);
    v->think_step = row.step;
    v->npc.talk_request = row.offer;
    v->talk_index = row.talk;
    v->next_state = row.next;
    row.start(v, play);
    // Set after the start has run, so that the offer installed above waits one call.
    v->skip = 1;
}

// Chooses the text when the request begins. A met player gets 15103 plus a draw: 0.5 * 3 is 1.5,
// cut to 1, which gives 15104. Otherwise the day decides between 15106 inside the event window and
// 15100 outside it.
void event_window_visitor_greeting(Actor* actor, PlayState*) {
    event_window_visitor* v = event_window_visitor_of(actor);
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    v->talk_index = 0;
    int32_t message;
    if (player_event_told_32())
        message = kLaterTalks + static_cast<int32_t>(random_float01() * 3.0f);
    else
        message = event_window_today() ? kFirstMeetingInWindow : kFirstMeeting;
    demo_set_talk_message(message);
}

int32_t event_window_visitor_talk_ready(Actor* actor, PlayState*) {
    // Takes the offer away for the length of the talk; talk_end puts it back through the state
    // table.
    npc_of(actor)->talk_request = &special_no_talk;
    demo_set_talker_ready();
    player_event_set_told(kEventWindowMetFlag);
    return 1;
}

int32_t event_window_visitor_talk_end(Actor* actor) {
    event_window_visitor* v = event_window_visitor_of(actor);
    // The talk counts as open while a request of kind 8 or 7 runs for this actor; returning 0
    // keeps it going.
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    // next_state is 0, so this reinstalls the offer, sets the weight to 80 and arms skip again.
    event_window_visitor_set_state(v, play_running, v->next_state);
    return 1;
}

const ActorProfile event_window_visitor_profile = {kEventWindowVisitorProfile,
                                                   kPartVillagers,
                                                   0,
                                                   static_cast<int16_t>(kEventWindowVisitorId),
                                                   3,
                                                   sizeof(event_window_visitor),
                                                   &visitor_ct,
                                                   &special_profile_dt,
                                                   &special_profile_move,
                                                   &special_draw_nothing,
                                                   &special_store_position_save};

void install_event_window_visitor(void) {
    m_actor_register_profile(kEventWindowVisitorProfile, &event_window_visitor_profile);
}
