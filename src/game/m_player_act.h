// The player's action procedures: the install of their setup, main and leave procedures into
// the action tables, and the steps that the actions share.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

struct PlayState;
struct PlayerActor;
struct Actor;
using PlayerActionProc = void (*)(PlayerActor* player, PlayState* play);

// Puts every built action procedure into the tables (called by the tables' set-up).
void m_player_actions_install(void);
// The families' parts of the install.
void m_player_act_move_install(void);
void m_player_act_door_install(void);
void m_player_act_scene_install(void);
void m_player_act_room_install(void);
void m_player_act_talk_install(void);
void m_player_act_mishap_install(void);

// ---- Shared steps ------------------------------------------------------------------------------
inline constexpr float kActTurnFraction = 0.29289323f;
float act_frame_factor(void);
bool act_demo_playback(void);
inline bool act_in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
// The facing angle from one point toward another on the ground plane.
inline int16_t act_direction(const Vec3f& from, const Vec3f& to) {
    return static_cast<int16_t>(angle_atan2_s16(to.z - from.z, to.x - from.x));
}
// Whether a code lies in one of the inclusive runs {first, last}.
struct ActCodeRun {
    uint16_t first, last;
};
inline bool act_code_in_runs(uint16_t code, std::initializer_list<ActCodeRun> runs) {
    for (const ActCodeRun& r : runs)
        if (code >= r.first && code <= r.last) return true;
    return false;
}
// Values at byte offsets of an area.
template <class T>
T act_get(const uint8_t* area, uint32_t offset) {
    T v;
    std::memcpy(&v, area + offset, sizeof v);
    return v;
}
template <class T>
void act_put(uint8_t* area, uint32_t offset, const T& v) {
    std::memcpy(area + offset, &v, sizeof v);
}
// The held-item pose of an animation (no tool: the caller's animation) started looping or once.
void act_pose(PlayerActor* p, PlayState* play, int32_t animation, float morph, bool loop = true, float start = 1.0f);
// The held-item pose of an animation played once with the action's own split kind (negative: the
// chooser's when it kept the main animation, else 3).
void act_pose_split(PlayerActor* p, PlayState* play, int32_t animation, float morph, int32_t split);
// The same with the moving form of the pose chooser (walk, run, dash), always looping.
void act_pose_move(PlayerActor* p, PlayState* play, int32_t animation, float morph, float start);
// The tool effect of a held axe (value 1) or shovel (value 2) at the player's feet; nothing for
// other items.
void act_tool_effect(PlayerActor* p, PlayState* play);
// Brakes the walking speed by a fixed step (not scaled by the frame factor) and moves.
void act_brake(PlayerActor* p, float step);
// Eases the body tilt towards the running lean (m_player_turn_smoothing eases it back to 0).
void act_running_lean(PlayerActor* p);
// The steps after the input step of a plain action: place override, animation (true at its
// end), tilt recovery, eye blink, collider and background check.
bool act_plain_frame(PlayerActor* p, PlayState* play);
// The rest of a frame after its animation step (from `before` on; `end` is passed back): cues,
// tilt recovery and the after-animation steps.
bool act_frame_end(PlayerActor* p, PlayState* play, float before, bool end);
// The steps after the animation, the held-item step last.
void act_after_anime(PlayerActor* p, PlayState* play);
// Work of the automatic walks across a block edge (15, 80, 104, 115): the snowball of 104 at 0,
// the f32 walk timer at 8, the start point at 12, the target point at 24, the edge at 36 and the
// snowball's offset from the player (104) at 40.
inline constexpr uint32_t kAutoWalkSnowball = 0, kAutoWalkTimer = 8, kAutoWalkStart = 12, kAutoWalkTarget = 24,
                          kAutoWalkEdge = 36, kAutoWalkOffset = 40;
