// The steps that the player's actions share and the install of the built action procedures.
#include "actor/control/ac_handover.h"
#include "game/m_demo.h"
#include "game/m_player_act.h"

#include <cmath>

#include "actor/ac_creatures.h"
#include "actor/furniture/furniture_manager.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_anime.h"
#include "game/m_submenu.h"
#include "game/m_player_bg.h"
#include "game/m_player_check.h"
#include "game/m_player_field_items.h"
#include "game/m_player_frame.h"
#include "game/m_player_item.h"
#include "game/m_player_main_net.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_tools.h"
#include "game/play.h"
#include "game/svc_messages.h"

// Fills the player's action tables and supplies the steps that the action procedures share. An
// action begins when act_request copies its values into request_data. The action's setup then
// reads them, picks a pose and may start a path, and its main procedure runs act_plain_frame or
// act_path_frame each frame until the animation reports its end. Timers and saved values live in
// action_work at byte offsets that each action lays out for itself. A table of function pointers
// carries the calls to furniture, hand-over and other services.
void m_player_actions_install(void) {
    const PlayerFrameHooks real = player_frame_hooks_real();
    // The hooks are reset before the families install, because m_player_act_door_install puts its
    // own queue_exit_walk and door_wants_knock into them. Resetting later would wipe those out.
    player_frame_hooks = real;
    m_player_act_move_install();
    m_player_act_door_install();
    m_player_act_scene_install();
    m_player_act_room_install();
    m_player_act_talk_install();
    m_player_act_mishap_install();
    m_player_pick_up_install();
    m_player_show_item_install();
    m_player_tools_install();
    m_player_act_net_install();
    m_player_act_rod_install();
}

float act_frame_factor(void) { return static_cast<float>(graph_context()->frame_factor); }
bool act_demo_playback(void) { return event_get_demo_play_no() > 0; }

void act_pose(PlayerActor* p, PlayState* play, int32_t animation, float morph, bool loop, float start) {
    int32_t part = animation, split = 0;
    m_player_pose_by_held_item(p, animation, morph, &part, &split);
    if (loop)
        m_player_anime_set_pair_loop(p, play, animation, part, start, start, 0.5f, morph, split);
    else
        m_player_anime_set_pair(p, play, animation, part, start, start, 0.5f, morph, 0, split);
}

void act_pose_split(PlayerActor* p, PlayState* play, int32_t animation, float morph, int32_t split) {
    int32_t part = animation, chosen = 0;
    m_player_pose_by_held_item(p, animation, morph, &part, &chosen);
    // The chooser runs even when the caller gives a split, because the part animation still comes
    // from it.
    if (split < 0) split = part == animation ? chosen : 3;
    m_player_anime_set_pair(p, play, animation, part, 1.0f, 1.0f, 0.5f, morph, 0, split);
}

void act_pose_move(PlayerActor* p, PlayState* play, int32_t animation, float morph, float start) {
    int32_t part = animation, split = 0;
    m_player_pose_by_held_item_move(p, animation, morph, &part, &split);
    m_player_anime_set_pair_loop(p, play, animation, part, start, start, 0.5f, morph, split);
}

void act_tool_effect(PlayerActor* p, PlayState* play) {
    const int32_t k = p->tool_kind_set;
    const int32_t value = tool_is_axe(k) ? 1 : (tool_is_shovel(k) ? 2 : 0);
    if (value == 0) return;
    // The ground lookup gets a copy, so it cannot move the actor itself.
    Vec3f under = p->actor.world.pos;
    const auto ground = static_cast<int32_t>(m_collision_bg_ground_kind_at(&under, nullptr));
    // The glint takes the tool from its first value (it shows at the hand for 1 and 2), not the ground.
    player_neighbours.effect_make(86, &p->actor.world.pos, 2, p->actor.shape_angle.y, play, -1, value, ground);
}

void act_brake(PlayerActor* p, float step) { m_player_move_decelerate(&p->actor, step); }

namespace {
void ease_tilt(PlayerActor* p, int16_t target) {
    math_ease_angle(&p->actor.shape_angle.x, target, kActTurnFraction, 1820, 1);
}
} // namespace

// The twelfth power keeps the lean near zero until the animation runs almost at full speed. Speed
// 0.3 gives 0.5^12 * 3640, under 1, so no lean; 0.54 gives about 1028; 0.6 gives the full 3640. A
// negative speed is taken as 0, since an even power would turn it into a forward lean. The cap
// must come before the cast: speed 0.9 would give about 472000, far outside int16_t.
void act_running_lean(PlayerActor* p) {
    const float s = p->anime_main.frame.speed / 0.6f;
    float lean = 3640.0f * std::pow(s > 0.0f ? s : 0.0f, 12.0f);
    if (lean > 3640.0f) lean = 3640.0f;
    ease_tilt(p, static_cast<int16_t>(lean));
}

