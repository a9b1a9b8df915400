// The player's checks, talks and counters, its action cues and per-action steps, and the
// picking up and showing of items.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

struct PlayState;
struct PlayerActor;
struct Actor;

// ---- Picking up ------------------------------------------------------------------------------
// The free actions' pick-up (B) and tree-shake checks: 1 when a request was taken.
bool m_player_pick_up_check(PlayState* play);
bool m_player_shake_check(PlayState* play);
// The tree of the eight units around the player that the facing points at (0: none).
uint16_t m_player_shake_target(PlayerActor* player, Vec3f* out_position);
// The item of the unit under a position that the player may handle (null: none): within the
// squared distance of the unit centre and the height difference of its flat ground.
uint16_t* m_player_unit_item_near(const Vec3f* position, float distance_sq, float height);
// The point a distance ahead along the shape facing.
Vec3f m_player_point_ahead(const PlayerActor* player, float distance);
// The forced requests of the pick-up and the request of the pockets-full action.
int32_t m_player_request_take_from_furniture(PlayState* play, int32_t slot, uint16_t item, const Vec3f* point,
                                             int32_t furniture, int32_t special);
int32_t m_player_request_take_furniture(PlayState* play, int32_t slot, uint16_t item, const Vec3f* point);
int32_t m_player_request_pick_up_full(PlayState* play, const Vec3f* point, uint16_t item, int32_t priority);
int32_t m_player_request_pull_up(PlayState* play, const Vec3f* unit_point, const Vec3f* item_point);
// The item that an action carries into the hand (30, 31) or digs up (62, 63), drawn by the body
// draw: 1 with its code, point and scale.
int32_t m_player_picked_item(const PlayerActor* player, uint16_t* item, Vec3f* point, float* scale);
// The install of the pick-up actions (3, 30-33, 98) and of the show and fanfare actions (83,
// 118-120).
void m_player_pick_up_install(void);
void m_player_show_item_install(void);
// Fields of the current player's record: the fanfares seen (bit n: kind n) and the sun level.
inline constexpr uint32_t kPrFanfareFlags = 0x23DA;
inline constexpr uint32_t kPrSunDate = 0x23C4;
inline constexpr uint32_t kPrSunLevel = 0x23C8;
inline constexpr uint32_t kPrSunGraceDays = 0x23C9;

// ---- Cues and per-action steps ----------------------------------------------------------------
// One action's cue step for the frame in which the main animation moved from `frame_before`;
// nothing while the animation holds, and at most once a frame.
void m_player_cue_step(PlayerActor* player, PlayState* play, float frame_before);
// The body collider step of the current action.
void m_player_collider_step(PlayerActor* player, PlayState* play);
void m_player_turn_smoothing(PlayerActor* player);
// The body bends toward a work point below the player while the main animation is before the
// limit frame, and straightens from it on (in place of the turn smoothing).
void m_player_lean_to_point(PlayerActor* player, const Vec3f* point, float limit);
// The fishing camera steps, each clearing the request priority first and asking at priority 5: back
// to its normal mode (mode value 0), looking from the player at the float (nothing without a
// float) and looking at the player again.
void m_player_camera_fishing_reset(PlayerActor* player, PlayState* play);
void m_player_camera_look_float(PlayerActor* player, PlayState* play);
void m_player_camera_look_player(PlayerActor* player, PlayState* play);
// Tree codes and the tree effect of a unit (mode 0-4).
bool m_player_is_tree_code(uint16_t code);
int32_t m_player_tree_effect_kind(uint16_t code);
void m_player_tree_effect(PlayState* play, uint16_t code, int32_t mode, int32_t ux, int32_t uz);
// The axe's felling reaction to the unit of the struck point in the axe record of `action_work`,
// its per-unit part (the drop countdown of the record started for bee trees), and the throw of a
// pulled-up item (frame 17 of 98).
void m_player_dig_result(PlayerActor* player, PlayState* play);
void m_player_dig_item(PlayerActor* player, PlayState* play, int32_t ux, int32_t uz, uint16_t code);
void m_player_pull_up_throw(PlayerActor* player, PlayState* play);
// The hit count of a struck villager that remembers the current player: 1 for any actor of the
// villager list, else 0.
int32_t m_player_npc_hit(Actor* actor);
// The stand's and gesture action's record of this frame's stick sector.
void m_player_record_gesture_input(PlayerActor* player, PlayState* play, int32_t suppress);

// ---- Checks, talks and counters ---------------------------------------------------------------
int32_t m_player_net_catch_message(int32_t id);
int32_t m_player_fish_catch_message(int32_t kind);
// The talk start of a landed fish: its message by the float's catch kind, camera 5, the advance
// locked, the catch colour, the answer cleared and song 40.
void m_player_talk_start_fish(Actor* actor, PlayState* play);
// The stick sector of the gestures (-1 blocked, 0 centred, 1-8), the gesture pattern that the
// newest inputs end (-1 none) with its chaining window, and the gesture check of stand.
int32_t m_player_stick_sector(PlayState* play);
int32_t m_player_gesture_match(PlayerActor* player, int32_t last, float* window);
bool m_player_gesture_check(PlayState* play, bool only_update);
// Where gestures are recognised (through the frame hook), and the hook's procedure: the landmark
// block during the two gesture events, else a room while its music plays song 27.
bool m_player_gesture_place(PlayerActor* player);
int32_t m_player_gesture_place_real(PlayerActor* player);
// The sun level of the current player's record.
void m_player_sun_fix_date(void);
void m_player_sun_grace(void);
void m_player_sun_fade_check(PlayerActor* player);
void m_player_sun_count(PlayerActor* player);
// The body glow's repeat timer.
void m_player_repeat_timer(PlayerActor* player, PlayState* play);
// Small tables: bed animations by bed angle and side, direction conversions, pitfall animations.
int32_t m_player_bed_anime(int32_t action, uint16_t angle, int32_t side);
uint16_t m_player_direction_angle(int32_t index);
uint16_t m_player_direction_angle_b(int32_t index);
int32_t m_player_angle_direction(int16_t angle);
int32_t m_player_angle_direction_b(int16_t angle);
int32_t m_player_pitfall_anime(bool stuck, int32_t tool_kind);