// A timer in the work area counted by the frame factor; answers the value before this frame.
float act_count(PlayerActor* p, uint32_t offset);
// Requests with values written straight into the request area.
int32_t act_request(PlayState* play, int32_t action, int32_t priority, const void* data, uint32_t size);
int32_t act_request_fall(PlayState* play, float blend, int32_t flags, int32_t priority);
int32_t act_request_timed(PlayState* play, int32_t action, int32_t next, float duration, float blend, int32_t priority);
int32_t act_request_skid(PlayState* play, int16_t target, int32_t priority);
// The ground under the player: bit 0 of the background check result.
bool act_on_ground(const PlayerActor* p);
// The stick pushed at all.
bool act_stick_pushed(PlayState* play);
// A path move: the root move from the current place to a point and facing at a step speed.
void act_path_start(PlayerActor* p, const Vec3f* point, int16_t facing, float step_speed, uint32_t kind);
void act_path_step(PlayerActor* p);
void act_path_end(PlayerActor* p);

// ---- Neighbours -----------------------------------------------------------------------------------
// The balloon figure's let-go, the room furniture service, the item hand-over service, the
// field's pitfall and hole calls, the insect records, the collection records and the fishing float:
// the program table holds their calls; tests record through them.
struct PlayerActNeighbours {
    void (*balloon_let_go)(Actor* balloon, int32_t index, const RotAngles* angles, int16_t swing, const Vec3f* hand,
                           float frame, float value);
    // Whether a furniture manager is present, and its answers.
    int32_t (*furniture_present)();
    int32_t (*furniture_use_pose)(int32_t id, Vec3f* point, Vec3f* position);
    int32_t (*furniture_get_position)(int32_t id, Vec3f* out);
    int32_t (*furniture_unit_ahead_kind)(int32_t direction);
    // The furniture under a position reacts to the player seated on it.
    void (*furniture_hit_at)(const Vec3f* position, PlayState* play);
    // The hand-over service: its state, swap, advance, set state, begin and whether it keeps the
    // player after a give.
    int32_t (*handover_state)();
    int32_t (*handover_swap)(Actor* player);
    void (*handover_advance)(Actor* player, int32_t value);
    void (*handover_set_state)(Actor* player, int32_t state);
    int32_t (*handover_begin)(Actor* player, uint16_t item, int32_t a, int32_t b);
    int32_t (*handover_keeps_player)(Actor* player);
    // The hand-over item takes a hand matrix as its own.
    void (*handover_take_matrix)(const Matrix4f* matrix);
    // The field item service's pitfall start and end (null answer 0: not offered) and the hole call.
    int32_t (*pitfall_offered)();
    void (*pitfall_start)(uint16_t item, const Vec3f* unit);
    void (*hole_at_player)(const Vec3f* position);
    // The field item service's pitfall end (null answer 0: not offered).
    int32_t (*pitfall_end_offered)();
    void (*pitfall_end)(uint16_t item, const Vec3f* unit);
    // The insect manager's records held by the net: placed (held byte, a translation to the
    // point), scaled, handed back, set free at a speed; their creature number and item code.
    void (*insect_place)(Actor* insect, int32_t held, const Vec3f* point);
    void (*insect_scale)(Actor* insect, float factor);
    void (*insect_release)(Actor* insect, PlayState* play, PlayerActor* player);
    void (*insect_set_free)(Actor* insect, float speed);
    int32_t (*insect_number)(Actor* insect);
    uint16_t (*insect_item)(Actor* insect);
    // The current player's collection records (0 fish, 1 net catches): whether this id completes
    // the record, and setting an id's entry.
    int32_t (*collection_completes)(int32_t list, int32_t id);
    void (*collection_set)(int32_t list, int32_t id);
    // The fishing float: its report of the frame, a command, the hooked fish's kind, item code
    // and actor.
    int32_t (*float_report)(Actor* float_actor);
    void (*float_command)(Actor* float_actor, int32_t command);
    int32_t (*float_fish_kind)(Actor* float_actor);
    uint16_t (*float_fish_item)(Actor* float_actor);
    Actor* (*float_fish_actor)(Actor* float_actor);
};
extern PlayerActNeighbours player_act_neighbours;
PlayerActNeighbours player_act_neighbours_program_table(void);

