// Entry points of game modules that the frame loop and the boot call but that are built by
// later parts of the game: each is empty (or its least form) until its module lands.
#pragma once

#include <cstdint>

#include "game/later_parts_registry.h"
#include "port/save/save_records.h"

struct GameState;
struct GamePad;
struct Vec3f;

// The stand-in slots of the program's tables, put in by each table's builder before its real calls.
struct AssetServices;
struct ControlServices;
struct FurnitureServices;
struct MenuServices;
struct MenuRuntime;
void later_asset_slots(AssetServices& s);
void later_control_slots(ControlServices& s);
void later_furniture_slots(FurnitureServices& s);
void later_menu_slots(MenuServices& s);
void later_menu_runtime_slots(MenuRuntime& s);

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

// What the message window uses of the demo manager, the hand-over control, the music manager and
// the sound wrappers. Each forwards to its hook in later_message_hooks when a test sets one, else
// gives its least answer.
struct Actor;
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
// The catch-up's call into the villager request control: its errand flag pair cleared.
void errands_flag_clear(void);
// Houses: the island cottage's room record set up.
// Town evaluation: the current rank. Structures: the train engine's car link and the car's
// engine link.
struct Actor;
void structure_train_link(Actor* engine, Actor* car);
// The town stand-ins forward to these hooks when a test sets one.
struct TownNeighbourHooks {
    void (*structure_train_link)(Actor* engine, Actor* car);
};
extern TownNeighbourHooks later_town_hooks;
// Calendar marks: whether a day carries a mark of a type for a player (-1: the current one).
// Notice board: the first free notice (15 when none); the font: whether it has a glyph for a
// character code.
int32_t font_accepts_char(uint8_t code);
// Museum: a letter addressed to the museum.
// Shop: a random furniture item of a furniture category (0x1EF8 when there is none).
uint16_t shop_random_furniture_of_category(int32_t category);

// Design-choice window (kind 23): the design record at a display slot, from the window's working
// copy while it serves as the storage's backdrop (least form: the current player's record).
struct submenu_manager;
uint8_t* submenu_design_record(submenu_manager* manager, int32_t slot);

// What the demo manager and the town events use of the player (through test hooks): the request test, the talk hold
// toward a partner with a turn parameter, the end-of-talk request (plain end with the flag, the
// timed end with a value, else the stand), the door entry at priority 7 and 19 with its raise, the
// running door entry's actor, the held-pointer test and whether the player may be controlled.
struct Vec3f;
int32_t demo_player_request_allowed(PlayState* play, int32_t action, int32_t priority);
int32_t demo_player_lib_request_talk_hold(PlayState* play, Actor* partner, int32_t turn);
int32_t demo_player_lib_request_after_talk(PlayState* play, int32_t flag, int32_t value);
int32_t demo_player_lib_request_enter_door(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                           Actor* door);
void demo_player_lib_request_enter_door_19(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                           Actor* door);
int32_t demo_player_lib_in_or_requested_16(PlayState* play);
Actor* demo_player_get_door_actor(PlayState* play);
int32_t demo_player_lib_holds_pointer(PlayState* play, void* pointer);
int32_t demo_player_lib_can_be_controlled(PlayState* play);
// The music manager's scene-change state.
void bgm_scene_change(void);
// The town's side of the event calendar: the timed special record (set, its date test, clear), the
// town's exception states, the ceremony word (-1 none), the visitor's data record, the day byte of
// the town data and the play state's scene-entry flag.
int32_t town_timed_record_set(void);
int32_t town_timed_record_date_test(void);
void town_timed_record_clear(void);
int32_t town_in_exception_state(void);
int32_t ceremony_word(void);
void visitor_data_clear(void);
int32_t town_event_day_byte(void);
int32_t play_scene_entry_flag(void);
int32_t event_timer_running(void);
void event_timer_expire(void);
// Each of the calls above forwards to its hook here when a test sets one, else gives its least
// answer.
struct EventNeighbourHooks {
    int32_t (*m_player_request_allowed)(PlayState* play, int32_t action, int32_t priority);
    int32_t (*player_lib_request_talk_hold)(PlayState* play, Actor* partner, int32_t turn);
    int32_t (*player_lib_request_after_talk)(PlayState* play, int32_t flag, int32_t value);
    int32_t (*player_lib_request_enter_door)(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                             Actor* door, int32_t priority);
    int32_t (*player_lib_in_or_requested_16)(PlayState* play);
    Actor* (*m_player_get_door_actor)(PlayState* play);
    int32_t (*player_lib_holds_pointer)(PlayState* play, void* pointer);
    int32_t (*player_lib_can_be_controlled)(PlayState* play);
    void (*bgm_scene_change)();
    int32_t (*town_timed_record_set)();
    int32_t (*town_timed_record_date_test)();
    void (*town_timed_record_clear)();
    int32_t (*town_in_exception_state)();
    int32_t (*ceremony_word)();
    void (*visitor_data_clear)();
    int32_t (*town_event_day_byte)();
    int32_t (*play_scene_entry_flag)();
};
extern EventNeighbourHooks later_event_hooks;
// Player checks and counters used by the held-item and frame-service code (built with the
// player's checks, m_player_check.h) and the shovel's dig decision (an action 58-62 with its
// target, or -1).
struct PlayerActor;
struct PlayState;
struct Actor;
void m_player_sun_fix_date(void);
void m_player_sun_grace(void);
void m_player_sun_fade_check(PlayerActor* player);
void m_player_sun_count(PlayerActor* player);
void m_player_repeat_timer(PlayerActor* player, PlayState* play);
uint16_t m_player_shake_target(PlayerActor* player, Vec3f* out);
uint16_t* m_player_unit_item_near(const Vec3f* position, float distance_sq, float height);
void m_player_tree_effect(PlayState* play, uint16_t item, int32_t mode, int32_t ux, int32_t uz);
int32_t m_player_shovel_decision(PlayerActor* player, PlayState* play, bool second_shovel, Vec3f* target,
                                 uint16_t* item, Actor** actor);
bool m_player_shake_check(PlayState* play);
bool m_player_pick_up_check(PlayState* play);
bool m_player_gesture_check(PlayState* play, bool only_update);
void m_player_cue_step(PlayerActor* player, PlayState* play, float frame_before);
void m_player_talk_start_fish(Actor* actor, PlayState* play);
// The fishing camera steps: back to the normal camera, looking at the float, looking at the
// player (least forms: nothing).
void m_player_camera_fishing_reset(PlayerActor* player, PlayState* play);
void m_player_camera_look_float(PlayerActor* player, PlayState* play);
void m_player_camera_look_player(PlayerActor* player, PlayState* play);
