// The demo manager's queue, request board, queries, setters and frame.
#include "game/m_demo.h"

#include "game/camera.h"
#include "game/module_entry_points.h"
#include "game/m_demo_player.h"
#include "game/m_actor.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// The one record that the queue, the setters and the type procedures share. Static storage starts
// it zeroed: idle, but with talk_mark at 0, which counts as a set mark until demo_reset_real makes
// it -1.
demo_manager demo_record;

Actor* demo_player_actor(void) { return play_running != nullptr ? player_lib_get_actor(play_running) : nullptr; }

namespace {

demo_manager& d = demo_record;

PlayState* play() { return play_running; }
bool talk_type(int32_t type) { return type >= 7 && type <= 10; }
bool talk_runs() { return talk_type(d.running.type); }

} // namespace

// Queue.

float demo_talk_score(Actor* actor) {
    // Scores a talk from 0 to 1, or gives -99 when it is out of reach. At distance 11 with a
    // deviation of 6265, facing is 0.5 and near is 0.8, so the score is 0.25 * 0.6 + 0.64 * 0.4 =
    // 0.406.
    const Actor* player = demo_player_actor();
    if (actor == nullptr || player == nullptr) return -99.0f;
    const float distance = actor->player_dist_xz;
    if (distance > actor->talk_range) return -99.0f;
    if (std::fabs(player->world.pos.y - actor->world.pos.y) > 33.0f) return -99.0f;
    // The cast wraps the difference into -32768..32767. Angles half a turn apart give a deviation
    // of 0, the best facing; 12530 units, about 69 degrees, is the limit.
    const int16_t diff = static_cast<int16_t>(player->shape_angle.y - actor->angle_to_player);
    const float deviation = 32768.0f - static_cast<float>(std::abs(static_cast<int32_t>(diff)));
    if (deviation > 12530.0f) return -99.0f;
    const float facing = 1.0f - deviation / 12530.0f;
    float near = 1.0f - distance / 55.0f;
    // Without the clamp a talk_range above 55 would favour far actors: at distance 110 near is -1,
    // and its square would add the full 0.4.
    if (near < 0.0f) near = 0.0f;
    return facing * facing * 0.6f + near * near * 0.4f;
}

int32_t demo_queue_request_real(int32_t type, Actor* actor, DemoStartProc start) {
    if (d.count >= 32) return 0;
    // A request below top_type returns 1 without being queued, so 1 does not prove that an entry
    // was stored.
    if (type < d.top_type) return 1;
    float score = 1.0f;
    if (type == 7) {
        score = demo_talk_score(actor);
        if (score < 0.0f) return 0;
    } else if (type == 8) {
        if (demo_player_actor() == nullptr || !demo_player_lib_holds_pointer(play(), actor)) return 0;
    }
    // Raised only after the checks, so a refused talk does not shut out lower types.
    d.top_type = type;
    d.queue[d.count++] = demo_request{actor, type, start, score};
    return 1;
}

// demo_move reads the queue without emptying it, so requests stay until this or demo_queue_reset
// runs. top_type must fall with count, or lower types would still be turned away.
void demo_queue_clear(void) {
    d.count = 0;
    d.top_type = 0;
}

void demo_queue_reset(void) {
    d.state = kDemoIdle;
    d.count = 0;
    d.top_type = 0;
    d.camera_mode = 1;
    d.end_camera = 0;
    d.running = demo_request{};
    d.saved = demo_request{};
    // A pending scene exit is queued at once. count and top_type are already 0, so it is accepted,
    // and clearing demo_type keeps the next reset from queuing it again.
    EventSceneExit& exit = common_data.rt.events.scene_exit;
    if (exit.demo_type == 13 || exit.demo_type == 14) {
        demo_queue_request_real(exit.demo_type, nullptr, demo_exit_colour_callback);
        exit.demo_type = 0;
    }
}

