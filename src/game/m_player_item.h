// The player's held items: the tool kind of the equipped item, which actions show it, the 24
// held-item states with their move, draw and enter procedures, the links to the fishing float
// and the umbrella, the net joint settle, the tool button tests and tool uses (axe target and
// wear), the tool change filter, and the pose chooser with the small procedures that many
// action procedures share.
#pragma once

#include <array>
#include <cstdint>

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

struct Actor;
struct PlayState;
struct PlayerActor;

// ---- Tool kinds ------------------------------------------------------------------------------
inline constexpr int32_t kToolKinds = 80;
// The item code of the second shovel.
inline constexpr uint16_t kSecondShovel = 0x223B;
inline constexpr uint8_t kNoTool = 255;
inline constexpr int32_t kItemStates = 24;
inline constexpr int32_t kToolScenes = 52;

// Tool kind ranges.
inline constexpr bool tool_is_axe(int32_t k) { return k >= 0 && k <= 8; }
inline constexpr bool tool_is_net(int32_t k) { return k == 9 || k == 10; }
inline constexpr bool tool_is_umbrella(int32_t k) { return k >= 11 && k <= 50; }
inline constexpr bool tool_is_rod(int32_t k) { return k == 51 || k == 52; }
inline constexpr bool tool_is_shovel(int32_t k) { return k == 53 || k == 54; }
inline constexpr bool tool_is_balloon(int32_t k) { return k >= 55 && k <= 62; }
inline constexpr bool tool_is_pinwheel(int32_t k) { return k >= 63 && k <= 70; }
inline constexpr bool tool_is_fan(int32_t k) { return k >= 71 && k <= 78; }
// Umbrellas and toys: the tools that stay in the hand in actions of show class 1.
inline constexpr bool tool_is_light(int32_t k) { return (k >= 11 && k <= 50) || (k >= 55 && k <= 78); }

// Tables by tool kind.
extern const std::array<int8_t, kToolKinds> m_player_tool_item_state;
extern const std::array<int8_t, kToolKinds> m_player_tool_skeleton;
extern const std::array<int8_t, kToolKinds> m_player_tool_idle_anime;
extern const std::array<int16_t, kToolKinds> m_player_tool_base_anime;
// Trip and get-up animations: [kind][0] trip, [kind][1] get up.
extern const std::array<std::array<uint8_t, 2>, kToolKinds> m_player_tool_trip_anime;
// 1 where a scene shows tools.
extern const std::array<uint8_t, kToolScenes> m_player_tool_scenes;

// Per-action classes: show class (0 shown, 1 umbrellas and toys only, 3 none), change class (0 tool
// actions, 1 talk and scripted, 2 put away, 3 no change) and the scripted mark.
extern const std::array<uint8_t, 121> m_player_action_tool_show;
extern const std::array<uint8_t, 121> m_player_action_tool_change;
extern const std::array<uint8_t, 121> m_player_action_is_scripted;

// The equipped tool's item code in a player's record.
inline constexpr uint32_t kEquippedToolOffset = 0x4A4;

// The tool kind of an item code (255 for codes that are no tool).
uint8_t m_player_tool_of_item(uint16_t item);
// The equipped item: the demo pad's item during title-demo playback, else the current player's.
uint16_t m_player_tool_equipped_item(void);
uint8_t m_player_tool_equipped_kind(void);
// Stores the equipped tool of the current player (nothing during title-demo playback).
void m_player_set_equipped_item(uint16_t item);
// The equipped kind where the current scene shows tools, else 255.
uint8_t m_player_tool_in_scene(void);
// Table lookups guarded by the kind (-1 outside 0-79).
int32_t player_lib_base_anime(int32_t tool_kind);
int32_t player_lib_idle_item_anime(int32_t tool_kind);
int32_t player_lib_anime_split_kind(int32_t animation);
int32_t m_player_tool_skeleton_of(int32_t tool_kind);
// The trip (11) or get-up (12) animation for a tool kind; no tool answers the given default.
int32_t m_player_tool_trip_animation(int32_t tool_kind, int32_t action, int32_t no_tool);
// m_player_tool_kind and m_player_tool_change_filter (m_player.h) reach these through the frame
// hooks.
int32_t m_player_tool_kind_shown(PlayerActor* player, int32_t action);
int32_t m_player_tool_change_filter_real(PlayerActor* player, PlayState* play, int32_t action);

// ---- Held-item states ------------------------------------------------------------------------
// Stores a state 0-23 (others refused: answers 0) and runs the enter procedure.
int32_t m_player_item_state_change(PlayerActor* player, int32_t state);
void m_player_item_state_enter(PlayerActor* player, int32_t new_state, int32_t old_state);
void m_player_item_state_move(PlayerActor* player, PlayState* play);
void m_player_item_draw(PlayerActor* player, PlayState* play);
// Guarded item animation start of the tool actions: only when the kind is the one shown in the
// requested action and the item animation fits it; then the state and tool_kind_set follow.
// Answers 1 when it started.
int32_t m_player_item_anime_for_action(PlayerActor* player, int32_t tool_kind, int32_t animation, float morph,
                                       float start, int32_t mode, int32_t state);

// 1 on the frame on which state 4's item animation reached its end.
extern int32_t m_player_item_state_ended;
// The fixed prop the carried player holds (program data; none: nothing drawn).
struct GfxCommand;
extern const GfxCommand* m_player_carried_prop;
// Declares the carried prop as game data.
void player_item_data_tables(void);

