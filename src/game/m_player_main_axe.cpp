// The axe: the tree hit (37), the empty swing (38), the hard hit (39) and the breaking swing (40).
#include <cstddef>
#include <cstring>

#include "game/m_bgm.h"
#include "game/m_demo.h"
#include "game/module_entry_points.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_check.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/m_player_tools.h"
#include "game/play.h"

namespace {

// The breaking swing's talk behind the axe record: its delay timer and the talk state.
constexpr uint32_t kBreakTimer = sizeof(PlayerAxeWork);
// The three words lie four bytes apart straight behind the axe record: a float timer, the talk's
// state and an ended flag. They are no part of PlayerAxeWork, so setup_break has to clear them
// itself.
constexpr uint32_t kBreakTalk = kBreakTimer + 4;
constexpr uint32_t kBreakTalkEnded = kBreakTalk + 4;
constexpr float kBreakDelay = 80.0f;

int16_t direction_to(const PlayerActor* p, const Vec3f& point) {
    return static_cast<int16_t>(angle_atan2_s16(point.z - p->actor.world.pos.z, point.x - p->actor.world.pos.x));
}

void face(PlayerActor* p, int16_t angle) {
    p->actor.shape_angle.y = angle;
    p->actor.world.angle.y = angle;
}

// The record of the request with the three results cleared; the marks are the request's in 40
// and fixed by the action in 37 (none) and 39 (the hard-target flag).
void setup_axe(PlayerActor* p, PlayState* play, int32_t animation) {
    PlayerAxeWork w{};
    // The copy stops short of drop_flag, which keeps the zero of the initialisation. main_tree
    // depends on this: a flag left set would send the tree hit into its bee branch from the first
    // frame.
    std::memcpy(&w, p->request_data.bytes, offsetof(PlayerAxeWork, drop_flag));
    if (p->requested_action != 40) {
        w.actor_mark = p->requested_action == 39 ? 1 : 0;
        w.record_a_mark = 0;
    }
    player_set_action_work(p, w);
    act_pose(p, play, animation, -5.0f, false);
    m_player_change_action(p, play);
}

void stage_change_at_hit(PlayerActor* p) {
    // Tests for the frame being passed, not equalled, since the animation can advance by fractions
    // of a frame. The callers run it after they have stepped the animation.
    if (m_player_anime_frame_passed(&p->anime_main.frame, 15.0f))
        m_player_axe_stage_change(p, player_action_work<PlayerAxeWork>(p).axe);
}

// ---- 38 -------------------------------------------------------------------------------------------
void setup_axe_swing(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 61, -5.0f, false);
    m_player_change_action(p, play);
}

void main_axe_swing(PlayerActor* p, PlayState* play) {
    const bool end = act_tool_frame(p, play);
    act_tool_follow(p, play, end, 35.5f, 36.0f, &m_player_axe_use);
}

// ---- 39 -------------------------------------------------------------------------------------------
void setup_hard(PlayerActor* p, PlayState* play) { setup_axe(p, play, 60); }

void main_hard(PlayerActor* p, PlayState* play) {
    // The player eases round to the target only until frame 15, the frame at which
    // stage_change_at_hit acts; after that this step leaves the facing alone.
    if (p->anime_main.frame.current < 15.0f) {
        math_ease_angle(&p->actor.shape_angle.y, direction_to(p, player_action_work<PlayerAxeWork>(p).point),
                        kActTurnFraction, 2500, 50);
        p->actor.world.angle.y = p->actor.shape_angle.y;
    }
    const bool end = act_tool_frame(p, play);
    stage_change_at_hit(p);
    act_tool_follow(p, play, end, 30.5f, 31.0f, &m_player_axe_use);
}

void leave_hard(PlayerActor* p, PlayState*) {
    p->actor.world.angle.y = p->actor.shape_angle.y;
    p->actor.speed = 0.0f;
}

