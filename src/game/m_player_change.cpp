// Taking a request and changing the action: the leave, setup and main tables of the 121 actions,
// the reset of the record's per-action state from the attribute tables and the follow-up rule.
#include "game/m_demo.h"
#include "game/m_player.h"

#include <array>

#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_field_near.h"
#include "game/m_player_act.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/m_shadow.h"
#include "game/play.h"
#include "game/svc_messages.h"

namespace {

// The procedures of an action that has none of its own: its setup changes at once, its main applies
// the place override and registers the body, its settle and leave do nothing (the actions'
// installation replaces them).
void setup_plain(PlayerActor* p, PlayState* play) { m_player_change_action(p, play); }
void main_plain(PlayerActor* p, PlayState* play) {
    m_player_apply_place_override(p, play);
    // Comes after the override so that the cylinder is centred on the position the override
    // leaves.
    m_player_collider_update(p, play);
}
void leave_plain(PlayerActor*, PlayState*) {}
void leave_demo_end(PlayerActor* p, PlayState*) { demo_end_for(&p->actor); }
void settle_plain(PlayerActor*, PlayState*) {}

template <PlayerActionProc proc>
constexpr std::array<PlayerActionProc, kPlayerActions> filled() {
    std::array<PlayerActionProc, kPlayerActions> t{};
    for (auto& e : t) e = proc;
    return t;
}

// Actions not listed keep a null leave entry unless the installation sets one, which is why the
// caller tests for null before the call.
constexpr int kLeaveActions[] = {8,  13, 15,  17,  20,  21,  23,  24,  25,  26,  28,  29,  31,  32,  33,
                                 34, 36, 39,  40,  41,  44,  47,  53,  55,  56,  60,  62,  65,  69,  71,
                                 72, 74, 76,  78,  80,  83,  84,  86,  87,  88,  90,  92,  93,  94,  95,
                                 97, 99, 100, 104, 105, 106, 108, 110, 111, 112, 115, 116, 117, 118, 119};
static_assert(sizeof kLeaveActions / sizeof kLeaveActions[0] == 60);

constexpr std::array<PlayerActionProc, kPlayerActions> leave_table() {
    std::array<PlayerActionProc, kPlayerActions> t{};
    for (int a : kLeaveActions) t[a] = &leave_plain;
    // Runs after the first loop and overwrites five of its entries, so leaving these actions ends
    // the demo held for the player's actor.
    for (int a : {15, 17, 80, 104, 115}) t[a] = &leave_demo_end;
    return t;
}

// Mode 0 resets the shadow's position, 1 puts it at the actor, 2 puts it under the animated root,
// and any other value turns it off. Mode 2 falls back to the actor's position while no animation
// or joints are loaded.
void set_shadow_mode(PlayerActor* p, int32_t mode) {
    Actor* a = &p->actor;
    switch (mode) {
    case 0:
        a->shadow_on = 1;
        shadow_reset_position(a);
        break;
    case 1:
        a->shadow_on = 1;
        shadow_set_position(a, &a->world.pos);
        break;
    case 2:
        if (p->anime_main.animation != nullptr && p->anime_main.joints != nullptr)
            keyframe_root_world_position(&p->shadow_position, &a->world.pos, 0.0f, 0.0f, 0.0f, a->shape_angle.y,
                                         &a->scale, &p->anime_main, 0);
        else
            p->shadow_position = a->world.pos;
        a->shadow_on = 1;
        shadow_set_position(a, &p->shadow_position);
        break;
    default: a->shadow_on = 0; break;
    }
}

void leave_effects(PlayerActor* p, PlayState* play) {
    Vec3f under = p->actor.world.pos;
    // The ground kind is read once, under the actor, and used for both feet even if they stand on
    // different ground.
    const int32_t ground = static_cast<int32_t>(m_collision_bg_ground_kind_at(&under, nullptr));
    player_neighbours.effect_make(44, &p->foot_b_position, 2, p->foot_b_angle.y, play, -1, ground, 0);
    player_neighbours.effect_make(44, &p->foot_a_position, 2, p->foot_a_angle.y, play, -1, ground, 0);
}

} // namespace