// The balloon record kept in PlayerActor::balloon (frame and speed first, where the item
// animation advance keeps them).
struct PlayerBalloon {
    float frame;
    float speed;
    float swing_velocity;
    int32_t first_frame;
    int16_t string_angle, side_angle, swing_angle;
    int16_t bob_angle, bob_phase;
    int16_t spare;
};
static_assert(sizeof(PlayerBalloon) <= 32);
PlayerBalloon* m_player_balloon(PlayerActor* player);
void m_player_balloon_sway(PlayerActor* player);
// The pinwheel keeps its last two anchor points in the same bytes; a draw remembers the anchor.
void m_player_pinwheel_spin(PlayerActor* player, PlayState* play);
void m_player_pinwheel_anchor(PlayerActor* player);

// ---- Float links -----------------------------------------------------------------------------
void m_player_item_float_place(PlayerActor* player);
void m_player_item_float_velocity(PlayerActor* player);
void m_player_item_float_angle(PlayerActor* player);
void m_player_item_float_tip(PlayerActor* player);
void m_player_item_float_mode(PlayerActor* player, int32_t mode);
float m_player_item_float_scale(PlayerActor* player, PlayState* play);
// The line point estimate when the rod tip was not drawn.
void m_player_rod_tip_estimate(const PlayerActor* player, Vec3f* out);
// Float mode queries of the rod actions.
int32_t m_player_float_mode_of(PlayerActor* player); // 6 without a float
bool m_player_float_mode_4_or_5(PlayerActor* player);
bool m_player_float_mode_6(PlayerActor* player);
bool m_player_float_mode_7(PlayerActor* player);

// ---- Net joint settle ------------------------------------------------------------------------
void m_player_net_settle(PlayerActor* player);
// The blend target of the walking kinds (rest and fast vectors of the action).
void m_player_net_settle_target(const PlayerActor* player, int32_t action, float out[3]);

// ---- Button tests (title-demo playback reads the recorded pad) -------------------------------
bool m_player_axe_button(PlayState* play);
int32_t m_player_net_button(PlayState* play);
int32_t m_player_rod_button(PlayState* play);
bool m_player_shovel_button(PlayState* play);
bool m_player_umbrella_button(PlayState* play);
bool m_player_toy_button(PlayState* play, bool press);
bool m_player_shake_button(PlayState* play);
bool m_player_pick_up_button(PlayState* play);
bool m_player_dash_button(PlayState* play);

// ---- Tool uses (each answers whether it made a request) --------------------------------------
int32_t m_player_axe_use(PlayState* play, int32_t priority);
int32_t m_player_shovel_use(PlayState* play, int32_t priority);
int32_t m_player_umbrella_use(PlayState* play, int32_t priority);
int32_t m_player_toy_use(PlayState* play, int32_t a, int32_t b, int32_t priority);
// Axe target: 0 nothing, 1 hit, 2 tree hit; the unit of a tree hit is written when given.
int32_t m_player_axe_target(PlayerActor* player, Vec3f* position, uint16_t* item, Actor** actor,
                            int32_t* unit_x = nullptr, int32_t* unit_z = nullptr);
// Axe target codes and the tree codes among them.
bool m_player_axe_target_code(uint16_t code);
bool m_player_axe_tree_code(uint16_t code);
// The item after one hit (hard: 3, tree: 1 on the wear counter); the counter stops at 127.
uint16_t m_player_axe_wear(uint16_t item, bool hard);
void m_player_axe_stage_change(PlayerActor* player, uint16_t new_item);
// The wear counter of the runtime area.
int8_t& m_player_axe_wear_counter(void);

// ---- Pose chooser ----------------------------------------------------------------------------
void m_player_pose_by_held_item(PlayerActor* player, int32_t default_part, float morph, int32_t* part,
                                int32_t* split_kind);
void m_player_pose_by_held_item_move(PlayerActor* player, int32_t default_part, float morph, int32_t* part,
                                     int32_t* split_kind);
int32_t m_player_pose_pinwheel(PlayerActor* player, int32_t tool_kind, int32_t shown_kind, int32_t default_part,
                               int32_t* part, int32_t* split_kind);
void m_player_pose_apply(PlayerActor* player, int32_t default_part, int32_t item_animation, float speed, float morph,
                         float start, int32_t* part, int32_t* split_kind);

// ---- Shared action procedures ----------------------------------------------------------------
int32_t m_player_special_handover_item(uint16_t code);
void m_player_handover_attach_set(PlayerActor* player);
void m_player_handover_attach_unless_flag(PlayerActor* player);
void m_player_set_action_flag(PlayerActor* player, int32_t value);
// The handled item 35 (codes 2304-2336 only), 20 or 10 units ahead: its unit's item, the point
// where it was found and that unit's centre.
uint16_t* m_player_item_in_front(PlayerActor* player, Vec3f* point, Vec3f* unit);
// The item in front of the player: 1 with its code, else 0 with code 0; the two values of the
// in-front search are written when given.
int32_t m_player_item_ahead(PlayerActor* player, uint16_t* code, Vec3f* unit_position = nullptr,
                            Vec3f* item_position = nullptr);
void m_player_umbrella_spawn(PlayerActor* player, PlayState* play);
void m_player_trip_puff(PlayerActor* player, PlayState* play, uint16_t value);
void m_player_pocket_put(int32_t slot, uint16_t item);
void m_player_pocket_put_furniture(PlayState* play, int32_t slot, uint16_t item);
void m_player_pocket_put_clear_unit(int32_t slot, uint16_t item, const Vec3f* point);
void m_player_pocket_put_clear_room(int32_t slot, uint16_t item, const Vec3f* point);
