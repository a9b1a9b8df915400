// The net swing: the catch test against the creatures offered to the swing, the net's shaft
// stopped by actors and the background, and where a caught insect is held until it is pocketed.
#include "game/m_player_main_net.h"

#include <cmath>

#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_item.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_sound.h"
#include "game/m_bgm.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/svc_messages.h"

namespace {

// The swing starts to count strictly after this frame, for catching as well as for being stopped
// by walls.
constexpr float kCatchFrame = 6.0f;
constexpr int16_t kBeeProfile = 164;
constexpr int32_t kOtherActorId = 38;
constexpr float kSecondNetReach = 60.0f, kNetReach = 50.0f;
constexpr float kSecondNetAllowance = 21.0f, kNetAllowance = 15.0f;
constexpr float kHandOverFrame = 17.0f, kInHandFrame = 15.0f;
constexpr float kHandOverShrink = 0.89125f;

Vec3f sub(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f add(const Vec3f& a, const Vec3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3f mul(const Vec3f& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool after_frame(const PlayerActor* p, float frame) { return p->anime_main.frame.current > frame; }

// Kind 0 marks an insect. The placing functions below ask this first, so that targets of other
// kinds are not handed to the insect calls.
bool holds_insect(const PlayerActor* p) { return p->net_target != nullptr && p->net_target_kind == 0; }

} // namespace

int32_t m_player_net_catch_id(Actor* target, uint8_t kind) {
    // The id is -1 for no target, the insect number for kind 0, and otherwise a fixed id that
    // tells the bee profile from other actors.
    if (target == nullptr) return -1;
    if (kind == 0) return player_act_neighbours.insect_number(target);
    return target->profile_id == kBeeProfile ? kNetBeeId : kOtherActorId;
}

bool m_player_net_sphere_hit(const Vec3f* start, const Vec3f* segment, const Vec3f* scaled_segment,
                             const Vec3f* position, float reach_sq, float radius) {
    // The longer reach of the second net comes with its wider allowance.
    const float allowance = (reach_sq > kNetReach * kNetReach ? kSecondNetAllowance : kNetAllowance) + radius;
    // scaled_segment has to be the segment divided by the reach. If the segment is as long as the
    // reach, this is a unit vector, t is the distance along the shaft and q the nearest point on
    // its line. With start at the origin, segment (50, 0, 0) and position (30, 12, 0), t is 30 and
    // the offset is 12. A radius of 5 allows 15 + 5 = 20, so this part passes.
    const Vec3f d = sub(*position, *start);
    const float t = dot(d, *scaled_segment);
    const Vec3f q = add(*start, mul(*scaled_segment, t));
    const Vec3f off = sub(*position, q);
    if (dot(off, off) > allowance * allowance) return false;
    const float length = std::sqrt(dot(d, d));
    // A centre exactly on the start has no direction; the zero vector avoids a division by zero.
    const Vec3f n = length > 0.0f ? mul(d, radius / length) : Vec3f{0.0f, 0.0f, 0.0f};
    // n points from the start to the centre and is as long as the radius, so d - n is the centre
    // pulled back by one radius. If even that lies beyond the reach, the creature is past the tip.
    const float v = dot(sub(d, n), *segment);
    if (v > reach_sq) return false;
    // A negative value means the pulled-back point is behind the start, so the centre pushed out
    // by one radius decides. On a segment along x with radius 5, a centre at 2 gives -3 and then
    // 7, a hit; a centre at -10 gives -5 and then -15, a miss.
    if (v < 0.0f) return dot(add(d, n), *segment) >= 0.0f;
    return true;
}

bool m_player_net_find(PlayerActor* p, Actor** out_actor, uint8_t* out_kind) {
    // An override is taken without a distance test and before the candidates are looked at.
    if (p->net_override != nullptr) {
        *out_actor = p->net_override;
        *out_kind = p->net_override_kind;
        return true;
    }
    const int32_t count = p->net_candidate_count;
    // A count outside 1 to 8 finds nothing, which also keeps the index below within 0 to 7.
    if (count < 1 || count > 8) return false;
    const float reach = m_player_tool_kind(p, p->action) == 10 ? kSecondNetReach : kNetReach;
    const Vec3f start = p->net_swing_points[0];
    const Vec3f segment = sub(p->net_swing_points[1], start);
    const Vec3f scaled = mul(segment, 1.0f / reach);
    // The first candidate that passes wins, in the order they were offered, not the nearest one.
    for (int32_t i = 0; i < count; ++i) {
        if (m_player_net_sphere_hit(&start, &segment, &scaled, &p->net_candidate_position[i], reach * reach,
                                    p->net_candidate_radius[i])) {
            *out_actor = p->net_candidates[i];
            *out_kind = p->net_candidate_kind[i];
            return true;
        }
    }
    return false;
}

// Returns 0 for no catch, 1 in the call that makes the catch and 2 while a target is already held,
// so the catch sound is played once.
int32_t m_player_net_catch(PlayerActor* p) {
    int32_t result = 0;
    if (after_frame(p, kCatchFrame)) {
        // This float in the work grows by half a frame step for each call after the catch frame.
        act_put(p->action_work, 0, act_get<float>(p->action_work, 0) + 0.5f * act_frame_factor());
        Actor* found = nullptr;
        uint8_t kind = 0;
        if (p->net_target != nullptr) {
            result = 2;
        } else if (m_player_net_find(p, &found, &kind)) {
            p->net_target = found;
            p->net_target_kind = kind;
            p->net_target_id = m_player_net_catch_id(found, kind);
            m_player_item_sound_93(p);
            result = 1;
        }
    }
    // Offers last for one call, even before the catch frame. Creatures must offer themselves again
    // for the next one, so no old pointer is tested later.
    p->net_candidate_count = 0;
    p->net_override = nullptr;
    p->net_override_kind = 0;
    return result;
}

// True means that the shaft was stopped. out_actor then names the actor that was hit, or is null
// when the background did it.
bool m_player_net_wall(PlayerActor* p, PlayState* play, Actor** out_actor) {
    *out_actor = nullptr;
    if (!after_frame(p, kCatchFrame)) return false;
    const ColliderHead& head = p->tris_collider_net.head;
    // An actor contact is checked first and returns before the background line is tested.
    if ((head.flags_a & 2) != 0 && head.partner != nullptr) {
        *out_actor = head.partner;
        return true;
    }
    // The line check gets a copy of the far end, and the effect below starts again from the
    // untouched point.
    Vec3f far = p->net_handle_points[1];
    const int32_t bits = m_collision_bg_line_check(nullptr, &p->net_handle_points[0], &far, nullptr, 7);
    // Bits 4 and 8 make an effect but do not stop the net; bits 1 and 2 stop it. Bits of 4 give an
    // effect at height 20 and return false, 5 gives the effect and returns true, and 8 alone puts
    // it at the water height.
    if ((bits & 0xC) != 0) {
        Vec3f at = p->net_handle_points[1];
        at.y = (bits & 4) != 0 ? 20.0f : m_collision_bg_water_height(&at);
        Vec3f under = at;
        const auto ground = static_cast<int32_t>(m_collision_bg_ground_kind_at(&under, nullptr));
        player_neighbours.effect_make(57, &at, 2, p->actor.shape_angle.y, play, -1, ground, 1);
    }
    return (bits & 3) != 0;
}

void m_player_net_target_to_head(PlayerActor* p) {
    if (holds_insect(p)) player_act_neighbours.insect_place(p->net_target, 0, &p->net_head_point);
}

void m_player_net_target_after_catch(PlayerActor* p) {
    if (!holds_insect(p)) return;
    // Up to and including frame 15 the insect stays at the net's head; after that it is held at
    // the other hand.
    if (after_frame(p, kInHandFrame))
        player_act_neighbours.insect_place(p->net_target, 1, &p->other_hand_position);
    else
        player_act_neighbours.insect_place(p->net_target, 0, &p->net_head_point);
}

void m_player_net_target_to_hand(PlayerActor* p) {
    if (holds_insect(p)) player_act_neighbours.insect_place(p->net_target, 1, &p->other_hand_position);
}

void m_player_net_target_hand_over(PlayerActor* p, PlayState* play) {
    if (!holds_insect(p)) return;
    // The frame that passes 17 releases the insect. Before it the insect is scaled and kept at the
    // hand, and afterwards neither branch touches it.
    if (m_player_anime_frame_passed(&p->anime_main.frame, kHandOverFrame)) {
        player_act_neighbours.insect_release(p->net_target, play, p);
    } else if (p->anime_main.frame.current < kHandOverFrame) {
        player_act_neighbours.insect_scale(p->net_target, kHandOverShrink);
        player_act_neighbours.insect_place(p->net_target, 1, &p->other_hand_position);
    }
}

int32_t m_player_set_net_target(PlayerActor* p, Actor* actor, int32_t kind) {
    const int32_t a = p->action;
    // The target can be set from outside only in actions 44, 45, 47 and 48 and while it is not
    // locked. Otherwise 0 is returned and nothing changes.
    if (p->net_target_locked != 0 || (a != 44 && a != 45 && a != 47 && a != 48)) return 0;
    p->net_target = actor;
    p->net_target_kind = static_cast<uint8_t>(kind);
    // The id is derived from the stored 8-bit kind, so the three target fields agree with one
    // another.
    p->net_target_id = m_player_net_catch_id(actor, p->net_target_kind);
    return 1;
}

// Forgets the target without releasing the actor; -1 is the same id that m_player_net_catch_id
// gives for no target.
void m_player_net_clear_catch(PlayerActor* p) {
    p->net_target = nullptr;
    p->net_target_kind = 0;
    p->net_target_id = -1;
}

bool m_player_item_anime_done(const PlayerActor* p) {
    const SkeletonAnime& item = p->item_anime;
    // Having no animation or a mode other than 0 counts as done, so a caller does not wait for an
    // end that is not tracked here.
    return item.animation == nullptr || item.frame.mode != 0 || item.frame.current >= item.frame.end;
}

namespace {

enum CatchTalkState : int32_t {
    kTalkStart,
    kTalkRecord,
    kTalkRecordShown,
    kTalkQuestion,
    kTalkAnswer,
    kTalkEnd,
    kTalkDone
};

// The record message: when the window waits at a continue code it is told the next message and
// the advance is unlocked.
bool record_message(int32_t message) {
    message_window* w = mMsg_get_window();
    // False makes the caller stay in its state and try again in the next call.
    if (w == nullptr || !mMsg_is_waiting_at_continue(w)) return false;
    // The next message has to be in place before the advance is unlocked, since the window goes on
    // to it from there.
    mMsg_set_next_message(w, message);
    mMsg_unlock_advance(w);
    return true;
}

bool window_waiting() {
    message_window* w = mMsg_get_window();
    return w != nullptr && mMsg_is_waiting(w);
}

// A pocketed catch holds the window at its continue code, else the question follows.
void offer(bool pocketed, int32_t question) {
    message_window* w = mMsg_get_window();
    if (w == nullptr) return;
    if (pocketed)
        mMsg_hold_at_continue(w);
    else
        mMsg_set_next_message(w, question);
    mMsg_unlock_advance(w);
}

int32_t answer() {
    choice_window* c = choice_get_window();
    const int32_t a = c != nullptr ? choice_selected_answer(c) : -1;
    // Anything but choice 0 or 1, a missing window included, becomes -1, which the talk step reads
    // as no answer yet.
    return a == 0 || a == 1 ? a : -1;
}

} // namespace

void m_player_catch_effect_stop(CatchTalkWork* w) {
    // The flag makes a second call do nothing. The talk step calls this both after the record
    // message and at the end.
    if (w->effect == 0) return;
    player_neighbours.effect_kill(kCatchShowEffect, 0);
    w->effect = 0;
}

// Call this once per frame; it makes at most one state change per call. A complete catch goes
// through the record message before the question, others start at the question. It returns 0 while
// running, then 1 if the catch was pocketed or exchanged and 2 if not.
int32_t m_player_catch_talk_step(PlayerActor* p, PlayState* play, CatchTalkWork* w, const CatchTalk& talk, bool ended) {
    switch (w->state) {
    case kTalkStart: w->state = w->complete != 0 ? kTalkRecord : kTalkQuestion; return 0;
    case kTalkRecord:
        if (!ended) return 0;
        // This runs again in each call until the window takes the record message.
        if (talk.effect_check != nullptr) talk.effect_check(p, play, w);
        if (record_message(talk.record_message)) w->state = kTalkRecordShown;
        return 0;
    case kTalkRecordShown:
        // The window still waits at its old stop; the pose and song change once it has moved on.
        if (window_waiting()) return 0;
        act_pose(p, play, 129, -5.0f, false);
        talk.record_pose(p, play);
        bgm_stop_kind0(40);
        bgm_start_kind0(talk.song, 360);
        // record_message unlocked the advance, so it is locked again until offer unlocks it for
        // the question.
        act_lock_advance(true);
        m_player_catch_effect_stop(w);
        w->state = kTalkQuestion;
        return 0;
    case kTalkQuestion:
        if (talk.question_after_end && !ended) return 0;
        // A complete catch had its effect check in the record state and is left out here.
        if (w->complete == 0 && talk.effect_check != nullptr) talk.effect_check(p, play, w);
        offer(w->pocketed != 0, talk.question);
        // A pocketed catch is not asked about, so the answer state is skipped.
        w->state = w->pocketed != 0 ? kTalkEnd : kTalkAnswer;
        return 0;
    case kTalkAnswer: {
        const int32_t a = answer();
        if (a < 0) return 0;
        // The first choice, answer 0, means exchange; answer 1 leaves the flag at 0.
        w->exchange = a == 0 ? 1 : 0;
        w->state = kTalkEnd;
        return 0;
    }
    case kTalkEnd:
        // The catch effect stays until this player's demo 9 is over.
        if (demo_is_running(9, &p->actor)) return 0;
        m_player_catch_effect_stop(w);
        w->state = kTalkDone;
        return 0;
    default: return w->pocketed != 0 || w->exchange != 0 ? 1 : 2;
    }
}
