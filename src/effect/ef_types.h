// The procedures of the built effect types, one file each.
#pragma once

#include "effect/ef_effect.h"

// 1 DUST_BILLOW
int32_t ef_dust_billow_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b);
// Every ct in this header has this signature. The instance carries the param_a and param_b that
// make gave to ef_spawn, and ct_arg is the extra pointer given to the same call. Some makes pass
// nullptr there, so a ct may read it only when its own make fills it.
void ef_dust_billow_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// A move is not handed the elapsed time. One that needs it asks effect_frame_factor(play), as
// TREE_LEAF and WATER_RING do.
void ef_dust_billow_move(effect_instance* effect, PlayState* play);
// A draw gets the instance as non-const and may store state in it: TURI_SUITEKI keeps its current
// position that way.
void ef_dust_billow_draw(effect_instance* effect, PlayState* play);
// 31 WALK_EFFECT_SET
int32_t ef_walk_effect_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                int16_t param_a, int16_t param_b);
// ct_arg must point to the walker's int16_t angle and is read without a null test. The requests
// are all made here and the timer is left at 0, so the type needs no move or draw.
void ef_walk_effect_set_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// 47 GROUND_BURST_SET
int32_t ef_ground_burst_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                 int16_t param_a, int16_t param_b);
// GROUND_BURST_SET, GROUND_IMPACT_SET, NET_SWING_SET, AXE_HIT_SET, BUSH_STEP_SET, LEAF_SHAKE_SET,
// DIG_SET and STEP_RING have only make and ct here. Giving one of them work per frame means
// declaring a move or draw for it as well.
void ef_ground_burst_set_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// 50 HOLE_GLOW
int32_t ef_hole_glow_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b);
void ef_hole_glow_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
void ef_hole_glow_move(effect_instance* effect, PlayState* play);
void ef_hole_glow_draw(effect_instance* effect, PlayState* play);
// 51 TREE_LEAF
int32_t ef_tree_leaf_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b);
// Must run once per instance: it replaces param_b by its low 12 bits, so a second run would find
// the life, variant and size flags gone.
void ef_tree_leaf_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// Needs work[2] at 0 and the braking in accel.y from ct, since the end of the rise is what starts
// the fall.
void ef_tree_leaf_move(effect_instance* effect, PlayState* play);
// Returns without changing the instance when the season's textures or the matrix memory are not
// there, so a leaf skipped in one frame can still show in the next.
void ef_tree_leaf_draw(effect_instance* effect, PlayState* play);
// 52 WINTER_TWIG
int32_t ef_winter_twig_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b);
// WALK_EFFECT_SET asks for three twigs at a time with param_a 9 and param_b 0, in season 3 and
// without rain, so a new meaning for those values changes that step too.
void ef_winter_twig_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
void ef_winter_twig_move(effect_instance* effect, PlayState* play);
void ef_winter_twig_draw(effect_instance* effect, PlayState* play);
// 53 GROUND_IMPACT_SET
int32_t ef_ground_impact_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                  int16_t param_a, int16_t param_b);
void ef_ground_impact_set_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// 56 GROUND_DUST
int32_t ef_ground_dust_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b);
void ef_ground_dust_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
void ef_ground_dust_move(effect_instance* effect, PlayState* play);
void ef_ground_dust_draw(effect_instance* effect, PlayState* play);
// 57 NET_SWING_SET
int32_t ef_net_swing_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                              int16_t param_a, int16_t param_b);
void ef_net_swing_set_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// 62 AXE_HIT_SET
int32_t ef_axe_hit_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b);
void ef_axe_hit_set_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// 63 TRAIN_STEAM
int32_t ef_train_steam_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b);
void ef_train_steam_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
void ef_train_steam_move(effect_instance* effect, PlayState* play);
void ef_train_steam_draw(effect_instance* effect, PlayState* play);
// 68 BUSH_STEP_SET
int32_t ef_bush_step_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                              int16_t param_a, int16_t param_b);
void ef_bush_step_set_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// 69 WATER_RING
int32_t ef_water_ring_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b);
// ct_arg must point to the int16_t drift heading; it is read without a null test. param_a 0 to 4
// picks a fixed final size, and other values take the size from param_b.
void ef_water_ring_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// Takes its target size, drift speed and growth rate from velocity, so effect_integrate must not
// be run on a ring: it would use them as motion.
void ef_water_ring_move(effect_instance* effect, PlayState* play);
// Opacity comes from work[0], so a ring drawn before its first move shows at its full 150 or 200.
void ef_water_ring_draw(effect_instance* effect, PlayState* play);
// 70 SPLASH_SET
int32_t ef_splash_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b);
void ef_splash_set_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// SPLASH_SET has a move but no draw here, so it can be stepped over time without a model of its
// own.
void ef_splash_set_move(effect_instance* effect, PlayState* play);
// 71 WATER_SPLASH
int32_t ef_water_splash_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                             int16_t param_a, int16_t param_b);
void ef_water_splash_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// No move goes with this type: the spray stays where it was made, and the picture is chosen from
// time_left alone.
void ef_water_splash_draw(effect_instance* effect, PlayState* play);
// 72 WATER_SPLASH_2
int32_t ef_water_splash_2_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                               int16_t param_a, int16_t param_b);
// Size and life are fixed. make passes 0 for both parameters whatever the caller gave, so there is
// nothing to read from them.
void ef_water_splash_2_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// Uses effect_spray_draw with model 1. WATER_SPLASH uses the same routine with model 0, so a
// change there shows in both.
void ef_water_splash_2_draw(effect_instance* effect, PlayState* play);
// 73 TURI_SUITEKI
int32_t ef_turi_suiteki_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                             int16_t param_a, int16_t param_b);
void ef_turi_suiteki_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// Tests the point that draw last stored in velocity and works out no position itself, so the drop
// finds the water only if it is also being drawn.
void ef_turi_suiteki_move(effect_instance* effect, PlayState* play);
// Works out the position from the time gone rather than by adding steps, so a skipped frame does
// not bend the arc.
void ef_turi_suiteki_draw(effect_instance* effect, PlayState* play);
// 78 LEAF_SHAKE_SET
int32_t ef_leaf_shake_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                               int16_t param_a, int16_t param_b);
void ef_leaf_shake_set_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// 82 DIG_SOIL
int32_t ef_dig_soil_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                         int16_t param_a, int16_t param_b);
void ef_dig_soil_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
void ef_dig_soil_move(effect_instance* effect, PlayState* play);
void ef_dig_soil_draw(effect_instance* effect, PlayState* play);
// 83 DIG_SET
int32_t ef_dig_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                        int16_t param_a, int16_t param_b);
void ef_dig_set_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// 84 DIRT_CLOD
int32_t ef_dirt_clod_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b);
void ef_dirt_clod_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
void ef_dirt_clod_move(effect_instance* effect, PlayState* play);
void ef_dirt_clod_draw(effect_instance* effect, PlayState* play);
// 96 STEP_RING
int32_t ef_step_ring_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b);
void ef_step_ring_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
// 110 TANK_BUBBLE
int32_t ef_tank_bubble_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b);
void ef_tank_bubble_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
void ef_tank_bubble_move(effect_instance* effect, PlayState* play);
void ef_tank_bubble_draw(effect_instance* effect, PlayState* play);
// 111 AXE_PIECES
int32_t ef_axe_pieces_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b);
void ef_axe_pieces_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
void ef_axe_pieces_move(effect_instance* effect, PlayState* play);
void ef_axe_pieces_draw(effect_instance* effect, PlayState* play);
// 113 FURNITURE_SMOKE
int32_t ef_furniture_smoke_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                int16_t param_a, int16_t param_b);
void ef_furniture_smoke_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
void ef_furniture_smoke_move(effect_instance* effect, PlayState* play);
void ef_furniture_smoke_draw(effect_instance* effect, PlayState* play);

// Draws shared by several types: the four-frame spray of model 0 or 1, the dust puff.
void effect_spray_draw(effect_instance* effect, PlayState* play, int32_t model);