void demo_reset_real(void) {
    d.talk_player = d.talk_partner = nullptr;
    d.player_ready = d.talker_ready = 0;
    demo_board_clear();
    d.talk_mark = -1;
    d.weight_held = 0;
    demo_queue_reset();
}

// Gives a queue index, or -1 for none, and leaves the record unchanged, so demo_move can look
// ahead before demo_start_request picks again. The first accepted entry wins, except that type 7
// entries compete by score and need the button press.
int32_t demo_pick_request(void) {
    const int32_t mode = event_get_demo_play_no_real();
    const bool a_pressed = (pad_pressed_buttons() & 0x8000) != 0;
    int32_t best = -1;
    float best_score = 0.0f;
    for (int32_t i = 0; i < d.count; i++) {
        const demo_request& r = d.queue[i];
        const bool special = mode == -9 && r.type == 8 && r.actor != nullptr && r.actor->profile_id == 153;
        if (!(mode == 0 || r.type == 1 || special)) continue;
        // top_type is ignored while an exit is saved, which lets a talk of type 10 through to
        // interrupt it.
        if (d.saved.type == 0 && r.type < d.top_type) continue;
        if (r.type < 0 || r.type > 16 || !demo_accept_procs[r.type]()) continue;
        if (r.type != 7) return i;
        // The strict comparison keeps the earlier of two equal scores: 0.3, 0.7, 0.7 picks the
        // second entry. A score of exactly 0 is not picked.
        if (a_pressed && r.score > best_score) {
            best = i;
            best_score = r.score;
        }
    }
    return best;
}

void demo_start_request(void) {
    const int32_t i = demo_pick_request();
    if (i < 0) return;
    // Copied first because the set-up reads running. The start callback comes last so that its
    // setters can replace the set-up's defaults.
    d.running = d.queue[i];
    if (DemoTypeProc setup = demo_setup_procs[d.running.type]) setup();
    if (d.running.start != nullptr) d.running.start(d.running.actor, play());
    // A start callback that ended its own demo (a refused scene change) leaves it ending.
    if (d.state != kDemoEnding) d.state = kDemoStarting;
}

// Makes at most one state change per call. The start procedure is repeated until it returns
// nonzero, then the run procedure likewise; an ending demo is left for finish_demo.
void demo_step(void) {
    const int32_t type = d.running.type;
    if (d.state == kDemoStarting) {
        if (demo_start_procs[type]()) {
            // Comes after the start procedure, so a camera mode set while the demo was still
            // starting counts.
            demo_set_camera_for_type(d.camera_mode);
            d.state = kDemoRunning;
        }
    } else if (d.state == kDemoRunning) {
        if (demo_run_procs[type]()) d.state = kDemoEnding;
    }
}

namespace {

// The ending: flags and camera restored, the talker's weight given back when its end step did not.
void finish_demo() {
    if (Actor* player = demo_player_actor()) player->flags &= ~kActorDemoFlag;
    if (d.running.actor != nullptr) {
        d.running.actor->flags &= ~kActorDemoFlag;
        if (d.weight_held) d.running.actor->collision.weight = d.saved_byte;
    }
    d.weight_held = 0;
    d.camera_mode = 1;
    // Must come before running is cleared, since demo_set_camera_for_type reads its actor and
    // type.
    demo_set_camera_for_type(d.end_camera == 0 || d.running.actor == nullptr ? 1 : d.end_camera);
    d.end_camera = 0;
    d.state = kDemoIdle;
    d.running = demo_request{};
}

} // namespace