// main_auto_walk calls this directly after its own animation step, and so goes without the cue
// step of act_frame_end.
void act_after_anime(PlayerActor* p, PlayState* play) {
    m_player_face_step(p, false);
    m_player_collider_step(p, play);
    m_player_bg_check_for_action(p);
    m_player_item_state_move(p, play);
}

bool act_frame_end(PlayerActor* p, PlayState* play, float before, bool end) {
    m_player_cue_step(p, play, before);
    // In bed the body's lean is the bed's: leaning back to lie (26), lying (27) and turning over (28).
    if (p->action < 26 || p->action > 28) m_player_turn_smoothing(p);
    act_after_anime(p, play);
    return end;
}

bool act_plain_frame(PlayerActor* p, PlayState* play) {
    m_player_apply_place_override(p, play);
    // Filled in by m_player_anime_step, so it may be read only after that call.
    float before;
    const bool end = m_player_anime_step(p, &before);
    return act_frame_end(p, play, before, end);
}

// Returns the old value, so a wait of "< 42" with a factor of 1 holds for 42 calls (0 to 41) and
// passes on the next, when 43 is already stored. The setup must zero the timer first, as
// setup_intro_alt does with its memset.
float act_count(PlayerActor* p, uint32_t offset) {
    const float t = act_get<float>(p->action_work, offset);
    act_put(p->action_work, offset, t + act_frame_factor());
    return t;
}

int32_t act_request(PlayState* play, int32_t action, int32_t priority, const void* data, uint32_t size) {
    PlayerActor* p = m_player_of(play);
    // Checked before the copy, so a refused request leaves the values already in the request area
    // untouched.
    if (p == nullptr || !m_player_request_allowed(play, action, priority)) return 0;
    // The caller must keep size within the request area. Bytes beyond size keep their former
    // contents, and with size 0 data may be null.
    if (size > 0) std::memcpy(p->request_data.bytes, data, size);
    m_player_request_action(play, action, priority);
    return 1;
}

int32_t act_request_fall(PlayState* play, float blend, int32_t flags, int32_t priority) {
    uint8_t d[8];
    act_put(d, 0, blend);
    act_put(d, 4, flags);
    return act_request(play, 14, priority, d, sizeof d);
}

int32_t act_request_timed(PlayState* play, int32_t action, int32_t next, float duration, float blend,
                          int32_t priority) {
    // Next action at 0, duration at 4, blend at 8; whoever reads the request must use the same
    // offsets. main_exit_door, for example, asks for action 5 with 7, 3.0 and 0.0 at priority 45.
    uint8_t d[12];
    act_put(d, 0, next);
    act_put(d, 4, duration);
    act_put(d, 8, blend);
    return act_request(play, action, priority, d, sizeof d);
}

int32_t act_request_skid(PlayState* play, int16_t target, int32_t priority) {
    return act_request(play, 13, priority, &target, sizeof target);
}

bool act_on_ground(const PlayerActor* p) { return (p->actor.bg.flags & 1) != 0; }

bool act_stick_pushed(PlayState* play) { return m_player_stick_strength(play) > 0.0f; }

void act_path_start(PlayerActor* p, const Vec3f* point, int16_t facing, float step_speed, uint32_t kind) {
    keyframe_root_move_init(&p->actor.world.pos, point, p->actor.shape_angle.y, facing, step_speed, &p->anime_main,
                            kind);
}

void act_path_step(PlayerActor* p) { m_player_move_root(p); }

void act_path_end(PlayerActor* p) {
    keyframe_root_apply(&p->anime_main);
    p->actor.world.angle.y = p->actor.shape_angle.y;
}

