// Entry points of game modules that the frame loop and the boot call but that are built by
// later parts of the game: each is empty (or its least form) until its module lands.
#pragma once

#include <cstdint>

#include "port/save/save_records.h"

struct GameState;
struct GamePad;
struct Vec3f;

// Pad manager and rumble.
void padmgr_init(void);
void padmgr_Create(void* queue, int32_t a, int32_t b, void* stack);
void padmgr_read(GamePad* pads, int32_t mode);
void padmgr_no_input(GamePad* pads);
void rumble_record_clear(void);
void rumble_state_start(void);
void rumble_state_end(void);
void rumble_stop_all(void);

// Rooms: the light bits of the light rooms (0-12) and the current scene's light room.
// Field step: the player-action edge state (the title sets 0).

// Sound wrappers: one sound step runs one sound frame; clearing the scene clears the interface's.
void sound_step(void);
void sound_scene_clear(void);

// Field: item write-back, the nine-position search for an empty unit, the per-frame step with the
// player's position, the actor block of the player and the pending item-layer swap (null: none).
struct PlayState;
struct GraphContext;
struct ActorCollisionStatus;
extern void (*field_item_layer_swap)(void);
// Texture animation.
// Environment, weather and wind.
// Transitions and the colour fade.
void play_capture_step(PlayState* play);
void play_capture_grid_draw(PlayState* play);
void play_capture_grid_free(PlayState* play);
// Title demo.
// The town's play-time modules: museum scene set-up, post office, train and balloons, notice
// Field make: the kind of the built field (0 outdoors).
int32_t field_kind(void);

void field_villager_day_setup(void);
// Villagers: the floor and wall of the visited villager's room.
int32_t npc_visit_floor(void);
int32_t npc_visit_wall(void);
// Villagers: whether a villager record remembers a player of this town, and its clothing.
int32_t npc_remembers_town(const uint8_t* record);
uint16_t npc_record_clothing(const uint8_t* record);
// Scene 49: the guest bit of the other town's record when it belongs to the named town, else
// null.
uint8_t* scene49_guest_bit(void);
// The managers' bank reload calls after a menu closes.
void scene_managers_reload(void);

// What the message window uses of the demo manager, the villagers, the hand-over control, the
// music manager and the sound wrappers. Each forwards to its hook in later_message_hooks when a
// test sets one, else gives its least answer.
struct Actor;
// Non-zero while a talk demo plays its window sounds; the demo camera's mode word.
int32_t demo_talk_sounds(void);
int32_t demo_camera_mode_word(void);
void demo_board_set(int32_t row, int32_t column, uint16_t value);
void demo_set_talk_mark(int32_t mark);
// A talker's 8-character name, 10-character catchphrase, name-plate class, environment kind
// and voice value.
void npc_actor_name(uint8_t* out, Actor* actor);
void npc_actor_catchphrase(uint8_t* out, Actor* actor);
int32_t npc_actor_kind_group(Actor* actor);
int32_t npc_actor_group_value(Actor* actor);
int16_t npc_actor_voice(Actor* actor);
// 1 while an item hand-over with a giver is installed.
int32_t handover_has_giver(void);
// Sound wrappers: the voice mode (0-2) and the speech tone (0-5).
void sound_set_voice_mode(int32_t mode);
void sound_set_speech_tone(int32_t tone);
// The current player's voice option (0-2).
int32_t player_voice_option(void);
// The 8-character name at the start of the common data's travel block (null: none).
const uint8_t* travel_block_name(void);
// The number of every message the window loads.
extern int32_t last_message_no;
struct MessageNeighbourHooks {
    int32_t (*demo_talk_sounds)();
    int32_t (*demo_camera_mode_word)();
    void (*demo_board_set)(int32_t row, int32_t column, uint16_t value);
    void (*demo_set_talk_mark)(int32_t mark);
    void (*npc_actor_name)(uint8_t* out, Actor* actor);
    void (*npc_actor_catchphrase)(uint8_t* out, Actor* actor);
    int32_t (*npc_actor_kind_group)(Actor* actor);
    int32_t (*npc_actor_group_value)(Actor* actor);
    int16_t (*npc_actor_voice)(Actor* actor);
    int32_t (*handover_has_giver)();
    void (*bgm_start_kind2)(int32_t value);
    void (*bgm_stop_kind2)();
    void (*bgm_start_kind3)(int32_t song, int32_t value);
    void (*bgm_stop_kind3)(int32_t song, int32_t fade);
    void (*bgm_start_kind8)(int32_t value);
    void (*sound_set_voice_mode)(int32_t mode);
    void (*sound_set_speech_tone)(int32_t tone);
    int32_t (*player_voice_option)();
    const uint8_t* (*travel_block_name)();
};
extern MessageNeighbourHooks later_message_hooks;
// Shop: the common runtime flag that gives the second shop its other song.
int32_t bgm_shop_song_flag(void);
// Town evaluation: the daily update.
// Daily placements: the drop-off area, the no-planting zones, money spots and rocks, new weeds,
// the May markers, the variant quotas and the December variants.
// Museum: the buried fossils of the day.
// Police lost-and-found: the daily step.
// The start data's and the catch-up's calls into later modules: field make's town preparation,
// the town evaluation's streak, the police's and the snowmen's new-town records, the house map,
// pests and new-player step, the island's set-up and sync, the shop's arrival and state, the room
// rating's arrival, and the day steps of the post office, rocks and money, new-town trees,
// errands, calendar, houses, train, notice board, museum and morning items.
void field_make_town_prepare(void);
void house_new_player_step(int32_t player);
void errands_flag_clear(void);
void errand_day_step(void);
// Houses: the island cottage's room record set up.
// Town evaluation: the current rank. Structures: the train engine's car link and the car's
// engine link.
struct Actor;
void structure_train_link(Actor* engine, Actor* car);
// Calendar marks: whether a day carries a mark of a type for a player (-1: the current one).
// Notice board: the first free notice (15 when none); the font: whether it has a glyph for a
// character code.
int32_t font_accepts_char(uint8_t code);
// Museum: a letter addressed to the museum.
// Shop: a random furniture item of a furniture category (0x1EF8 when there is none).
uint16_t shop_random_furniture_of_category(int32_t category);
// Demo manager: the end of a demo that belongs to an actor, and row-column values of the request
// board (read back zero-extended; 0 outside 0-9).
void demo_end_for(Actor* actor);
uint16_t demo_board_get(int32_t row, int32_t column);
// Test hooks of the two calls above (unset: their least forms).
struct PlayerLaterHooks {
    void (*demo_end_for)(Actor* actor);
    uint16_t (*demo_board_get)(int32_t row, int32_t column);
};
extern PlayerLaterHooks later_player_hooks;
// Demo manager: the talk set-up words that the player's talk starts write (each acts while a
// talk runs) and the talker-ready signal.
int32_t demo_set_talk_message(int32_t number);
void demo_set_talk_voiced(int32_t value);
void demo_set_talker_ready(void);
void demo_set_talk_window_colour(const uint32_t* colour);
int32_t demo_set_talk_camera(int32_t mode);
// Test hook of the five calls above: each is reported by name with its value (unset: nothing).
extern void (*later_demo_talk_hook)(const char* name, int32_t value);
// Player checks and talks: the message of a net catch by creature id and of a fish catch by
// catch kind (least form 0).
int32_t m_player_net_catch_message(int32_t id);
int32_t m_player_fish_catch_message(int32_t kind);
