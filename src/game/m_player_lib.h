// The player library: the one door through which the rest of the game finds the player, asks
// its state, requests its actions at fixed priorities and fills the records the player reads.
#pragma once

#include <cstdint>

#include "game/padmgr.h"
#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

struct Actor;
struct PlayState;
struct PlayerActor;
struct SceneBankList;
struct Skeleton;

// ---- Module records --------------------------------------------------------------------------
struct PlayerDeferredRequest {
    int32_t action;
    int32_t pending;
    alignas(8) uint8_t values[40];
};
extern PlayerDeferredRequest player_deferred_request;

struct PlayerDemoPad {
    PlayStick stick;
    uint8_t pressed_a, held_a, pressed_b, held_b;
    uint16_t item;
};
extern PlayerDemoPad player_demo_pad;

// The border mode and what holds it off are the port's wide view flags.
int32_t& player_lib_border_mode(void);
int32_t& player_lib_border_mode_hold(void);
// Set by the area-edge block change: the next post-move step skips its field update.
extern uint8_t player_lib_skip_field_update;

// ---- Finding the player and its action (all answer 0, -1 or null without a player) ----------
// The game core reaches these four through its player table (player_lib_get_actor,
// player_lib_action, player_lib_requested_action, player_lib_request_service_2); these are the
// real answers installed there.
Actor* player_lib_get_actor_real(PlayState* play);
int32_t player_lib_action_real(PlayState* play);
int32_t player_lib_requested_action_real(PlayState* play);
int32_t player_lib_request_service_2_real(PlayState* play);
PlayerActor* player_lib_player(PlayState* play);
// The talk partner and value kept at the start of the action work in action 65 (null, 0 otherwise).
void player_lib_talk_partner(PlayerActor* player, Actor** partner, int32_t* value);
int32_t player_lib_item_shown(void);
int32_t player_lib_tool_kind_set(void);
// The held umbrella: in its state 6; its busy word set (0 without an umbrella).
int32_t player_lib_umbrella_state_6(void);
// While the player holds the rod: 1 when its float is in state 6.
int32_t player_lib_rod_in_state_6(void);
int32_t player_lib_umbrella_busy(PlayState* play);
// The cover flag of the player's held-item actor: 1 under a fully open umbrella.
int32_t player_lib_held_item_cover(PlayState* play);
int32_t player_lib_clock_mode(void);
int32_t player_lib_on_bed_or_chair(void);

int32_t player_lib_in_entry_state(PlayState* play);
int32_t player_lib_in_free_state(PlayState* play);
int32_t player_lib_in_pitfall(PlayState* play);
int32_t player_lib_in_exchange(PlayState* play);
int32_t player_lib_in_fish_landing(PlayState* play);
int32_t player_lib_in_net_catch(PlayState* play);
int32_t player_lib_in_furniture_move(PlayState* play);
int32_t player_lib_in_auto_walk(PlayState* play);
int32_t player_lib_pressing_switch(PlayState* play);
int32_t player_lib_exit_door_with_value(PlayState* play);
int32_t player_lib_action_target_is(PlayState* play, const void* pointer);

int32_t player_lib_raise_priority(PlayState* play, int32_t priority);
int32_t player_lib_in_or_requested_115(PlayState* play);
int32_t player_lib_in_or_requested_80(PlayState* play);
int32_t player_lib_in_or_requested_16(PlayState* play);
int32_t player_lib_in_or_requested_15(PlayState* play);
int32_t player_lib_in_or_requested_104(PlayState* play);

// ---- Control tests ---------------------------------------------------------------------------
int32_t player_lib_can_be_controlled(PlayState* play);
int32_t player_lib_can_request_17(PlayState* play);
// The demo manager's accept test of a demo type (1, 3, 5, 6, 7, 8, 16 ask the player; every other
// type is always accepted).
int32_t player_lib_can_request_for(PlayState* play, int32_t type);
int32_t player_lib_refresh_due(PlayState* play);
int32_t player_lib_free_play(void);
int32_t player_lib_can_talk(PlayState* play);
int32_t player_lib_any_action_button(void);
int32_t player_lib_has_deferred(void);
int32_t player_lib_border_mode_play(void);
int32_t player_lib_overlay_current(PlayState* play);
int32_t player_lib_field_ready(void);
int32_t player_lib_event_flag(void);
void player_lib_event_flag_set(void);
void player_lib_event_flag_clear(void);
int32_t player_lib_demo_mode(void);
void player_lib_set_demo_mode(int32_t value);
// The hold of a scripted scene on the player (1 on, 0 off): the event flag, and with it the
// library's demo mode, in which the player's walks out of the area raise its one-frame signal.
void player_lib_set_event_flag(int32_t value);

