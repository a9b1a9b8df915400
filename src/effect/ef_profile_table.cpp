// The effect type table: every type's make, ct, move and draw, its kill timer, chained type and
// cull distance, and the single-instance and once-per-frame bytes.
#include "effect/ef_effect.h"
#include "effect/ef_shine.h"
#include "effect/ef_flying.h"
#include "effect/ef_scene_effects.h"
#include "effect/ef_night.h"
#include "effect/ef_hanabi.h"
#include "effect/ef_coin.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_types.h"
#include "effect/ef_mark_types.h"

namespace {

// A row holds make, ct, move, draw, kill timer, chained type and cull distance, and its place is
// the type number. Kill timer -2 makes ef_kill leave the type alone, -1 ends it at once, and a
// positive number is the frames left for closing, such as 24 for POP_UP_HOLE. 255 stands for no
// chain; JOY_GLOW names 14 (JOY_SPARKS) and SCHEME 17 (SCHEME_SPARKLE). The cull distance is the
// limit per axis from the player. Moving a row gives its behaviour to another type number, so the
// numbers at the row ends must stay in step with the constants.
const effect_profile kProfiles[kEffectTypes] = {
    {&ef_shock_mark_make, &ef_shock_mark_ct, &ef_shock_mark_move, &ef_shock_mark_draw, -2, 255, 800.0f}, // 0 SHOCK_MARK
    {&ef_dust_billow_make, &ef_dust_billow_ct, &ef_dust_billow_move, &ef_dust_billow_draw, -2, 255,
     kEffectNeverCulled},                                                                              // 1 DUST_BILLOW
    {&ef_anger_mark_make, &ef_anger_mark_ct, &effect_proc_none, &ef_anger_mark_draw, -2, 255, 800.0f}, // 2 ANGER_MARK
    {&ef_laugh_make, &ef_laugh_ct, &ef_laugh_move, &ef_laugh_draw, -1, 255, 800.0f},                   // 3 LAUGH
    {&ef_side_mark_make, &ef_side_mark_ct, &ef_side_mark_move, &ef_side_mark_draw, -2, 255, 800.0f},   // 4 SIDE_MARK
    {&ef_water_spray_make, &ef_water_spray_ct, &effect_proc_none, &ef_water_spray_draw, -2, 255,
     800.0f}, // 5 WATER_SPRAY
    {&ef_question_mark_make, &ef_question_mark_ct, &ef_question_mark_move, &ef_question_mark_draw, -2, 255,
     800.0f}, // 6 QUESTION_MARK
    {&ef_exclamation_mark_make, &ef_exclamation_mark_ct, &effect_proc_none, &ef_exclamation_mark_draw, -2, 255,
     800.0f}, // 7 EXCLAMATION_MARK
    {&ef_sweat_emitter_make, &ef_sweat_emitter_ct, &ef_sweat_emitter_move, &effect_proc_none, -1, 255,
     800.0f}, // 8 SWEAT_EMITTER
    {&ef_sweat_drop_make, &ef_sweat_drop_ct, &ef_sweat_drop_move, &ef_sweat_drop_draw, -1, 255, 800.0f}, // 9 SWEAT_DROP
    {&ef_thought_bubble_make, &ef_thought_bubble_ct, &ef_thought_bubble_move, &ef_thought_bubble_draw, 7, 255,
     800.0f}, // 10 THOUGHT_BUBBLE
    {&ef_gloom_mark_make, &ef_gloom_mark_ct, &ef_gloom_mark_move, &ef_gloom_mark_draw, 10, 255,
     800.0f},                                                                                          // 11 GLOOM_MARK
    {&ef_shiver_make, &ef_shiver_ct, &ef_shiver_move, &ef_shiver_draw, -1, 255, 800.0f},               // 12 SHIVER
    {&ef_joy_glow_make, &ef_joy_glow_ct, &ef_joy_glow_move, &ef_joy_glow_draw, 72, 14, 800.0f},        // 13 JOY_GLOW
    {&ef_joy_sparks_make, &ef_joy_sparks_ct, &ef_joy_sparks_move, &effect_proc_none, -1, 255, 800.0f}, // 14 JOY_SPARKS
    {&ef_joy_spark_make, &ef_joy_spark_ct, &ef_joy_spark_move, &ef_joy_spark_draw, -1, 255, 800.0f},   // 15 JOY_SPARK
    {&ef_scheme_make, &ef_scheme_ct, &ef_scheme_move, &ef_scheme_draw, -2, 17, 800.0f},                // 16 SCHEME
    {&ef_scheme_sparkle_make, &ef_scheme_sparkle_ct, &ef_scheme_sparkle_move, &ef_scheme_sparkle_draw, -1, 255,
     800.0f}, // 17 SCHEME_SPARKLE
    {&ef_wind_gust_make, &ef_wind_gust_ct, &ef_wind_gust_move, &ef_wind_gust_draw, -2, 255, 800.0f}, // 18 WIND_GUST
    {&ef_wind_leaf_make, &ef_wind_leaf_ct, &ef_wind_leaf_move, &ef_wind_leaf_draw, -2, 255, 800.0f}, // 19 WIND_LEAF
    {&ef_heart_emitter_make, &ef_heart_emitter_ct, &ef_heart_emitter_move, &effect_proc_none, -1, 255,
     800.0f}, // 20 HEART_EMITTER
    {&ef_floating_heart_make, &ef_floating_heart_ct, &ef_floating_heart_move, &ef_floating_heart_draw, -1, 255,
     800.0f}, // 21 FLOATING_HEART
    {&ef_huff_emitter_make, &ef_huff_emitter_ct, &ef_huff_emitter_move, &effect_proc_none, -1, 255,
     800.0f}, // 22 HUFF_EMITTER
    {&ef_huff_steam_make, &ef_huff_steam_ct, &ef_huff_steam_move, &ef_huff_steam_draw, -2, 255,
     800.0f},                                                                                          // 23 HUFF_STEAM
    {&ef_huff_flash_make, &ef_huff_flash_ct, &effect_proc_none, &ef_huff_flash_draw, -2, 255, 800.0f}, // 24 HUFF_FLASH
    {&ef_tears_emitter_make, &ef_tears_emitter_ct, &ef_tears_emitter_move, &effect_proc_none, -1, 255,
     800.0f},                                                                                        // 25 TEARS_EMITTER
    {&ef_tear_drop_make, &ef_tear_drop_ct, &ef_tear_drop_move, &ef_tear_drop_draw, -2, 255, 800.0f}, // 26 TEAR_DROP
    {&ef_idea_bulb_make, &ef_idea_bulb_ct, &ef_idea_bulb_move, &ef_idea_bulb_draw, -2, 255, 800.0f}, // 27 IDEA_BULB
    {&ef_idea_glow_make, &ef_idea_glow_ct, &effect_proc_none, &ef_idea_glow_draw, -2, 255, 800.0f},  // 28 IDEA_GLOW
    {&ef_heartbreak_make, &ef_heartbreak_ct, &ef_heartbreak_move, &ef_heartbreak_draw, -2, 255,
     800.0f}, // 29 HEARTBREAK
    {&ef_cold_sweat_make, &ef_cold_sweat_ct, &ef_cold_sweat_move, &ef_cold_sweat_draw, -1, 255,
     800.0f}, // 30 COLD_SWEAT
    {&ef_walk_effect_set_make, &ef_walk_effect_set_ct, &effect_proc_none, &effect_proc_none, -2, 255,
     800.0f}, // 31 WALK_EFFECT_SET
    {&ef_music_note_make, &ef_music_note_ct, &ef_music_note_move, &ef_music_note_draw, -2, 255,
     800.0f}, // 32 MUSIC_NOTE
    {&ef_love_heart_make, &ef_love_heart_ct, &ef_love_heart_move, &ef_love_heart_draw, -2, 255,
     800.0f}, // 33 LOVE_HEART
    {&ef_anger_puff_make, &ef_anger_puff_ct, &ef_anger_puff_move, &ef_anger_puff_draw, -1, 255,
     800.0f}, // 34 ANGER_PUFF
    {&ef_train_smoke_make, &ef_train_smoke_ct, &ef_train_smoke_move, &ef_train_smoke_draw, -2, 255,
     800.0f}, // 35 TRAIN_SMOKE
    {&ef_sleep_emitter_make, &ef_sleep_emitter_ct, &ef_sleep_emitter_move, &effect_proc_none, -1, 255,
     800.0f},                                                                                // 36 SLEEP_EMITTER
    {&ef_sleep_z_make, &ef_sleep_z_ct, &ef_sleep_z_move, &ef_sleep_z_draw, -2, 255, 800.0f}, // 37 SLEEP_Z
    {&ef_hanabi_y_make, &ef_hanabi_y_ct, &ef_hanabi_y_move, &ef_hanabi_y_draw, -2, 255,
     kEffectNeverCulled}, // 38 HANABI_Y
    {&ef_hanabi_b_make, &ef_hanabi_b_ct, &ef_hanabi_b_move, &ef_hanabi_b_draw, -2, 255,
     kEffectNeverCulled}, // 39 HANABI_B
    {&ef_hanabi_b_double_make, &ef_hanabi_b_double_ct, &ef_hanabi_b_double_move, &ef_hanabi_b_double_draw, -2, 255,
     kEffectNeverCulled}, // 40 HANABI_B_DOUBLE
    {&ef_hanabi_h_make, &ef_hanabi_h_ct, &ef_hanabi_h_move, &ef_hanabi_h_draw, -2, 255,
     kEffectNeverCulled}, // 41 HANABI_H
    {&ef_hanabi_set_make, &ef_hanabi_set_ct, &ef_hanabi_set_move, &effect_proc_none, -2, 255,
     kEffectNeverCulled}, // 42 HANABI_SET
    {&ef_hanabi_switch_make, &ef_hanabi_switch_ct, &ef_hanabi_switch_move, &effect_proc_none, -1, 255,
     kEffectNeverCulled},                                                                            // 43 HANABI_SWITCH
    {&ef_footprint_make, &ef_footprint_ct, &ef_footprint_move, &ef_footprint_draw, -2, 255, 800.0f}, // 44 FOOTPRINT
    {&ef_turn_footprint_make, &ef_turn_footprint_ct, &effect_proc_none, &ef_turn_footprint_draw, -2, 255,
     800.0f}, // 45 TURN_FOOTPRINT
    {&ef_cross_mark_make, &ef_cross_mark_ct, &effect_proc_none, &ef_cross_mark_draw, -2, 255, 800.0f}, // 46 CROSS_MARK
    {&ef_ground_burst_set_make, &ef_ground_burst_set_ct, &effect_proc_none, &effect_proc_none, -2, 255,
     800.0f}, // 47 GROUND_BURST_SET
    {&ef_screen_text_make, &ef_screen_text_ct, &effect_proc_none, &ef_screen_text_draw, -2, 255,
     800.0f}, // 48 SCREEN_TEXT
    {&ef_snow_splash_make, &ef_snow_splash_ct, &ef_snow_splash_move, &ef_snow_splash_draw, -2, 255,
     800.0f}, // 49 SNOW_SPLASH
    {&ef_hole_glow_make, &ef_hole_glow_ct, &ef_hole_glow_move, &ef_hole_glow_draw, 60, 255,
     kEffectNeverCulled},                                                                            // 50 HOLE_GLOW
    {&ef_tree_leaf_make, &ef_tree_leaf_ct, &ef_tree_leaf_move, &ef_tree_leaf_draw, -2, 255, 800.0f}, // 51 TREE_LEAF
    {&ef_winter_twig_make, &ef_winter_twig_ct, &ef_winter_twig_move, &ef_winter_twig_draw, -2, 255,
     800.0f}, // 52 WINTER_TWIG
    {&ef_ground_impact_set_make, &ef_ground_impact_set_ct, &effect_proc_none, &effect_proc_none, -2, 255,
     800.0f}, // 53 GROUND_IMPACT_SET
    {&ef_body_print_make, &ef_body_print_ct, &ef_body_print_move, &ef_body_print_draw, -2, 255,
     800.0f}, // 54 BODY_PRINT
    {&ef_step_effect_set_make, &ef_step_effect_set_ct, &effect_proc_none, &effect_proc_none, -2, 255,
     800.0f}, // 55 STEP_EFFECT_SET
    {&ef_ground_dust_make, &ef_ground_dust_ct, &ef_ground_dust_move, &ef_ground_dust_draw, -2, 255,
     800.0f}, // 56 GROUND_DUST
    {&ef_net_swing_set_make, &ef_net_swing_set_ct, &effect_proc_none, &effect_proc_none, -2, 255,
     800.0f}, // 57 NET_SWING_SET
    {&ef_water_crown_make, &ef_water_crown_ct, &ef_water_crown_move, &ef_water_crown_draw, -2, 255,
     800.0f},                                                                                    // 58 WATER_CROWN
    {&ef_mizutama_make, &ef_mizutama_ct, &ef_mizutama_move, &ef_mizutama_draw, -2, 255, 800.0f}, // 59 MIZUTAMA
    {&ef_yukidama_make, &ef_yukidama_ct, &ef_yukidama_move, &ef_yukidama_draw, -2, 255, 800.0f}, // 60 YUKIDAMA
    {&ef_wood_chips_make, &ef_wood_chips_ct, &ef_wood_chips_move, &ef_wood_chips_draw, -2, 255,
     800.0f},                                                                                          // 61 WOOD_CHIPS
    {&ef_axe_hit_set_make, &ef_axe_hit_set_ct, &effect_proc_none, &effect_proc_none, -2, 255, 800.0f}, // 62 AXE_HIT_SET
    {&ef_train_steam_make, &ef_train_steam_ct, &ef_train_steam_move, &ef_train_steam_draw, -2, 255,
     800.0f}, // 63 TRAIN_STEAM
    {&ef_lake_moon_make, &ef_lake_moon_ct, &ef_lake_moon_move, &ef_lake_moon_draw, 60, 255,
     kEffectNeverCulled}, // 64 LAKE_MOON
    {&ef_lake_moon_event_make, &ef_lake_moon_event_ct, &ef_lake_moon_event_move, &ef_lake_moon_event_draw, 80, 255,
     kEffectNeverCulled}, // 65 LAKE_MOON_EVENT
    {&ef_sleep_bubble_make, &ef_sleep_bubble_ct, &ef_sleep_bubble_move, &ef_sleep_bubble_draw, -2, 255,
     800.0f}, // 66 SLEEP_BUBBLE
    {&ef_step_footprint_make, &ef_step_footprint_ct, &effect_proc_none, &ef_step_footprint_draw, -2, 255,
     800.0f}, // 67 STEP_FOOTPRINT
    {&ef_bush_step_set_make, &ef_bush_step_set_ct, &effect_proc_none, &effect_proc_none, -2, 255,
     800.0f}, // 68 BUSH_STEP_SET
    {&ef_water_ring_make, &ef_water_ring_ct, &ef_water_ring_move, &ef_water_ring_draw, -2, 255,
     800.0f},                                                                                          // 69 WATER_RING
    {&ef_splash_set_make, &ef_splash_set_ct, &ef_splash_set_move, &effect_proc_none, -2, 255, 800.0f}, // 70 SPLASH_SET
    {&ef_water_splash_make, &ef_water_splash_ct, &effect_proc_none, &ef_water_splash_draw, -2, 255,
     800.0f}, // 71 WATER_SPLASH
    {&ef_water_splash_2_make, &ef_water_splash_2_ct, &effect_proc_none, &ef_water_splash_2_draw, -2, 255,
     800.0f}, // 72 WATER_SPLASH_2
    {&ef_turi_suiteki_make, &ef_turi_suiteki_ct, &ef_turi_suiteki_move, &ef_turi_suiteki_draw, -2, 255,
     800.0f}, // 73 TURI_SUITEKI
    {&ef_sound_source_mark_make, &ef_sound_source_mark_ct, &effect_proc_none, &ef_sound_source_mark_draw, -2, 255,
     800.0f},                                                                    // 74 SOUND_SOURCE_MARK
    {&ef_star_make, &ef_star_ct, &ef_star_move, &ef_star_draw, -2, 255, 800.0f}, // 75 STAR
    {&ef_sand_splash_make, &ef_sand_splash_ct, &ef_sand_splash_move, &ef_sand_splash_draw, -2, 255,
     800.0f}, // 76 SAND_SPLASH
    {&ef_young_tree_make, &ef_young_tree_ct, &ef_young_tree_move, &ef_young_tree_draw, -2, 255,
     800.0f}, // 77 YOUNG_TREE
    {&ef_leaf_shake_set_make, &ef_leaf_shake_set_ct, &effect_proc_none, &effect_proc_none, -2, 255,
     800.0f}, // 78 LEAF_SHAKE_SET
    {&ef_gloom_cloud_make, &ef_gloom_cloud_ct, &ef_gloom_cloud_move, &ef_gloom_cloud_draw, -2, 255,
     800.0f}, // 79 GLOOM_CLOUD
    {&ef_furniture_flight_make, &ef_furniture_flight_ct, &ef_furniture_flight_move, &ef_furniture_flight_draw, -2, 255,
     800.0f}, // 80 FURNITURE_FLIGHT
    {&ef_hanabi_dummy_make, &ef_hanabi_dummy_ct, &ef_hanabi_dummy_move, &effect_proc_none, -2, 255,
     kEffectNeverCulled},                                                                            // 81 HANABI_DUMMY
    {&ef_dig_soil_make, &ef_dig_soil_ct, &ef_dig_soil_move, &ef_dig_soil_draw, -2, 255, 800.0f},     // 82 DIG_SOIL
    {&ef_dig_set_make, &ef_dig_set_ct, &effect_proc_none, &effect_proc_none, -2, 255, 800.0f},       // 83 DIG_SET
    {&ef_dirt_clod_make, &ef_dirt_clod_ct, &ef_dirt_clod_move, &ef_dirt_clod_draw, -2, 255, 800.0f}, // 84 DIRT_CLOD
    {&ef_sparkle_shower_make, &ef_sparkle_shower_ct, &ef_sparkle_shower_move, &effect_proc_none, -2, 255,
     800.0f},                                                                                // 85 SPARKLE_SHOWER
    {&ef_sparkle_make, &ef_sparkle_ct, &ef_sparkle_move, &ef_sparkle_draw, -2, 255, 800.0f}, // 86 SPARKLE
    {&ef_tape_piece_make, &ef_tape_piece_ct, &ef_tape_piece_move, &ef_tape_piece_draw, -2, 255,
     800.0f}, // 87 TAPE_PIECE
    {&ef_cracker_burst_make, &ef_cracker_burst_ct, &ef_cracker_burst_move, &effect_proc_none, -2, 255,
     800.0f},                                                                                        // 88 CRACKER_BURST
    {&ef_confetti_make, &ef_confetti_ct, &ef_confetti_move, &ef_confetti_draw, -2, 255, 800.0f},     // 89 CONFETTI
    {&ef_car_shine_make, &ef_car_shine_ct, &ef_car_shine_move, &ef_car_shine_draw, -2, 255, 800.0f}, // 90 CAR_SHINE
    {&ef_ball_toss_make, &ef_ball_toss_ct, &ef_ball_toss_move, &ef_ball_toss_draw, -2, 255, 800.0f}, // 91 BALL_TOSS
    {&ef_car_twinkle_make, &ef_car_twinkle_ct, &ef_car_twinkle_move, &ef_car_twinkle_draw, -2, 255,
     800.0f}, // 92 CAR_TWINKLE
    {&ef_pop_up_hole_make, &ef_pop_up_hole_ct, &ef_pop_up_hole_move, &ef_pop_up_hole_draw, 24, 255,
     800.0f},                                                                                        // 93 POP_UP_HOLE
    {&ef_cockroach_make, &ef_cockroach_ct, &ef_cockroach_move, &ef_cockroach_draw, -2, 255, 800.0f}, // 94 COCKROACH
    {&ef_flower_petal_make, &ef_flower_petal_ct, &ef_flower_petal_move, &ef_flower_petal_draw, -2, 255,
     800.0f},                                                                                      // 95 FLOWER_PETAL
    {&ef_step_ring_make, &ef_step_ring_ct, &effect_proc_none, &effect_proc_none, -2, 255, 800.0f}, // 96 STEP_RING
    {&ef_clod_burst_make, &ef_clod_burst_ct, &ef_clod_burst_move, &effect_proc_none, -2, 255, 800.0f}, // 97 CLOD_BURST
    {&ef_dust_billow_ahead_make, &ef_dust_billow_ahead_ct, &effect_proc_none, &effect_proc_none, -2, 255,
     800.0f}, // 98 DUST_BILLOW_AHEAD
    {&ef_snowball_burst_make, &ef_snowball_burst_ct, &effect_proc_none, &ef_snowball_burst_draw, -2, 255,
     800.0f}, // 99 SNOWBALL_BURST
    {&ef_music_note_pop_make, &ef_music_note_pop_ct, &effect_proc_none, &effect_proc_none, -2, 255,
     800.0f},                                                                                // 100 MUSIC_NOTE_POP
    {&ef_twinkle_make, &ef_twinkle_ct, &ef_twinkle_move, &ef_twinkle_draw, -2, 255, 800.0f}, // 101 TWINKLE
    {&ef_dust_puff_make, &ef_dust_puff_ct, &ef_dust_puff_move, &ef_dust_puff_draw, -2, 255, 800.0f}, // 102 DUST_PUFF
    {&ef_dust_puff_emitter_make, &ef_dust_puff_emitter_ct, &ef_dust_puff_emitter_move, &effect_proc_none, -2, 255,
     800.0f}, // 103 DUST_PUFF_EMITTER
    {&ef_steam_puff_make, &ef_steam_puff_ct, &ef_steam_puff_move, &ef_steam_puff_draw, -2, 255,
     800.0f},                                                                              // 104 STEAM_PUFF
    {&ef_eating_make, &ef_eating_ct, &effect_proc_none, &ef_eating_draw, -2, 255, 800.0f}, // 105 EATING
    {&ef_splash_emitter_make, &ef_splash_emitter_ct, &ef_splash_emitter_move, &effect_proc_none, -2, 255,
     800.0f}, // 106 SPLASH_EMITTER
    {&ef_splash_drop_make, &ef_splash_drop_ct, &ef_splash_drop_move, &ef_splash_drop_draw, -2, 255,
     800.0f}, // 107 SPLASH_DROP
    {&ef_flower_petal_burst_make, &ef_flower_petal_burst_ct, &effect_proc_none, &effect_proc_none, -2, 255,
     800.0f},                                                                                // 108 FLOWER_PETAL_BURST
    {&ef_fortune_make, &ef_fortune_ct, &ef_fortune_move, &ef_fortune_draw, -2, 255, 800.0f}, // 109 FORTUNE
    {&ef_tank_bubble_make, &ef_tank_bubble_ct, &ef_tank_bubble_move, &ef_tank_bubble_draw, -2, 255,
     800.0f}, // 110 TANK_BUBBLE
    {&ef_axe_pieces_make, &ef_axe_pieces_ct, &ef_axe_pieces_move, &ef_axe_pieces_draw, -2, 255,
     800.0f},                                                                                       // 111 AXE_PIECES
    {&ef_spot_mark_make, &ef_spot_mark_ct, &ef_spot_mark_move, &ef_spot_mark_draw, 6, 255, 800.0f}, // 112 SPOT_MARK
    {&ef_furniture_smoke_make, &ef_furniture_smoke_ct, &ef_furniture_smoke_move, &ef_furniture_smoke_draw, -2, 255,
     kEffectNeverCulled}, // 113 FURNITURE_SMOKE
    {&ef_dust_cloud_make, &ef_dust_cloud_ct, &ef_dust_cloud_move, &ef_dust_cloud_draw, -2, 255,
     kEffectNeverCulled}, // 114 DUST_CLOUD
    {&ef_shooting_star_make, &ef_shooting_star_ct, &ef_shooting_star_move, &ef_shooting_star_draw, -2, 255,
     kEffectNeverCulled}, // 115 SHOOTING_STAR
    {&ef_shooting_star_shower_make, &ef_shooting_star_shower_ct, &ef_shooting_star_shower_move, &effect_proc_none, -1,
     255, kEffectNeverCulled}, // 116 SHOOTING_STAR_SHOWER
    {&ef_star_sparkle_make, &ef_star_sparkle_ct, &ef_star_sparkle_move, &ef_star_sparkle_draw, -1, 255,
     800.0f}, // 117 STAR_SPARKLE
    {&ef_coin_toss_make, &ef_coin_toss_ct, &ef_coin_toss_move, &ef_coin_toss_draw, -2, 255,
     kEffectNeverCulled}, // 118 COIN_TOSS
    {&ef_tent_lamp_make, &ef_tent_lamp_ct, &ef_tent_lamp_move, &ef_tent_lamp_draw, -2, 255,
     kEffectNeverCulled}, // 119 TENT_LAMP
    {&ef_room_sparkle_make, &ef_room_sparkle_ct, &ef_room_sparkle_move, &ef_room_sparkle_draw, -2, 255,
     kEffectNeverCulled}, // 120 ROOM_SPARKLE
    {&ef_room_sparkle_shower_make, &ef_room_sparkle_shower_ct, &ef_room_sparkle_shower_move, &effect_proc_none, -2, 255,
     kEffectNeverCulled}, // 121 ROOM_SPARKLE_SHOWER
    {&ef_floor_runner_make, &ef_floor_runner_ct, &ef_floor_runner_move, &ef_floor_runner_draw, -2, 255,
     kEffectNeverCulled}, // 122 FLOOR_RUNNER
    {&ef_appear_light_make, &ef_appear_light_ct, &ef_appear_light_move, &ef_appear_light_draw, -2, 255,
     kEffectNeverCulled}, // 123 APPEAR_LIGHT
    {&ef_light_sparkle_make, &ef_light_sparkle_ct, &ef_light_sparkle_move, &ef_light_sparkle_draw, -2, 255,
     kEffectNeverCulled}, // 124 LIGHT_SPARKLE
    {&ef_light_circle_make, &ef_light_circle_ct, &ef_light_circle_move, &ef_light_circle_draw, 195, 255,
     kEffectNeverCulled}, // 125 LIGHT_CIRCLE
};

} // namespace