// Advances the demo by one frame and returns the resulting state. A demo that ends is reported as
// kDemoEnding and cleaned up at the start of the next call.
int32_t demo_move(void) {
    if (d.state == kDemoEnding) finish_demo();
    bool started = false;
    // Only setup_14 fills saved, so equal types mean the exit itself is running and not a talk on
    // top of it.
    if (d.saved.type != 0 && d.saved.type == d.running.type) {
        if (demo_next_is_special_talk()) {
            // A talk interrupts the resumable exit.
            d.state = kDemoIdle;
            // Overwrites running while saved keeps the exit; the types now differ, which is how
            // the last test below recognises the talk's end.
            demo_start_request();
            started = true;
        } else {
            demo_step();
        }
    } else if (d.state == kDemoIdle) {
        demo_start_request();
        started = true;
    } else {
        demo_step();
    }
    // A fresh demo gets its first start step in the same frame.
    if (started && d.state != kDemoIdle) demo_step();
    if (d.state == kDemoEnding && d.saved.type != 0 && d.saved.type != d.running.type) {
        // The interrupting talk is over: the exit comes back running and its ending is skipped.
        if (d.weight_held && d.running.actor != nullptr) d.running.actor->collision.weight = d.saved_byte;
        d.weight_held = 0;
        d.running = d.saved;
        // Running and not starting, so start_14 is not repeated.
        d.state = kDemoRunning;
        demo_set_camera_for_type(13);
    }
    return d.state;
}

// Queries.

int32_t demo_is_running_real(int32_t type, Actor* actor) { return d.running.type == type && d.running.actor == actor; }
int32_t demo_is_active_real(void) { return d.state != kDemoIdle; }
int32_t demo_running_type(void) { return d.state != kDemoIdle ? d.running.type : 0; }
int32_t demo_blocks_event_scene(void) {
    const int32_t t = d.running.type;
    return d.state != kDemoIdle && t != 0 && t != 13 && t != 14;
}
int32_t demo_is_talk(void) { return talk_runs(); }
Actor* demo_talk_partner(void) { return talk_runs() ? d.running.actor : nullptr; }
int32_t demo_talk_actors(Actor** player, Actor** partner) {
    if (!talk_runs()) {
        *player = *partner = nullptr;
        return 0;
    }
    *player = d.talk_player;
    *partner = d.talk_partner;
    return 1;
}
// Door and exit demos use the same words through the unions, so the talk queries answer 0 outside
// a talk instead of reading a distance or a delay.
int32_t demo_talk_player_joins(void) { return talk_runs() ? d.params.player_joins : 0; }
int32_t demo_talk_voiced(void) { return talk_runs() ? d.params.p4.voiced : 0; }
int32_t demo_talk_end_mode(void) { return talk_runs() ? d.params.end_mode : 0; }
int32_t demo_talk_end_item(void) { return talk_runs() ? d.params.end_item : 0; }
int32_t demo_talk_turn_param(void) { return talk_runs() ? d.params.p2.turn : 0; }
int32_t demo_talk_sounds(void) { return talk_runs() ? d.params.p3.sounds : 0; }
// A talk keeps its colour outside params because its p2 holds the turn. The pointer leads into the
// shared record, so writing through it changes the live colour.
uint32_t* demo_window_colour(void) {
    if (talk_runs()) return &d.window_colour;
    if (d.running.type == 13 || d.running.type == 14) return &d.params.p2.colour;
    return nullptr;
}
int32_t demo_camera_mode(void) { return d.camera_mode; }
int32_t demo_talk_mark(void) { return d.talk_mark; }
int32_t demo_is_player_ready(void) { return d.player_ready; }
int32_t demo_is_talker_ready(void) { return d.talker_ready; }
int32_t demo_next_is_special_talk(void) {
    const int32_t i = demo_pick_request();
    return i >= 0 && d.queue[i].type == 10;
}
// Only the low 16 bits are judged: 5000 fails, but 65536 becomes 0 and passes.
int32_t demo_value_is_small(int32_t v) {
    const int16_t s = static_cast<int16_t>(v);
    return s >= -4999 && s <= 4999;
}

// Setters.

void (*demo_talk_observer)(const char* name, int32_t value) = nullptr;

namespace {
void observe(const char* name, int32_t value) {
    if (demo_talk_observer != nullptr) demo_talk_observer(name, value);
}
} // namespace