// ---- Request wrappers (fixed priorities; 0 without a player) ---------------------------------
int32_t player_lib_request_hold(PlayState* play);
int32_t player_lib_request_4(PlayState* play);
int32_t player_lib_request_after_talk(PlayState* play, int32_t flag, int32_t value);
int32_t player_lib_stop_snowball(PlayState* play);
int32_t player_lib_request_talk_hold(PlayState* play, Actor* partner, int32_t a, int32_t c);
int32_t player_lib_request_grab_furniture(PlayState* play, int32_t value, int32_t direction, const Vec3f* pos);
int32_t player_lib_request_exchange(PlayState* play, uint16_t item, int32_t extra);
int32_t player_lib_request_70(PlayState* play, uint16_t item, int32_t a, int32_t b, int32_t c);
int32_t player_lib_request_sit_down(PlayState* play, int32_t direction, const Vec3f* pos, int32_t value);
int32_t player_lib_request_close_furniture(PlayState* play);
int32_t player_lib_request_get_in_bed(PlayState* play, int32_t direction, const Vec3f* pos, int32_t a, int32_t b);
int32_t player_lib_request_freeze(PlayState* play);
int32_t player_lib_request_stand_still(PlayState* play);
int32_t player_lib_request_enter_door(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t kind, Actor* door);
void player_lib_request_enter_door_19(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t kind, Actor* door);
int32_t player_lib_request_exit_door(PlayState* play, int32_t a, int32_t b);
int32_t player_lib_request_carried(PlayState* play, const Vec3f* a, const Vec3f* b, uint16_t v, uint64_t w);
int32_t player_lib_request_go_and_talk(PlayState* play, const Vec3f* pos, uint16_t angle);
int32_t player_lib_request_house_enter_scene(PlayState* play, const Vec3f* pos, uint16_t angle);
int32_t player_lib_request_house_scene(PlayState* play, const Vec3f* pos, uint16_t angle);
int32_t player_lib_request_open_mailbox(PlayState* play, const Vec3f* pos, uint16_t angle);
int32_t player_lib_request_74(PlayState* play, int32_t value, void* pointer);
// Walk to (x, z) at a speed ratio; with value 0 the walk ends in a talk (action 74).
int32_t player_lib_request_75(PlayState* play, float x, float z, float ratio, int32_t value);
int32_t player_lib_request_go_to_spot(PlayState* play, const Vec3f* pos);
int32_t player_lib_request_go_and_talk_here(PlayState* play);
int32_t player_lib_request_demo_wait(PlayState* play);
int32_t player_lib_request_stung(PlayState* play);
int32_t player_lib_request_tree_wait(PlayState* play, float f, uint16_t v, uint8_t b);
int32_t player_lib_request_27(PlayState* play, uint16_t a, uint16_t b, int32_t value);
int32_t player_lib_request_push_snowball(PlayState* play, Actor* snowball);
int32_t player_lib_request_hit(PlayState* play, void* pointer);
int32_t player_lib_request_press_switch(PlayState* play, const Vec3f* pos, uint16_t angle);
int32_t player_lib_request_scene_move(PlayState* play, float x, float z, uint16_t angle);
int32_t player_lib_request_scene_turn(PlayState* play, const Vec3f* pos, uint16_t angle);
int32_t player_lib_request_fanfare(PlayState* play, int32_t value);
int32_t player_lib_request_demo_timer(PlayState* play);

