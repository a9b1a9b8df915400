// The play state's and the actors' calls into modules that land later: each is its least form
// (nothing, none, or the plain answer its callers rely on).
#include "game/later_parts.h"
#include "game/m_actor.h"
#include "game/play.h"

void (*field_item_layer_swap)(void) = nullptr;

float m_collision_bg_ground_height_flat(const Vec3f* pos, float offset) { return pos->y - offset; }
void m_collision_bg_move_reset(void) {}
void m_collision_bg_clear_inner_area(void) {}
void m_collision_bg_clear_temp_obstacles(void) {}
void m_collision_bg_update_temp_obstacles(void) {}

void collider_status_init(ActorCollisionStatus* status) { *status = {}; }
void collider_check_list_ct(PlayState*) {}
void collider_check_list_dt(PlayState*) {}
void collider_check_run(PlayState*) {}
void collider_check_list_clear(PlayState*) {}

void play_capture_step(PlayState*) {}
void play_capture_grid_draw(PlayState*) {}
void play_capture_grid_free(PlayState*) {}

void post_office_frame(PlayState*) {}
int32_t post_office_count(void) { return 0; }
int32_t post_office_store(const uint8_t*) { return 0; }
void train_step(PlayState*) {}
void balloon_init(PlayState*) {}
void balloon_step(PlayState*) {}
void clock_window_init(PlayState*) {}
void clock_window_move(PlayState*) {}
void clock_window_draw(PlayState*) {}
void clock_window_free(PlayState*) {}
void hud_init(PlayState*) {}
void hud_move(PlayState*) {}
void hud_draw(PlayState*) {}
void house_select_current(int32_t) {}
void link_image_prepare(void) {}
void link_image_free(void) {}

uint16_t random_tool_codes(void) { return 0x2204; }
int32_t field_kind(void) { return 0; }
