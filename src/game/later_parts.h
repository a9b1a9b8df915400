// Entry points of game modules that the frame loop and the boot call but that are built by
// later parts of the game: each is empty (or its least form) until its module lands.
#pragma once

#include <cstdint>

struct GameState;
struct GamePad;

// Pad manager and rumble.
void padmgr_init(void);
void padmgr_Create(void* queue, int32_t a, int32_t b, void* stack);
void padmgr_read(GamePad* pads, int32_t mode);
void padmgr_no_input(GamePad* pads);
void rumble_record_clear(void);
void rumble_state_start(void);
void rumble_state_end(void);
void rumble_stop_all(void);

// Game clock, music selection and the music request list.
void bgm_boot(void);
void bgm_state_start(void);
void bgm_state_end(void);
void bgm_main(void);
void bgm_reset(void);
// Music request list: a silent leading entry that fades the music out over the frames given.
void bgm_start_kind1(int32_t fade);
// Music request list: a song started with a cut fade.
void bgm_start_kind3(int32_t song, int32_t fade);
// Background collision: the ground height under a position with the ground's slope angles
// (tilt may be null), and the flat height from the unit heights alone.
struct RotAngles;
struct Vec3f;
float m_collision_bg_ground_height(RotAngles* tilt, const Vec3f* pos, float offset);
float m_collision_bg_ground_height_flat(const Vec3f* pos, float offset);
// Rooms: the light bits of the light rooms (0-12) and the current scene's light room.
// Daily growth: hide the items of the coming growth (after rain ended).
void growth_request_hidden_items(void);
// Start data: the start handler of an index for a player (flag 1: no play state yet), then the
// world's catch-up.
struct PlayState;
int32_t start_data_begin(PlayState* play, int32_t player, int32_t index, int32_t flag);
void start_data_catch_up(PlayState* play, int32_t argument, int32_t flag);
// Field step: the player-action edge state (the title sets 0).

// Sound wrappers: one sound step runs one sound frame; clearing the scene clears the interface's.
void sound_step(void);
void sound_scene_clear(void);

// Goods lists: one item of a goods kind from a list type (0: none).
uint16_t shop_pick_item(int32_t goods_kind, int32_t list_type);

// Houses: the house record of player n and the house module's check of that player.
uint8_t* house_of_player(int32_t n);
int32_t house_player_check(int32_t n);

// Background collision queries of the camera.
struct Vec3f;
uint32_t m_collision_bg_attr_at_unit(int32_t ux, int32_t uz);
float m_collision_bg_height_at_unit(int32_t ux, int32_t uz);
// Field: item write-back, the nine-position search for an empty unit, the per-frame step with the
// player's position, the actor block of the player and the pending item-layer swap (null: none).
struct PlayState;
struct GraphContext;
struct ActorCollisionStatus;
extern void (*field_item_layer_swap)(void);
// Background collision: flat ground height, moving objects, inner area, temporary obstacles.
float m_collision_bg_ground_height_flat(const Vec3f* pos, float offset);
void m_collision_bg_move_reset(void);
void m_collision_bg_clear_inner_area(void);
void m_collision_bg_clear_temp_obstacles(void);
void m_collision_bg_update_temp_obstacles(void);
// Object collision.
void collider_status_init(ActorCollisionStatus* status);
void collider_check_list_ct(PlayState* play);
void collider_check_list_dt(PlayState* play);
void collider_check_run(PlayState* play);
void collider_check_list_clear(PlayState* play);
// Texture animation.
// Environment, weather and wind.
// Transitions and the colour fade.
void play_capture_step(PlayState* play);
void play_capture_grid_draw(PlayState* play);
void play_capture_grid_free(PlayState* play);
// Title demo.
// The town's play-time modules: museum scene set-up, post office, train and balloons, notice
// board, on-screen clock, HUD, houses and the hand-held link image.
void post_office_frame(PlayState* play);
int32_t post_office_count(void);
int32_t post_office_store(const uint8_t* letter);
void train_step(PlayState* play);
void balloon_init(PlayState* play);
void balloon_step(PlayState* play);
void clock_window_init(PlayState* play);
void clock_window_move(PlayState* play);
void clock_window_draw(PlayState* play);
void clock_window_free(PlayState* play);
void hud_init(PlayState* play);
void hud_move(PlayState* play);
void hud_draw(PlayState* play);
void house_select_current(int32_t house_no);
void link_image_prepare(void);
void link_image_free(void);
// Goods lists: a random tool code 0x2204 to 0x2223.
uint16_t random_tool_codes(void);
// Field make: the kind of the built field (0 outdoors).
int32_t field_kind(void);