// The pool reaches the profiles through these pointers, with the type as index, so entry n must
// point to row n. The rows have internal linkage and cannot be named from other files. The
// profiles are const but the pointers are not, so an entry can be made to point to another profile
// at run time. A new type needs a row, a pointer here and a byte in both flag tables; an entry
// left out of this list would be null, and ef_make calls through it without a test.
const effect_profile* effect_profile_table[kEffectTypes] = {
    &kProfiles[0],   &kProfiles[1],   &kProfiles[2],   &kProfiles[3],   &kProfiles[4],   &kProfiles[5],
    &kProfiles[6],   &kProfiles[7],   &kProfiles[8],   &kProfiles[9],   &kProfiles[10],  &kProfiles[11],
    &kProfiles[12],  &kProfiles[13],  &kProfiles[14],  &kProfiles[15],  &kProfiles[16],  &kProfiles[17],
    &kProfiles[18],  &kProfiles[19],  &kProfiles[20],  &kProfiles[21],  &kProfiles[22],  &kProfiles[23],
    &kProfiles[24],  &kProfiles[25],  &kProfiles[26],  &kProfiles[27],  &kProfiles[28],  &kProfiles[29],
    &kProfiles[30],  &kProfiles[31],  &kProfiles[32],  &kProfiles[33],  &kProfiles[34],  &kProfiles[35],
    &kProfiles[36],  &kProfiles[37],  &kProfiles[38],  &kProfiles[39],  &kProfiles[40],  &kProfiles[41],
    &kProfiles[42],  &kProfiles[43],  &kProfiles[44],  &kProfiles[45],  &kProfiles[46],  &kProfiles[47],
    &kProfiles[48],  &kProfiles[49],  &kProfiles[50],  &kProfiles[51],  &kProfiles[52],  &kProfiles[53],
    &kProfiles[54],  &kProfiles[55],  &kProfiles[56],  &kProfiles[57],  &kProfiles[58],  &kProfiles[59],
    &kProfiles[60],  &kProfiles[61],  &kProfiles[62],  &kProfiles[63],  &kProfiles[64],  &kProfiles[65],
    &kProfiles[66],  &kProfiles[67],  &kProfiles[68],  &kProfiles[69],  &kProfiles[70],  &kProfiles[71],
    &kProfiles[72],  &kProfiles[73],  &kProfiles[74],  &kProfiles[75],  &kProfiles[76],  &kProfiles[77],
    &kProfiles[78],  &kProfiles[79],  &kProfiles[80],  &kProfiles[81],  &kProfiles[82],  &kProfiles[83],
    &kProfiles[84],  &kProfiles[85],  &kProfiles[86],  &kProfiles[87],  &kProfiles[88],  &kProfiles[89],
    &kProfiles[90],  &kProfiles[91],  &kProfiles[92],  &kProfiles[93],  &kProfiles[94],  &kProfiles[95],
    &kProfiles[96],  &kProfiles[97],  &kProfiles[98],  &kProfiles[99],  &kProfiles[100], &kProfiles[101],
    &kProfiles[102], &kProfiles[103], &kProfiles[104], &kProfiles[105], &kProfiles[106], &kProfiles[107],
    &kProfiles[108], &kProfiles[109], &kProfiles[110], &kProfiles[111], &kProfiles[112], &kProfiles[113],
    &kProfiles[114], &kProfiles[115], &kProfiles[116], &kProfiles[117], &kProfiles[118], &kProfiles[119],
    &kProfiles[120], &kProfiles[121], &kProfiles[122], &kProfiles[123], &kProfiles[124], &kProfiles[125],
};

// One byte per type, 32 to a line with 30 on the last, so the lines begin at types 0, 32, 64 and
// 96. The two ones opening the third line are therefore 64 LAKE_MOON and 65 LAKE_MOON_EVENT. With
// a 1, ef_make refuses a request while an active instance has the same type and argument;
// ef_spawn_instance does not look at this table, so a direct spawn is not held back. A byte left
// out shifts those after it to the wrong types, and the end fills with 0 without an error.
const uint8_t effect_single_instance_flags[kEffectTypes] = {
    0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0,
    0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 1,
};

// Laid out like the table above: the second line opens with type 32, MUSIC_NOTE, which is 1. The
// byte has to agree with how the type's move method steps. MUSIC_NOTE and POP_UP_HOLE (93) have 1
// and scale their step by effect_frame_factor, while MIZUTAMA (59) has 0 and is stepped per
// sub-step without that factor. Changing one side alone would alter the speed of the effect, so
// change the byte and the move method together.
const uint8_t effect_once_per_frame_flags[kEffectTypes] = {
    0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1,
    1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1,
    0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1,
};