// The four tables are indexed by action number and hold null until the static initialiser below
// fills them.
PlayerActionProc m_player_action_setup_table[kPlayerActions];
PlayerActionProc m_player_action_main_table[kPlayerActions];
PlayerActionProc m_player_action_settle_table[kPlayerActions];
PlayerActionProc m_player_action_leave_table[kPlayerActions];

// ---- Least forms of the frame hooks, defined before the tables' set-up installs the real ones;
// the placement state is the field's own from the start
namespace {
void hook_nothing(PlayerActor*, PlayState*) {}
// A negative kind means no tool, which makes the action change drop the item animation.
int32_t hook_no_tool(PlayerActor*, int32_t) { return -1; }
int32_t hook_keep_action(PlayerActor*, PlayState*, int32_t action) { return action; }
int32_t hook_no_knock(PlayerActor*, PlayState*) { return 0; }
int32_t hook_no_gesture(PlayerActor*) { return 0; }
uint16_t hook_no_item(PlayerActor*) { return 0; }
int32_t hook_no_walk(PlayerActor*, int32_t, const Vec3f*) { return 0; }
int32_t hook_no_skeleton(int32_t) { return -1; }
} // namespace

PlayerFrameHooks player_frame_hooks_least(void) {
    // The entries are matched to the structure's members by position. Many share one type, so two
    // swapped entries would still compile; a new member needs its entry at the same place.
    return {&hook_nothing,    &hook_nothing, &hook_nothing, &hook_nothing,      &hook_nothing,
            &hook_nothing,    &hook_nothing, &hook_nothing, &hook_nothing,      &hook_nothing,
            &hook_nothing,    &hook_nothing, &hook_no_tool, &hook_keep_action,  &hook_no_knock,
            &hook_no_gesture, &hook_no_item, &hook_no_walk, &field_place_state, &hook_no_skeleton};
}
// Must stay above tables_init: objects in one source file are initialised in order of definition,
// so placed below it this would overwrite the hooks installed there.
PlayerFrameHooks player_frame_hooks = player_frame_hooks_least();

namespace {
// Fills the procedure tables before any game code runs.
struct TablesInit {
    TablesInit() {
        const auto setups = filled<&setup_plain>();
        const auto mains = filled<&main_plain>();
        const auto settles = filled<&settle_plain>();
        const auto leaves = leave_table();
        for (int a = 0; a < kPlayerActions; ++a) {
            m_player_action_setup_table[a] = setups[a];
            m_player_action_main_table[a] = mains[a];
            m_player_action_settle_table[a] = settles[a];
            m_player_action_leave_table[a] = leaves[a];
        }
        m_player_action_setup_table[0] = &m_player_change_action;
        m_player_action_setup_table[81] = &m_player_change_action;
        // Has to come last, because the loop above would overwrite the procedures it installs.
        m_player_actions_install();
    }
};
const TablesInit tables_init;
} // namespace

// Only records the request; the change happens when m_player_take_request runs. Priorities are not
// compared here, so a second request replaces one still waiting, and callers must do their own
// comparison first. Returns null when there is no player.
PlayerActor* m_player_request_action(PlayState* play, int32_t action, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr) return nullptr;
    p->requested_action = action;
    p->request_priority = priority;
    p->request_pending = 1;
    return p;
}

