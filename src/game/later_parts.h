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
int32_t room_light_is_on(int32_t n);
int32_t room_light_off(int32_t n);
int32_t room_light_on(int32_t n);
int32_t room_light_index(void);
int32_t room_current_light_off(void);
int32_t room_current_light_on(void);
int32_t room_current_light_default(void);
int32_t room_lights_init(int32_t mode);
// Daily growth: hide the items of the coming growth (after rain ended).
void growth_request_hidden_items(void);
// Start data: the start handler of an index for a player (flag 1: no play state yet), then the
// world's catch-up.
struct PlayState;
int32_t start_data_begin(PlayState* play, int32_t player, int32_t index, int32_t flag);
void start_data_catch_up(PlayState* play, int32_t argument, int32_t flag);
// Field step: the player-action edge state (the title sets 0).
void field_set_place_state(int32_t state);

// Sound wrappers: one sound step runs one sound frame; clearing the scene clears the interface's.
void sound_step(void);
void sound_scene_clear(void);

// Town record: the start flag and the town identity tests.
void mLd_StartFlagOn(void);
int32_t mLd_is_town_id(uint16_t id);
int32_t mLd_same_town_name(const uint8_t* a, const uint8_t* b);
// A 10-byte {name, id} town against another, and against this town.
int32_t mLd_same_town(const uint8_t* a, const uint8_t* b);
int32_t mLd_is_this_town(const uint8_t* town);

// Field step and turnip prices: the field's placement flag and the turnip week's update.
extern uint8_t field_place_flag;
void turnip_week_update(void);

// Rooms: furniture indexes and the furniture codes of goods shown as furniture.
int32_t ftr_item_to_index(uint16_t code);
uint16_t item_to_catalog_code(uint16_t code);

// Goods lists: one item of a goods kind from a list type (0: none).
uint16_t shop_pick_item(int32_t goods_kind, int32_t list_type);
// Field: a random fruit of another town.
uint16_t field_random_native_other_item(void);

// Houses: the house record of player n and the house module's check of that player.
uint8_t* house_of_player(int32_t n);
int32_t house_player_check(int32_t n);

// Errands: clears a player's errands and large errands.
void errand_clear_all(uint8_t* errands, int32_t count);
void errand_large_clear_all(uint8_t* errands, int32_t count);

// Field model and background collision queries of the view and the camera.
struct Vec3f;
uint16_t field_current_id(void);
int32_t field_pos_to_block(int32_t* column, int32_t* row, const Vec3f* pos);
int32_t field_block_local_to_world(Vec3f* out, const Vec3f* local, int32_t column, int32_t row);
float field_camera_extent_x(void);
float field_camera_extent_z(void);
int32_t field_pos_to_unit(int32_t* ux, int32_t* uz, const Vec3f* pos);
int32_t field_find_block_of_kind(int32_t* column, int32_t* row, uint32_t mask);
uint32_t m_collision_bg_attr_at_unit(int32_t ux, int32_t uz);
float m_collision_bg_height_at_unit(int32_t ux, int32_t uz);