// ---- Query wrappers (0 or null without a player) ---------------------------------------------
int32_t player_lib_scene_allows_control(PlayState* play);
uint16_t player_lib_front_structure(PlayState* play);
int32_t player_lib_in_free_action(PlayState* play);
int32_t player_lib_holds_pointer(PlayState* play, const void* pointer);
int32_t player_lib_axe_target(PlayState* play, Vec3f* out);
int32_t player_lib_shovel_target(PlayState* play, Vec3f* out);
int32_t player_lib_tool_point(PlayState* play, Vec3f* out);
int32_t player_lib_snowball_position(PlayState* play, Vec3f* out);
int32_t player_lib_action_flag_b(PlayState* play);
int32_t player_lib_not_stung_early(PlayState* play);
// The net's catch (44, 45, 47, 48) and setting it; the net head at the end of a swing.
Actor* player_lib_net_target(PlayState* play);
int32_t player_lib_set_net_target(PlayState* play, Actor* actor, int32_t kind);
int32_t player_lib_net_position(PlayState* play, Vec3f* out);
// The axe point lies in the position's unit; the position's unit was worked (shovel or axe).
int32_t player_lib_axe_target_unit(PlayState* play, const Vec3f* pos);
int32_t player_lib_unit_worked(PlayState* play, const Vec3f* pos);
// The player is hit (107, 108) by the pointer given with the request.
int32_t player_lib_call_last_service(PlayState* play, const void* pointer);
// The player pushes (102) or walks (104) this snowball.
int32_t player_lib_is_pushed_snowball(PlayState* play, Actor* snowball);
int32_t player_lib_is_walked_snowball(PlayState* play, Actor* snowball);
// Places the pushing player (102) behind its snowball at a facing and walking speed.
int32_t player_lib_set_snowball_motion(PlayState* play, const Vec3f* pos, int16_t angle, float speed);
// Queues the walk across the block edge `value` with the snowball at `offset` from the player.
int32_t player_lib_queue_auto_walk(PlayState* play, int32_t value, const Vec3f* offset);
// The go-and-talk walk (action 86) has reached its talk pose.
int32_t player_lib_talk_close(PlayState* play);
int32_t player_lib_block_exit_direction(PlayState* play, const Vec3f* pos, uint16_t stick_angle);

// ---- Setters ---------------------------------------------------------------------------------
void player_lib_set_held_pointer(PlayState* play, void* pointer);
PlayerActor* player_lib_clear_held_pointer(PlayState* play);
PlayerActor* player_lib_set_status_byte(PlayState* play, uint8_t value);
// The status byte that player_lib_set_status_byte writes (0 without a player).
uint8_t player_lib_status_byte(PlayState* play);
PlayerActor* player_lib_set_ride_angle(PlayState* play, int16_t angle);
PlayerActor* player_lib_set_glow(PlayState* play);
PlayerActor* player_lib_set_snowball_flag(PlayState* play, int32_t value);
int32_t player_lib_set_carried_speed(PlayState* play, float value);
int32_t player_lib_set_carried_end(PlayState* play);

// ---- Deferred requests -----------------------------------------------------------------------
void player_lib_deferred_clear(void);
void player_lib_defer_stand(void);
void player_lib_defer_bury(const Vec3f* pos, int32_t item, int32_t fanfare);
void player_lib_defer_give(int32_t a, int32_t b, int32_t c, int32_t d);
void player_lib_defer_talk(PlayState* play, void* partner);
void player_lib_defer_close_mailbox(void);
// The show-item forms of action 83: a balloon (form 2) by its index, a display actor (form 1)
// by item code and display value, a creature (form 0) at the point 7 units ahead of the player
// at its height + 13 with an item code.
void player_lib_defer_show_item_kind(int32_t fanfare, int32_t balloon_index);
void player_lib_defer_show_item_pair(int32_t fanfare, int16_t item, int16_t value);
void player_lib_defer_show_item_front(PlayState* play, int32_t fanfare, int32_t item);
void player_lib_defer_fanfare(void);
// The pre-move step's run of the record.
void player_lib_run_deferred(PlayerActor* player, PlayState* play);

// ---- Request board ---------------------------------------------------------------------------
void player_lib_set_demo_position(float x, float z, float ratio);
void player_lib_demo_position(float* x, float* z, float* ratio);
void player_lib_set_board_8(uint16_t value);
void player_lib_set_board_9(uint16_t value);
uint16_t player_lib_board_8(void);
uint16_t player_lib_board_9(void);

// ---- Title-demo pad --------------------------------------------------------------------------
void player_lib_demo_pad_clear(void);
// The title demo's pad playback: the game core's player_lib_demo_pad_set installs this.
void player_lib_demo_pad_set_real(int32_t a, int32_t b, float stick_x, float stick_y);
void player_lib_demo_pad_item(uint16_t item);
const PlayerDemoPad* player_lib_demo_pad(void);

// ---- Border mode -----------------------------------------------------------------------------
void player_lib_set_border_hold(int32_t hold);

// ---- Pockets of the current player -----------------------------------------------------------
int32_t player_lib_pocket_find_free(void);
int32_t player_lib_pocket_find_variant(uint16_t* code);

// ---- Pose set by another actor ---------------------------------------------------------------
// Sets the parts of the player's pose the mask names; kPlayerPoseAngleY: the facing angle (world
// and shape) only.
inline constexpr uint32_t kPlayerPoseAngleY = 0x20;
void player_set_pose(PlayState* play, const Vec3f* position, const RotAngles* angle, uint32_t mask);