// ---- Neighbours ------------------------------------------------------------------------------------
// The room furniture manager's answers and the other neighbours' calls.
PlayerActNeighbours player_act_neighbours_program_table(void) {
    // Value-initialised, so a slot that nothing below fills is null.
    PlayerActNeighbours n{};
    player_act_field_item_slots(n);
    // List 0 goes to the first record; any other number goes to the second.
    n.collection_completes = [](int32_t list, int32_t id) {
        return list == 0 ? player_list_a_completes(id) : player_list_b_completes(id);
    };
    n.collection_set = [](int32_t list, int32_t id) {
        if (list == 0)
            player_list_a_set(id);
        else
            player_list_b_set(id);
    };
    n.handover_state = &handover_player_state;
    n.handover_swap = &handover_player_swap;
    // This slot and handover_set_state run the same function, so a change to it reaches both.
    n.handover_advance = &handover_player_set_state;
    n.handover_set_state = &handover_player_set_state;
    n.handover_begin = &handover_player_begin;
    n.handover_keeps_player = &handover_player_keeps;
    n.handover_take_matrix = &handover_player_take_matrix;
    // The service is looked up on every call and not kept, so the answers follow a manager that
    // comes or goes.
    n.furniture_present = []() -> int32_t { return furniture_service() != nullptr ? 1 : 0; };
    // Without a manager: the use pose 1 at the origin, no position, no unit kind.
    n.furniture_use_pose = [](int32_t id, Vec3f* point, Vec3f* position) -> int32_t {
        // The slot takes the id first, but the service takes it last.
        if (furniture_service_table* t = furniture_service()) return t->use_pose(point, position, id);
        *point = *position = {0.0f, 0.0f, 0.0f};
        return 1;
    };
    n.furniture_get_position = [](int32_t id, Vec3f* out) -> int32_t {
        furniture_service_table* t = furniture_service();
        // Without a manager the answer is 0 and out is not written.
        return t != nullptr && t->get_position(out, id) ? 1 : 0;
    };
    n.furniture_unit_ahead_kind = [](int32_t direction) -> int32_t {
        furniture_service_table* t = furniture_service();
        // The slot has no player parameter, so the player comes from the running play state and
        // may be null.
        PlayerActor* p = m_player_of(play_running);
        return t != nullptr ? t->unit_ahead_kind(p != nullptr ? &p->actor : nullptr, direction) : 0;
    };
    n.furniture_hit_at = [](const Vec3f* position, PlayState*) {
        if (furniture_service_table* t = furniture_service()) t->hit_at_position(position);
    };
    creature_player_act_neighbours(n);
    return n;
}
// Filled during static initialisation. Static initialisers in other source files must not rely on
// it, since the order between files is not fixed.
PlayerActNeighbours player_act_neighbours = player_act_neighbours_program_table();

// ---- Path-move actions and the install ---------------------------------------------------------
bool act_path_frame(PlayerActor* p, PlayState* play) {
    // The root move goes first, so the collider and background checks in the plain frame work from
    // the new place.
    act_path_step(p);
    return act_plain_frame(p, play);
}

void act_leave_path(PlayerActor* p, PlayState*) { act_path_end(p); }

void act_path_setup(PlayerActor* p, PlayState* play, int32_t animation, float morph, const Vec3f* point, int16_t facing,
                    float step_speed, uint32_t kind) {
    p->actor.world.angle.y = facing;
    // The pose comes before the path, because the root move is set up on anime_main, which the
    // pose has just given its animation.
    act_pose(p, play, animation, morph, false);
    act_path_start(p, point, facing, step_speed, kind);
    m_player_change_action(p, play);
}

void act_path_then(PlayerActor* p, PlayState* play, int32_t action, int32_t priority) {
    if (!act_path_frame(p, play)) return;
    // Lowered before the request, because act_request checks the priority at once and drops a
    // request that is not allowed.
    m_player_lower_priority(p);
    act_request(play, action, priority, nullptr, 0);
}

void act_install(std::initializer_list<ActEntry> entries) {
    // The action number indexes the tables directly, so it must be a valid action. Where two
    // entries name the same action, the later non-null procedure wins. An entry cannot clear a
    // slot: the door family's entry for 0 sets only main and leaves the other two as they were.
    for (const ActEntry& e : entries) {
        if (e.setup != nullptr) m_player_action_setup_table[e.action] = e.setup;
        if (e.main != nullptr) m_player_action_main_table[e.action] = e.main;
        if (e.leave != nullptr) m_player_action_leave_table[e.action] = e.leave;
    }
}

// Locks and unlocks come in pairs: start_exit_music_talk locks, and main_exit_music unlocks when
// the pose ends.
void act_lock_advance(bool locked) {
    message_window* w = mMsg_get_window();
    if (w == nullptr) return;
    if (locked)
        mMsg_lock_advance(w);
    else
        mMsg_unlock_advance(w);
}

void act_talk_words(int32_t message, uint32_t colour) {
    demo_set_talk_message(message);
    demo_set_talk_voiced(0);
    demo_set_talk_window_colour(&colour);
    // Marked ready last, once the message, voice setting and colour are in place.
    demo_set_talker_ready();
}

// Called as a talk starts, so an answer left from an earlier choice is not taken for a new one.
void act_clear_answer(void) {
    if (choice_window* c = choice_get_window()) choice_clear_answer(c);
}