// Music request list: the sound scene type and the music variation.
void bgm_set_sound_scene(int32_t mode);
void bgm_request_variation(int32_t value);
// Shop: the block model and item layout of the shop's interior.
uint16_t shop_block_model(void);
uint16_t shop_block_layout(void);
// Lighthouse week: event flag 32 and whether the special event window is open today.
int32_t lighthouse_flag32_set(void);
int32_t lighthouse_window_open(void);
// Background collision: the attribute wear (0, 1 -> 2; 4, 5 -> 6 in bits 26-31), the flattening
// of a unit to its flat height, the ground attribute groups d and i, whether the ground under a
// position takes items, and the per-scene work records.
void m_collision_bg_attr_wear(uint32_t* attr);
void m_collision_bg_flatten_unit_at_unit(int32_t ux, int32_t uz);
int32_t m_collision_bg_attr_group_d(uint32_t attribute);
int32_t m_collision_bg_item_placeable_at(const Vec3f* position);
int32_t m_collision_bg_attr_group_i_at(const Vec3f* position);
void m_collision_bg_scene_clear(void);
// The low property bits of a ground attribute.
int32_t m_collision_bg_attr_property(uint32_t attribute);
// The ground class of an attribute word (attribute 63 looked up at a unit of block (0, 0)).
int32_t m_collision_bg_ground_class(uint32_t attr, int32_t unit);
// Police lost-and-found: keeps a replaced item.
void police_add_lost_item(uint16_t code);
// Daily growth and placements: the steps run at field build; the villagers' day set-up.
void field_growth_hooks_at_build(void);
void field_villager_day_setup(void);
// Morning items beside trees and the save-data spot check, stepped by the field each frame.
void field_daily_item_step(const Vec3f* player_pos);
void save_check_spot(const Vec3f* player_pos);
// Villagers: the floor and wall of the visited villager's room.
int32_t npc_visit_floor(void);
int32_t npc_visit_wall(void);
// Houses: the player who owns house h (-1 none).
int32_t house_find_owner(int32_t house);
// Houses: a house record back to its set-up values.
void house_init(int32_t house);
// Villagers: whether a villager record remembers a player of this town, and its clothing.
int32_t npc_remembers_town(const uint8_t* record);
uint16_t npc_record_clothing(const uint8_t* record);
// Scene 49: the guest bit of the other town's record when it belongs to the named town, else
// null.
uint8_t* scene49_guest_bit(void);
// The managers' bank reload calls after a menu closes.
void scene_managers_reload(void);
// Background collision: whether a ground kind (attribute bits 26-31) takes items.
int32_t m_collision_bg_attr_item_placeable(uint32_t kind);
// Shop: a random furniture item of a furniture category (0x1EF8 when there is none).
uint16_t shop_random_furniture_of_category(int32_t category);
// Goods lists: a furniture item the player's catalogue lacks (list type 5 or 3 of kind 0).
uint16_t pick_missing_furniture(int32_t player);
// Background collision: the shape index 0-24 of a unit of a block (-1 none).
int32_t m_collision_bg_unit_shape_at_block(int32_t block_x, int32_t block_z, int32_t unit_x, int32_t unit_z);
