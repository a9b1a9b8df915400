// The demo manager: which conversation, door walk, player scene or scene exit owns the play
// scene; its per-frame request queue, the request board and the talk words.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "game/common_block.h"

struct Actor;
struct PlayState;
struct MessageServices;

using DemoStartProc = void (*)(Actor* actor, PlayState* play);

struct demo_request {
    Actor* actor;
    int32_t type;
    DemoStartProc start;
    float score;
};

// The parameter words: talks use P1-P7 as message, turn, sounds, voiced, player joins, end item
// and end mode; door demos P1 (destination), P2 (distance), P3 (direction); scene exits P1
// (message), P2 (colour), P3 (start delay), P4 (end delay) and the exit record.
struct demo_params {
    int32_t message;
    union {
        int32_t turn;
        float distance;
        uint32_t colour;
    } p2;
    union {
        int32_t sounds;
        int32_t direction;
        float start_delay;
    } p3;
    union {
        int32_t voiced;
        float end_delay;
    } p4;
    int32_t player_joins;
    int32_t end_item;
    int32_t end_mode;
    uint8_t exit[20];
};

struct demo_manager {
    Actor* talk_player;
    Actor* talk_partner;
    int32_t player_ready;
    int32_t talker_ready;
    uint16_t board[10][10];
    int8_t talk_mark;
    int32_t state;
    demo_request running;
    demo_request queue[32];
    int32_t count;
    int32_t top_type;
    int32_t camera_mode;
    int32_t end_camera;
    demo_params params;
    uint32_t window_colour;
    uint8_t saved_byte;
    // The talk set the talker's weight byte and its end step has not restored it yet.
    uint8_t weight_held;
    demo_request saved;
};
extern demo_manager demo_record;
// The running play's player actor (null without a running play).
Actor* demo_player_actor(void);

inline constexpr int32_t kDemoIdle = 0, kDemoStarting = 1, kDemoRunning = 2, kDemoEnding = 9;
inline constexpr uint32_t kDemoTalkColour = 0xFFEBFFEBu;
// A talk window colour: the word whose bytes in memory are red, green, blue and alpha, as the
// message window reads them.
constexpr uint32_t demo_window_rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return std::bit_cast<uint32_t>(std::array<uint8_t, 4>{r, g, b, a});
}
inline constexpr uint32_t kActorDemoFlag = 1u << 30;

// Queue and frame.
int32_t demo_queue_request(int32_t type, Actor* actor, DemoStartProc start);
int32_t demo_move(void);

void demo_queue_clear(void);
void demo_reset(void);
void demo_queue_reset(void);
float demo_talk_score(Actor* actor);
int32_t demo_pick_request(void);
void demo_start_request(void);
void demo_step(void);
int32_t demo_set_camera_for_type(int32_t mode);
int32_t demo_exit_message_index(int32_t event_type);

// Queries.
int32_t demo_is_running(int32_t type, Actor* actor);
int32_t demo_is_active(void);
int32_t demo_running_type(void);
int32_t demo_blocks_event_scene(void);
int32_t demo_is_talk(void);
Actor* demo_talk_partner(void);
int32_t demo_talk_actors(Actor** player, Actor** partner);
int32_t demo_talk_player_joins(void);
int32_t demo_talk_voiced(void);
int32_t demo_talk_end_mode(void);
int32_t demo_talk_end_item(void);
int32_t demo_talk_turn_param(void);
int32_t demo_talk_sounds(void);
uint32_t* demo_window_colour(void);
int32_t demo_camera_mode(void);
int32_t demo_talk_mark(void);
int32_t demo_is_player_ready(void);
int32_t demo_is_talker_ready(void);
int32_t demo_next_is_special_talk(void);
int32_t demo_value_is_small(int32_t v);

// Setters.
// Tests watch the talk set-up words and the talker-ready signal through this (null: nobody).
extern void (*demo_talk_observer)(const char* name, int32_t value);
int32_t demo_set_talk_message(int32_t n);
void demo_set_talk_turn_param(int32_t v);
void demo_set_talk_sounds(int32_t v);
void demo_set_talk_voiced(int32_t v);
void demo_set_talk_player_joins(int32_t v);
int32_t demo_set_talk_end_item(int32_t v);
void demo_set_talk_end_mode(int32_t v);
void demo_set_talk_window_colour(const uint32_t* colour);
int32_t demo_set_talk_camera(int32_t v);
void demo_set_end_camera(int32_t v);
int32_t demo_set_door_params(float distance, int32_t direction);
void demo_set_actor(Actor* actor);
void demo_set_talker_ready(void);
void demo_set_player_ready(void);
void demo_set_talk_mark(int32_t v);
void demo_clear_talk_mark(void);
int32_t demo_end_for(Actor* actor);
uint16_t demo_board_get(int32_t row, int32_t column);
void demo_board_set(int32_t row, int32_t column, uint16_t value);
void demo_board_clear(void);
void demo_noop_callback(Actor* actor, PlayState* play);
void demo_if_running_noop(int32_t type, Actor* actor);
void demo_exit_colour_callback(Actor* actor, PlayState* play);
void demo_store_talk_stamp(void);

// The type procedures.
using DemoTypeProc = int32_t (*)(void);
extern const DemoTypeProc demo_accept_procs[18];
extern const DemoTypeProc demo_setup_procs[18];
extern const DemoTypeProc demo_start_procs[18];
extern const DemoTypeProc demo_run_procs[18];
int32_t demo_talk_start_step(void);
int32_t demo_talk_run_step(void);

// The table entries under the game core's names.
int32_t demo_is_active_real(void);
int32_t demo_is_running_real(int32_t type, Actor* actor);
int32_t demo_queue_request_real(int32_t type, Actor* actor, DemoStartProc start);
void demo_reset_real(void);
void demo_services(MessageServices& s);