// ---- The tree shake (action 89) ----------------------------------------------------------------
// Under way while the player shakes the tree of the unit under the point; a hit on the frame the
// shake lands (what hangs in the tree comes free).
bool player_lib_tree_shake_under_way(PlayState* play, const Vec3f* point);
bool player_lib_tree_shake_hit(PlayState* play, const Vec3f* point);
int32_t player_lib_pocket_find_bell_bag(uint16_t* code);

// ---- Actor searches near a point ------------------------------------------------------------
// A shown structure within the squared horizontal distance; an object of profile 88 within the
// squared distance; an object of profile 9 within 20 units in height and squared distance 1,521.
Actor* player_lib_find_structure_near(PlayState* play, const Vec3f* point, float limit_sq);
Actor* player_lib_find_actor_88_near(PlayState* play, const Vec3f* point, float limit_sq);
Actor* player_lib_find_actor_9_near(PlayState* play, const Vec3f* point);

// ---- Tables ----------------------------------------------------------------------------------
// Eye and mouth tracks come with the animation data; a data set registers them.
void player_lib_set_face_tracks(const uint8_t* const* eye, const uint8_t* const* mouth);
// Declares the eye and mouth tracks by animation as game data.
void player_lib_data_tables(void);
const uint8_t* player_lib_eye_track(int32_t animation);
const uint8_t* player_lib_mouth_track(int32_t animation);
int32_t player_lib_balloon_index(int32_t tool_kind);
void player_lib_swap_palette(uint8_t* palette);

// ---- Face and clothing textures --------------------------------------------------------------
// An eye or a mouth texture of the face bank, the face's palette, a cloth's texture and palette.
inline constexpr uint32_t kPlayerFacePartBytes = 256, kPlayerFacePaletteBytes = 32, kPlayerClothTextureBytes = 512,
                          kPlayerClothPaletteBytes = 32;
extern int32_t player_face_bank;
extern int32_t player_face_palette_bank[2];
extern int32_t player_cloth_bank[2];
extern int32_t player_cloth_palette_bank[2];
extern int32_t player_cloth_select;
extern int32_t player_face_palette_select;
int32_t m_player_face_set_index(void);
int32_t player_lib_sun_palette_offset(int32_t sun_level);
int32_t player_lib_bank_add(SceneBankList* list, int32_t kind, const uint8_t* source, uint32_t length,
                            int32_t from_disc);
void player_lib_banks_reset(void);
void player_lib_register_banks(PlayState* play);
void player_lib_load_face_textures(PlayState* play);
void player_lib_load_face_palette(PlayState* play);
void player_lib_change_cloth(PlayState* play, int32_t pattern);
void pattern_texture_load(uint8_t* texture, uint8_t* palette, int32_t pattern);
int32_t player_lib_is_stock_pattern(int32_t pattern);
void player_lib_set_cloth_item(uint8_t* cloth, uint16_t item);
void player_lib_set_player_cloth(uint8_t* record, uint16_t item);
uint8_t* player_lib_eye_texture(PlayState* play, int32_t index);
uint8_t* player_lib_mouth_texture(PlayState* play, int32_t index);
uint8_t* player_lib_face_bank_data(PlayState* play);
uint8_t* player_lib_face_palette_data(PlayState* play);
uint8_t* player_lib_cloth_data(PlayState* play);
uint8_t* player_lib_cloth_palette_data(PlayState* play);
int32_t player_lib_object_bank_id(void);
// The body skeleton of the current player's sex.
const Skeleton* player_lib_skeleton(void);
// The player's one-frame signal word (an area edge or an exit walk met in demo mode), which a
// staying house visitor reads as its talk-pending word; 0 without a player.
int32_t player_lib_talk_pending_word(void);
// The steps of registering the banks, in their order.
void player_lib_register_model_bank(PlayState* play);
void player_lib_register_cloth_texture(PlayState* play, int32_t slot, int32_t distance);
void player_lib_register_cloth_palette(PlayState* play, int32_t slot, int32_t distance);
void player_lib_register_face_bank(PlayState* play);
void player_lib_register_face_palette(PlayState* play, int32_t distance, int32_t slot);

// Least form of the test of the player actions after which the previous exit position is used
// again, actions no table names: none.
namespace least {
int32_t player_lib_action_keeps_place(PlayState* play);
} // namespace least
