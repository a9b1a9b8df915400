// Taking the tool out (72) and putting it away (73) before the request that needed the change,
// which is made again afterwards at priority 37.
#include <cstring>

#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_check.h"
#include "game/m_player_item.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_tools.h"
#include "game/play.h"

namespace {

constexpr float kTakeOutEnd = 54.0f;
// The item starts to grow at 36 and has its full size at 54, so the growth takes 18 units.
constexpr float kTakeOutGrow = 36.0f;
constexpr float kPutAwayEnd = 18.0f;
constexpr int32_t kResumePriority = 37;
// Behind the change work: 1 once the hold pose has been started.
constexpr uint32_t kHoldPosed = sizeof(PlayerToolChangeWork);

// Keeps the interrupted request and starts the held item's animation for the tool kind.
int32_t begin_change(PlayerActor* p, int32_t* part, int32_t* split) {
    // The request data must be saved before anything else can use it; resume needs both the bytes
    // and the action number.
    PlayerToolChangeWork w{};
    std::memcpy(w.saved, p->request_data.bytes, kToolChangeSaved);
    w.action = p->request_data.ret.action;
    player_set_action_work(p, w);
    // This flag lies outside the struct, so storing the work does not clear it and it needs its
    // own reset.
    act_put(p->action_work, kHoldPosed, 0);
    // The kind is that of the requested action, not of the one being left.
    const auto kind = static_cast<int8_t>(m_player_tool_kind(p, p->requested_action));
    m_player_pose_apply(p, 14, player_lib_idle_item_anime(kind), 0.5f, 5.0f, -1.0f, part, split);
    return kind;
}

// The interrupted request made again with its values.
void resume(PlayerActor* p, PlayState* play) {
    const PlayerToolChangeWork w = player_action_work<PlayerToolChangeWork>(p);
    m_player_lower_priority(p);
    // If the request is refused, the request data stays untouched and the callers try again while
    // their end condition holds.
    if (!m_player_request_allowed(play, w.action, kResumePriority)) return;
    // The saved bytes go back before the request is made, because the setup of the resumed action
    // reads its values from there.
    std::memcpy(p->request_data.bytes, w.saved, kToolChangeSaved);
    m_player_request_action(play, w.action, kResumePriority);
}

float count(PlayerActor* p, float limit) {
    PlayerToolChangeWork w = player_action_work<PlayerToolChangeWork>(p);
    w.timer += act_frame_factor();
    // The limit keeps the scales derived from this count between 0 and 1, even if a long frame
    // oversteps it.
    if (w.timer > limit) w.timer = limit;
    player_set_action_work(p, w);
    return w.timer;
}

// ---- 72 -------------------------------------------------------------------------------------------
void setup_take_out(PlayerActor* p, PlayState* play) {
    int32_t part = 14, split = 0;
    const int32_t kind = begin_change(p, &part, &split);
    if (tool_is_umbrella(kind)) {
        // The state is set before the spawn, 1 for taking out and 2 for putting away.
        p->umbrella_state = 1;
        m_player_umbrella_spawn(p, play);
        m_player_anime_set_pair(p, play, 17, 17, 1.0f, 1.0f, 0.5f, 9.0f, 0, split);
    } else {
        // Taking out plays animation 14 backwards; setup_put_away plays the same one forwards.
        m_player_anime_set_pair_reverse(p, play, 14, 14, 0.5f, 9.0f, 0, split);
    }
    m_player_change_action(p, play);
}

void main_take_out(PlayerActor* p, PlayState* play) {
    const bool end = act_tool_frame(p, play);
    // An umbrella finishes with its animation, while other tools finish by the timer and have
    // their scale set here.
    if (tool_is_umbrella(p->tool_kind_set)) {
        if (end) resume(p, play);
        return;
    }
    const float t = count(p, kTakeOutEnd);
    if (t >= kTakeOutGrow) {
        // At 45 units this gives (45 - 36) / 18 = 0.5, and at 54 it gives 1.
        p->item_scale = (t - kTakeOutGrow) / (kTakeOutEnd - kTakeOutGrow);
        const int32_t hold = player_lib_base_anime(p->tool_kind_set);
        // The flag lets the hold pose start once. It is set even if that pose is already playing,
        // so the animation is not restarted in later frames.
        if (hold >= 0 && !act_get<int32_t>(p->action_work, kHoldPosed)) {
            if (p->anime_main_index != hold)
                m_player_anime_set_pair_loop(p, play, hold, hold, 1.0f, 1.0f, 0.5f, 9.0f,
                                             player_lib_anime_split_kind(hold));
            act_put(p->action_work, kHoldPosed, 1);
        }
    }
    if (t >= kTakeOutEnd) resume(p, play);
}

void leave_take_out(PlayerActor* p, PlayState* play) { act_tool_effect(p, play); }

// ---- 73 -------------------------------------------------------------------------------------------
void setup_put_away(PlayerActor* p, PlayState* play) {
    int32_t part = 14, split = 0;
    const int32_t kind = begin_change(p, &part, &split);
    if (tool_is_umbrella(kind)) {
        // An umbrella already out is told to change its state; without one, it is spawned directly
        // in state 2.
        if (p->umbrella_actor != nullptr) {
            player_neighbours.tool_set_state(&p->actor, p->umbrella_actor, 2);
        } else {
            p->umbrella_state = 2;
            m_player_umbrella_spawn(p, play);
        }
        m_player_anime_set_pair(p, play, 74, 74, 1.0f, 1.0f, 0.5f, -5.0f, 0, split);
    } else {
        // The tool starts at full size because main_put_away shrinks it from there.
        p->item_scale = 1.0f;
        m_player_anime_set_pair(p, play, 14, 14, 1.0f, 1.0f, 0.5f, 9.0f, 0, split);
    }
    m_player_change_action(p, play);
}

void main_put_away(PlayerActor* p, PlayState* play) {
    const bool end = act_tool_frame(p, play);
    // At 9 units the scale is 1 - 9 / 18 = 0.5, and from 18 on it stays 0. The end of the
    // animation, not this count, resumes the request.
    if (!tool_is_umbrella(p->tool_kind_set)) p->item_scale = 1.0f - count(p, kPutAwayEnd) / kPutAwayEnd;
    if (end) resume(p, play);
}

} // namespace

void m_player_main_take_out_tool_install(void) {
    act_install(
        {{72, &setup_take_out, &main_take_out, &leave_take_out}, {73, &setup_put_away, &main_put_away, nullptr}});
}
