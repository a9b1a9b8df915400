/*
 * Stands between the game core and the player character's module. A plain function looks up the
 * current table and passes its arguments and result through unchanged, so callers never hold a
 * table pointer and a table installed later takes effect at the next call. The table is filled
 * from player_program_table() at the first lookup and then lives as long as the program.
 */
#include "game/svc_player.h"
#include "game/svc_table.h"

PlayerServices& player_services() { return service_table<PlayerServices, player_program_table>(); }
// Overwrites the whole table by value, so an entry left null in the new one does not fall back to
// the default. The caller's own table need not outlive the call.
void install_player_services(const PlayerServices& table) { player_services() = table; }

void player_clothing_set(uint8_t* record, uint16_t item) { player_services().player_clothing_set(record, item); }
int32_t player_lib_wide_view_active(void) { return player_services().player_lib_wide_view_active(); }
int32_t player_lib_action(PlayState* play) { return player_services().player_lib_action(play); }
Actor* player_lib_get_actor(PlayState* play) { return player_services().player_lib_get_actor(play); }
int32_t player_lib_requested_action(PlayState* play) { return player_services().player_lib_requested_action(play); }
uint8_t player_lib_status(PlayState* play) { return player_services().player_lib_status(play); }
// Has no table entry of its own: it is worked out from player_lib_status, so replacing that entry
// changes both answers. A status of 0x80 gives 0 and 0x7F gives 1.
int32_t player_lib_flag_clear(PlayState* play) { return (player_lib_status(play) & 0x80) == 0 ? 1 : 0; }
void player_lib_scene_reset(void) { player_services().player_lib_scene_reset(); }
void player_lib_scene_cleanup(void) { player_services().player_lib_scene_cleanup(); }
int32_t player_lib_action_condition(PlayState* play) { return player_services().player_lib_action_condition(play); }
int32_t player_lib_tool_action(PlayState* play) { return player_services().player_lib_tool_action(play); }
void player_lib_request_service_2(PlayState* play) { player_services().player_lib_request_service_2(play); }
void player_lib_model_bank_set(PlayState* play) { player_services().player_lib_model_bank_set(play); }
void player_lib_clothing_texture_bank(PlayState* play, int32_t slot, int32_t offset) {
    player_services().player_lib_clothing_texture_bank(play, slot, offset);
}
void player_lib_clothing_palette_bank(PlayState* play, int32_t slot, int32_t offset) {
    player_services().player_lib_clothing_palette_bank(play, slot, offset);
}
void player_lib_work_bank(PlayState* play) { player_services().player_lib_work_bank(play); }
void player_lib_scene_setup(PlayState* play, int32_t offset, int32_t slot) {
    player_services().player_lib_scene_setup(play, offset, slot);
}
void player_lib_demo_value_set(int32_t value) { player_services().player_lib_demo_value_set(value); }
void player_lib_demo_pad_set(uint16_t button1, uint16_t button2, int8_t stick_x, int8_t stick_y) {
    player_services().player_lib_demo_pad_set(button1, button2, stick_x, stick_y);
}
int32_t player_lib_clock_display_state(void) { return player_services().player_lib_clock_display_state(); }
uint16_t player_lib_shown_item(void) { return player_services().player_lib_shown_item(); }
int32_t player_lib_hud_ready(int32_t value) { return player_services().player_lib_hud_ready(value); }