// ---- 37 -------------------------------------------------------------------------------------------
void setup_tree(PlayerActor* p, PlayState* play) {
    setup_axe(p, play, 31);
    // The point is read from the work record that setup_axe has just stored, so this must come
    // second. The tree hit turns at once, where the hard hit eases round during the swing.
    face(p, direction_to(p, player_action_work<PlayerAxeWork>(p).point));
}

void main_tree(PlayerActor* p, PlayState* play) {
    const bool end = act_tool_frame(p, play);
    stage_change_at_hit(p);
    // act_bee_poll writes into a local copy, so the record has to be stored again for the next
    // frame to find the flag, the value and the countdown.
    PlayerAxeWork w = player_action_work<PlayerAxeWork>(p);
    act_bee_poll(p, w.item, w.target.unit.ux, w.target.unit.uz, &w.drop_flag, &w.value, &w.countdown);
    player_set_action_work(p, w);
    if (!w.drop_flag) {
        act_tool_follow(p, play, end, 16.5f, 17.0f, &m_player_axe_use);
        return;
    }
    // With the flag set the normal follow is left out. From frame 17 the watching of the bees is
    // requested on each frame while the action lasts; if the animation ends first, the player is
    // sent to stand, so the action does not hang.
    if (end) {
        m_player_lower_priority(p);
        m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
    } else if (p->anime_main.frame.current >= 17.0f) {
        m_player_request_watch_bees(play, 60.0f, static_cast<uint16_t>(w.value), 1, 1, 21);
    }
}

// ---- 40 -------------------------------------------------------------------------------------------
void start_break_talk(Actor*, PlayState*) {
    demo_set_talk_camera(5);
    act_talk_words(12391, kTalkColourHurt);
    // leave_break stops this music with the same pair, 125 and 360, so the two calls have to
    // change together.
    bgm_start_kind3(125, 360);
}

void setup_break(PlayerActor* p, PlayState* play) {
    setup_axe(p, play, 141);
    act_put(p->action_work, kBreakTimer, 0.0f);
    act_put(p->action_work, kBreakTalk, 0);
    act_put(p->action_work, kBreakTalkEnded, 0);
}

// The breaking swing turns toward its target early in the swing, then to the front.
void main_break(PlayerActor* p, PlayState* play) {
    // The index is tested along with the frame because the handle animation 142 has its own frame
    // count, which can also lie below 15; by the frame alone the player would turn back to the
    // target.
    if (p->anime_main_index == 141 && p->anime_main.frame.current < 15.0f) {
        const Vec3f target = player_action_work<PlayerAxeWork>(p).point;
        m_player_move_turn_to(&p->actor, &target);
    } else {
        m_player_move_face_front(&p->actor);
    }
    p->actor.world.angle.y = p->actor.shape_angle.y;
    // The breaking swing ends in the holding of the broken handle.
    if (act_plain_frame(p, play) && p->anime_main_index == 141)
        m_player_anime_set_pair(p, play, 142, 142, 1.0f, 1.0f, 1.0f, 0.5f, 0, 0);
    stage_change_at_hit(p);
    if (act_get<int32_t>(p->action_work, kBreakTalkEnded)) {
        m_player_lower_priority(p);
        m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
        return;
    }
    // The talk waits until the timer reaches 80. From then on act_player_talk is called each frame
    // with the same state word until it answers 0; the flag set here leads to the stand request on
    // the next frame.
    if (act_count(p, kBreakTimer) < kBreakDelay) return;
    if (!act_player_talk(p, &start_break_talk, kBreakTalk)) act_put(p->action_work, kBreakTalkEnded, 1);
}

void leave_break(PlayerActor* p, PlayState*) {
    player_tool_neighbours.bgm_stop_kind3(125, 360);
    p->actor.speed = 0.0f;
}

} // namespace

void m_player_main_axe_install(void) {
    act_install({{37, &setup_tree, &main_tree, nullptr},
                 {38, &setup_axe_swing, &main_axe_swing, nullptr},
                 {39, &setup_hard, &main_hard, &leave_hard},
                 {40, &setup_break, &main_break, &leave_break}});
}
