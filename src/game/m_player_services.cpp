// The game core's player table filled with the player's real procedures.
#include "game/m_player_services.h"

#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/play.h"

// Builds the table of procedures through which the game core reaches the player, then installs it
// together with the actor profile. Most slots point straight at a player procedure. Captureless
// lambdas fill the slots that need an argument converted, a result dropped or combined, or the
// running play state supplied.
PlayerServices player_program_table(void) {
    // Value-initialised, so a slot left unassigned below does not hold an indeterminate pointer.
    PlayerServices s{};
    s.player_clothing_set = &player_lib_set_player_cloth;
    s.player_lib_wide_view_active = &player_lib_border_mode_play;
    s.player_lib_action = &player_lib_action_real;
    s.player_lib_get_actor = &player_lib_get_actor_real;
    s.player_lib_requested_action = &player_lib_requested_action_real;
    s.player_lib_status = &player_lib_status_byte;
    s.player_lib_scene_reset = &player_lib_demo_pad_clear;
    s.player_lib_scene_cleanup = &player_lib_banks_reset;
    s.player_lib_action_condition = &player_lib_in_auto_walk;
    // Gives 1 when either state holds; the fish landing test runs only if the net catch test
    // fails.
    s.player_lib_tool_action = [](PlayState* play) -> int32_t {
        return player_lib_in_net_catch(play) || player_lib_in_fish_landing(play) ? 1 : 0;
    };
    s.player_lib_request_service_2 = [](PlayState* play) { (void)player_lib_request_service_2_real(play); };
    s.player_lib_model_bank_set = &player_lib_register_model_bank;
    s.player_lib_clothing_texture_bank = &player_lib_register_cloth_texture;
    s.player_lib_clothing_palette_bank = &player_lib_register_cloth_palette;
    s.player_lib_work_bank = &player_lib_register_face_bank;
    s.player_lib_scene_setup = &player_lib_register_face_palette;
    // Only the low 16 bits survive the cast: 65537 arrives as 1.
    s.player_lib_demo_value_set = [](int32_t value) { player_lib_demo_pad_item(static_cast<uint16_t>(value)); };
    // x and y are widened without scaling, so -128 arrives as -128.0.
    s.player_lib_demo_pad_set = [](uint16_t a, uint16_t b, int8_t x, int8_t y) {
        player_lib_demo_pad_set_real(a, b, static_cast<float>(x), static_cast<float>(y));
    };
    s.player_lib_clock_display_state = &player_lib_clock_mode;
    // Reads play_running at each call, not when the table is built.
    s.player_lib_shown_item = []() -> uint16_t { return player_lib_front_structure(play_running); };
    s.player_lib_hud_ready = [](int32_t) -> int32_t { return player_lib_in_free_action(play_running); };
    return s;
}

// The table goes in before the profile is registered at index 0.
void install_player_actor(void) {
    install_player_services(player_program_table());
    m_actor_register_profile(0, &m_player_profile);
}
