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
// Field: item write-back, the nine-position search for an empty unit, the per-frame step with the
// player's position, the actor block of the player and the pending item-layer swap (null: none).
struct PlayState;
struct GraphContext;
struct ActorCollisionStatus;
void field_set_item_at_pos(uint16_t item, const Vec3f* pos);
int32_t field_find_empty_unit_around(const Vec3f* pos, Vec3f* out);
void field_move(const Vec3f* player_pos);
void field_set_actor_block(PlayState* play, const Vec3f* pos, int32_t keep);
extern void (*field_item_layer_swap)(void);
void field_place_state_step(void);
void field_make(PlayState* play);
void field_release(void);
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
// Point lights: a light set for one actor, its lights and their commands, the glow halos.
struct LightSet;
LightSet* light_set_begin(PlayState* play);
void light_collect(LightSet* lights, PlayState* play, const Vec3f* position);
void light_emit(LightSet* lights, GraphContext* graph);
void light_draw_halos(PlayState* play);
void light_context_init(PlayState* play);
// Texture animation.
void texanim_counter_step(PlayState* play);
// Environment, weather and wind.
void env_init(PlayState* play);
void env_move(PlayState* play);
void env_room_light_move(PlayState* play);
void wind_move(void);
// Scene data and object banks.
void scene_run_data(PlayState* play);
void scene_banks_mark_resident(PlayState* play);
// Transitions and the colour fade.
void play_transition_step(PlayState* play);
void play_transition_end(PlayState* play);
void play_transition_draw(PlayState* play);
void play_capture_step(PlayState* play);
void play_capture_grid_draw(PlayState* play);
void play_capture_grid_free(PlayState* play);
void colour_fade_start(PlayState* play, int32_t type, uint32_t rgba);
void colour_fade_move(PlayState* play, int32_t divisor);
void colour_fade_draw(PlayState* play);
// Title demo.
void title_demo_clock_restore(void);
void title_demo_setup(PlayState* play);
void title_demo_step(PlayState* play);
// The town's play-time modules: museum scene set-up, post office, train and balloons, notice
// board, on-screen clock, HUD, houses and the hand-held link image.
void museum_scene_setup(PlayState* play);
void post_office_frame(PlayState* play);
int32_t post_office_count(void);
int32_t post_office_store(const uint8_t* letter);
void train_step(PlayState* play);
void balloon_init(PlayState* play);
void balloon_step(PlayState* play);
void board_update(PlayState* play);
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
// Debug displays: the queued debug shapes drawn into the lists.
void debug_display_draw(GraphContext* graph);