// The observer is told before the talk test, so it also sees values that are then refused.
int32_t demo_set_talk_message(int32_t n) {
    observe("demo_set_talk_message", n);
    if (!talk_runs()) return 0;
    d.params.message = n;
    return 1;
}
void demo_set_talk_turn_param(int32_t v) {
    observe("demo_set_talk_turn_param", v);
    if (talk_runs()) d.params.p2.turn = v & 255;
}
void demo_set_talk_sounds(int32_t v) {
    if (talk_runs()) d.params.p3.sounds = v & 255;
}
void demo_set_talk_voiced(int32_t v) {
    observe("demo_set_talk_voiced", v);
    if (talk_runs()) d.params.p4.voiced = static_cast<int8_t>(v);
}
void demo_set_talk_player_joins(int32_t v) {
    if (talk_runs()) d.params.player_joins = v & 255;
}
int32_t demo_set_talk_end_item(int32_t v) {
    if (!talk_runs()) return 0;
    d.params.end_item = v & 255;
    return v & 255;
}
void demo_set_talk_end_mode(int32_t v) {
    if (talk_runs()) d.params.end_mode = v & 255;
}
void demo_set_talk_window_colour(const uint32_t* colour) {
    observe("demo_set_talk_window_colour", colour != nullptr ? static_cast<int32_t>(*colour) : 0);
    if (colour == nullptr) return;
    if (talk_runs())
        d.window_colour = *colour;
    else if (d.running.type == 13 || d.running.type == 14)
        d.params.p2.colour = *colour;
}
int32_t demo_set_talk_camera(int32_t v) {
    observe("demo_set_talk_camera", v);
    d.camera_mode = v & 255;
    return v & 255;
}
void demo_set_end_camera(int32_t v) { d.end_camera = v; }
int32_t demo_set_door_params(float distance, int32_t direction) {
    // The type test protects the shared unions: in a talk these words are the turn and the sounds.
    if (d.running.type != 3 && d.running.type != 6) return 0;
    d.params.p2.distance = distance;
    d.params.p3.direction = direction;
    return 1;
}
void demo_set_actor(Actor* actor) { d.running.actor = actor; }
void demo_set_talker_ready(void) {
    observe("demo_set_talker_ready", 0);
    d.talker_ready = 1;
}
void demo_set_player_ready(void) { d.player_ready = 1; }
// A negative mark means none, and the cast turns 200 into -56.
void demo_set_talk_mark(int32_t v) { d.talk_mark = static_cast<int8_t>(v); }
void demo_clear_talk_mark(void) { d.talk_mark = -1; }

// Only marks the end; the next demo_move cleans up. A null actor matches a demo that has none.
int32_t demo_end_for(Actor* actor) {
    if (actor != d.running.actor) return 0;
    d.state = kDemoEnding;
    return 1;
}

uint16_t demo_board_get(int32_t row, int32_t column) {
    if (row < 0 || row > 9 || column < 0 || column > 9) return 0;
    return d.board[row][column];
}
void demo_board_set(int32_t row, int32_t column, uint16_t value) {
    if (row < 0 || row > 9 || column < 0 || column > 9) return;
    d.board[row][column] = value;
}
void demo_board_clear(void) { std::memset(d.board, 0, sizeof d.board); }

void demo_noop_callback(Actor*, PlayState*) {}
void demo_if_running_noop(int32_t type, Actor* actor) {
    if (demo_is_running_real(type, actor)) demo_noop_callback(actor, play());
}

void demo_services(MessageServices& s) {
    s.demo_reset = demo_reset_real;
    s.demo_frame = [] { demo_move(); };
    s.demo_request_count_clear = demo_queue_clear;
    s.demo_is_active = demo_is_active_real;
    s.demo_is_running = demo_is_running_real;
    s.demo_queue_request = demo_queue_request_real;
}