// Returns 1 once the setup procedure has been called, otherwise 0. A request with a number out of
// range, or without a setup procedure, is refused but stays pending.
int32_t m_player_take_request(PlayerActor* p, PlayState* play) {
    if (!p->request_pending) return 0;
    if (p->requested_action < 0 || p->requested_action >= kPlayerActions ||
        m_player_action_setup_table[p->requested_action] == nullptr)
        return 0;
    m_player_tool_change_filter(p, play, p->requested_action);
    if (p->requested_action == 16 && player_frame_hooks.door_wants_knock(p, play)) {
        Vec3f door_position;
        uint16_t door_angle;
        m_player_door_request_point(p, &door_position, &door_angle);
        m_player_request_knock(play, &door_position, door_angle, 38);
    }
    // Read only now, so that a request replaced by the tool filter or by the knock is the one
    // carried out.
    const int32_t next = p->requested_action;
    const PlayerActionAttributes* attrs = m_player_action_attributes(next);
    // The new group is announced before the old one is released: going from group 2 to 5 sends (5,
    // 1), then (2, 3). Group 0 stands for none and sends nothing.
    if (!act_demo_playback() && attrs->music_group != p->music_tool_state) {
        if (attrs->music_group != 0) player_neighbours.bgm_tool_state(attrs->music_group, 1);
        if (p->music_tool_state != 0) player_neighbours.bgm_tool_state(p->music_tool_state, 3);
        p->music_tool_state = attrs->music_group;
    }
    // Leaving must come before the setup, while p->action still names the old action. The range
    // test covers a player who has no valid action yet.
    if (p->action >= 0 && p->action < kPlayerActions) {
        if (m_player_action_leave_table[p->action] != nullptr) m_player_action_leave_table[p->action](p, play);
        if (m_player_action_attributes(p->action)->leave_effect) leave_effects(p, play);
    }
    // Cleared before the setup runs, so that whatever the new action's setup stores here is kept.
    if (!attrs->keeps_item_flags) {
        p->tool_hidden = 0;
        p->tool_forced = 0;
        p->held_pointer = nullptr;
    }
    m_player_action_setup_table[next](p, play);
    return 1;
}

void m_player_change_action(PlayerActor* p, PlayState* play) {
    m_player_change_action_to(p, play, p->requested_action);
}

void m_player_change_action_to(PlayerActor* p, PlayState* play, int32_t action) {
    p->previous_action = p->action;
    p->action = action;
    // Clearing both flags marks the request as taken and lets m_player_lower_priority act once for
    // the new action.
    p->request_pending = 0;
    p->request_priority_lowered = 0;
    const PlayerActionAttributes* a = m_player_action_attributes(action);
    // An action without attributes marks the scene busy and leaves the rest of the record as the
    // previous action had it.
    play->scene_busy = a != nullptr ? static_cast<uint8_t>(a->busy) : 1;
    if (a == nullptr) return;
    p->clock_mode = static_cast<uint8_t>(a->clock_mode);
    set_shadow_mode(p, a->shadow_mode);
    if (!a->keep_speed) p->actor.speed = 0.0f;
    // A base priority outside 0 to 45 keeps the priority that came with the request.
    if (a->base_priority >= 0 && a->base_priority <= 45) p->request_priority = a->base_priority;
    // Bit 2 resets the eyes and bit 4 the mouth, so 6 resets both and 1 neither.
    if (a->face_reset & 2) p->eye_texture = 0;
    if (a->face_reset & 4) p->mouth_texture = 0;
    // Only a negative kind is stored here; for a real tool, tool_kind_set keeps its old value at
    // this point.
    const int32_t kind = m_player_tool_kind(p, action);
    if (kind < 0) {
        p->item_anime.animation = nullptr;
        p->item_state = 0;
        p->tool_kind_set = static_cast<int8_t>(kind);
    }
    if (action != 72) p->item_scale = 1.0f;
    if (!act_demo_playback()) p->actor.collision.weight = static_cast<uint8_t>(a->push_weight);
    p->action_flag_b = static_cast<uint8_t>(a->flag_b);
}

void m_player_lower_priority(PlayerActor* p) {
    const PlayerActionAttributes* a = m_player_action_attributes(p->action);
    if (a == nullptr) return;
    const int32_t v = a->follow_priority;
    // Lowers the priority at most once per action, and only while it still equals the base value
    // and no request waits. With base 30 and follow 10, the first call gives 10 and later calls
    // change nothing; a request made at 35 in the meantime is left alone.
    if (v >= 0 && v <= 45 && !p->request_priority_lowered && !p->request_pending &&
        p->request_priority == a->base_priority) {
        p->request_priority = v;
        p->request_priority_lowered = 1;
    }
}

int32_t m_player_tool_kind(PlayerActor* p, int32_t action) { return player_frame_hooks.tool_kind(p, action); }
int32_t m_player_tool_change_filter(PlayerActor* p, PlayState* play, int32_t action) {
    return player_frame_hooks.tool_change_filter(p, play, action);
}