// ---- Queued scene requests of the player's own (each 1 when a demo was queued) ----------------
int32_t m_player_queue_scene_walk(PlayerActor* player, int16_t angle, float margin);
int32_t m_player_queue_demo_walk(PlayerActor* player);
int32_t m_player_queue_area_edge_walk(PlayerActor* player, PlayState* play, int32_t edge_mode);
int32_t m_player_queue_exit_walk(PlayerActor* player, int32_t value, const Vec3f* position);
void m_player_queue_message(PlayState* play, int32_t kind);
int32_t m_player_wait_request_slot(PlayerActor* player);
void m_player_board_set_cell_5(uint16_t value);
void m_player_board_set_cell_1(uint16_t value);
// Talk start callbacks of the demo manager.
void m_player_talk_start_wait_message(Actor* actor, PlayState* play);
void m_player_talk_start_pockets_full(Actor* actor, PlayState* play);
void m_player_talk_start_stung(Actor* actor, PlayState* play);
void m_player_talk_start_hit(Actor* actor, PlayState* play);
void m_player_talk_start_catch(Actor* actor, PlayState* play);
int32_t act_net_catch_message(const PlayerActor* p);
// Starts the player talk of an action: queues the talk demo each frame until it runs; answers
// 1 while it runs, 0 once it has ended after running.
int32_t act_player_talk(PlayerActor* p, void (*start)(Actor*, PlayState*), uint32_t state_offset);
// The pitfall check of the free movement, net-ready and snowball actions: a pitfall item within
// 19 units under the player asks for the drop (92); 1 when it was asked.
int32_t act_pitfall_check(PlayerActor* p, PlayState* play);

// ---- Path-move actions and the install ---------------------------------------------------------
// One frame of a path-move action: root motion, place override, animation (true at its end),
// tilt, blink, collider and background check.
bool act_path_frame(PlayerActor* p, PlayState* play);
void act_leave_path(PlayerActor* p, PlayState* play);
// The setup of a path move: pose once, move to the point turning to the facing, change.
void act_path_setup(PlayerActor* p, PlayState* play, int32_t animation, float morph, const Vec3f* point, int16_t facing,
                    float step_speed, uint32_t kind);
// A path-move frame that, at its end, lowers the priority and asks for an action without values.
void act_path_then(PlayerActor* p, PlayState* play, int32_t action, int32_t priority);
struct ActEntry {
    int32_t action;
    PlayerActionProc setup, main, leave;
};
// Puts the entries' procedures into the tables (null: left as it is).
void act_install(std::initializer_list<ActEntry> entries);
// The knock rule of a door entry: villager houses, other players' houses (the own one only with
// the event flag of group 1 or as a visitor) and structure 0x5851 ask to knock first.
int32_t act_door_wants_knock(PlayerActor* p, PlayState* play);
// The player's own line in the music pose on coming out of a door by the special exit: its message
// after the exit of kind 1, and after the others.
inline constexpr int32_t kActExitTuneMessages[2] = {6070, 6071};
// The message window's advance lock and the choice window's answer, when the windows exist.
void act_lock_advance(bool locked);
// Window colours of the player's own talks: plain, hurt and catch.
inline constexpr uint32_t kTalkColourPlain = 0xFF14FFFF;
inline constexpr uint32_t kTalkColourHurt = 0xFFFFA5E1;
inline constexpr uint32_t kTalkColourCatch = 0xFF50F5B9;
// The talk demo's words of a player's own talk: the message, unvoiced, in the window colour; the
// talker is ready.
void act_talk_words(int32_t message, uint32_t colour);
void act_clear_answer(void);
