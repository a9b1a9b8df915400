// Showing items: holding an item up for everyone to see (83), the fanfare of a newly got special
// item (118, 119) and the demo timer that leads to it (120).
#include "game/m_player_check.h"

#include <cmath>

#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_item.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_sound.h"
#include "game/play.h"

namespace {

// Work of 83: form, fanfare flag, shown actor, timer, owns-actor flag.
enum : uint32_t { kSForm = 0, kSFanfare = 4, kSActor = 8, kSTimer = 16, kSOwns = 20 };
// The timer is clamped to exactly this value, which main_item_show relies on when it tests for the
// end.
constexpr float kShowEnd = 84.0f;

// 83 request: form, fanfare flag, 16-byte block at 8, actor at 24.
void setup_item_show(PlayerActor* p, PlayState* play) {
    // The block at 8 is read by form: a point and an int32_t at 20 for form 0, two uint16_t at 8
    // and 10 for form 1, one int32_t at 8 for form 2.
    const uint8_t* d = p->request_data.bytes;
    const int32_t form = act_get<int32_t>(d, 0);
    auto* shown = act_get<Actor*>(d, 24);
    int32_t owns = 0;
    // An actor that comes with the request is shown as it is and not marked as owned. owns becomes
    // 1 only where this setup made the actor itself, and stays 0 if making it failed.
    if (shown == nullptr) {
        const Vec3f& pos = p->actor.world.pos;
        if (form == 1) {
            shown =
                player_neighbours.display_actor_spawn(play, act_get<uint16_t>(d, 8), act_get<uint16_t>(d, 10), &pos);
            owns = shown != nullptr ? 1 : 0;
        } else if (form == 2) {
            const int16_t f = p->actor.shape_angle.y;
            const float c = angle_cos_f32(f), s = angle_sin_f32(f);
            const Vec3f at = {pos.x + 10.0f * c + 12.5f * s, pos.y + 17.5f, pos.z + 10.0f * c - 12.5f * s};
            const RotAngles angles = {0, f, 0};
            // Form 2 shows the balloon the player already has, so nothing is created and owns
            // stays 0.
            shown = p->balloon_actor;
            if (shown != nullptr) player_neighbours.balloon_show(shown, act_get<int32_t>(d, 8), &at, &angles);
        } else if (form == 0) {
            const Vec3f at = act_get<Vec3f>(d, 8);
            shown = player_neighbours.insect_make_at(play, act_get<int32_t>(d, 20), &at);
            owns = shown != nullptr ? 1 : 0;
        }
    }
    act_put(p->action_work, kSForm, form);
    act_put(p->action_work, kSFanfare, act_get<int32_t>(d, 4));
    act_put(p->action_work, kSActor, shown);
    act_put(p->action_work, kSTimer, 0.0f);
    act_put(p->action_work, kSOwns, owns);
    act_pose(p, play, 0, -5.0f);
    m_player_change_action(p, play);
}

int16_t clamp_angle(int32_t v, int32_t limit) {
    // The range is symmetric and includes the limit: with a limit of 5461, -9000 becomes -5461 and
    // 3000 is unchanged.
    return static_cast<int16_t>(v > limit ? limit : (v < -limit ? -limit : v));
}

// The head turns towards the shown actor during the first 60 units while it is far enough.
void show_look(PlayerActor* p) {
    const int32_t form = act_get<int32_t>(p->action_work, kSForm);
    const auto* shown = act_get<Actor*>(p->action_work, kSActor);
    int16_t yaw = 0, pitch = 0;
    // Yaw and pitch keep their zero when there is no actor, when 60 units have passed or when the
    // actor is too near. The easing below then brings the head back to the middle.
    if (shown != nullptr && act_get<float>(p->action_work, kSTimer) < 60.0f) {
        const float dx = shown->world.pos.x - p->actor.world.pos.x, dz = shown->world.pos.z - p->actor.world.pos.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        if (distance >= (form == 2 ? 10.0f : 18.0f)) {
            // For form 2 the head aims 50 units above the actor's position.
            const float dy = shown->world.pos.y + (form == 2 ? 50.0f : 0.0f) - p->actor.world.pos.y;
            const auto direction = static_cast<int16_t>(angle_atan2_s16(dz, dx));
            // The difference is wrapped to 16 bits before it is clamped. A direction of 30000 and
            // a facing of -30000 differ by 60000, which wraps to -5536, a small turn the other way
            // instead of a full one to the limit. 10922 is about 60 degrees.
            yaw = clamp_angle(static_cast<int16_t>(direction - p->actor.shape_angle.y), 10922);
            const auto rise = static_cast<int16_t>(angle_atan2_s16(distance, dy));
            // 5461 is about 30 degrees up or down.
            pitch = clamp_angle(static_cast<int16_t>(rise - p->actor.shape_angle.x), 5461);
        }
    }
    if (form == 2) {
        // The fraction depends on whether the head is turning to the actor or going back: about
        // 0.134 with a target, about 0.293 when the yaw target is zero.
        math_ease_angle(&p->look_angles[0], yaw, yaw != 0 ? 1.0f - 0.8660254f : 1.0f - 0.70710677f, 500, 0);
        if (pitch != 0)
            math_ease_angle(&p->look_angles[1], pitch, 0.13397461f, 500, 0);
        else
            math_ease_angle(&p->look_angles[1], 0, kActTurnFraction, 200, 0);
    } else {
        math_ease_angle(&p->look_angles[0], yaw, kActTurnFraction, 500, 0);
        math_ease_angle(&p->look_angles[1], pitch, kActTurnFraction, 500, 0);
    }
}

void main_item_show(PlayerActor* p, PlayState* play) {
    act_brake(p, 0.23925f);
    act_plain_frame(p, play);
    show_look(p);
    auto* shown = act_get<Actor*>(p->action_work, kSActor);
    // A missing actor counts as done, so a failed spawn cannot hold the player in this action.
    const bool ended =
        shown == nullptr || player_neighbours.shown_actor_done(shown, act_get<int32_t>(p->action_work, kSForm));
    float timer = act_get<float>(p->action_work, kSTimer) + act_frame_factor();
    if (timer > kShowEnd) timer = kShowEnd;
    act_put(p->action_work, kSTimer, timer);
    // Both conditions must hold. An actor that is done at 50 still waits for 84, and one that
    // takes longer keeps the action going with the timer resting at 84.
    if (timer < kShowEnd || !ended) return;
    // The fanfare is requested at the present priority; only the way back to standing lowers it
    // first.
    if (act_get<int32_t>(p->action_work, kSFanfare) != 0) {
        m_player_request_fanfare(play, 3, 34);
    } else {
        m_player_lower_priority(p);
        m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
    }
}

// The look angles outlive the action, so a head still turned when the action is cut short is set
// straight here.
void leave_item_show(PlayerActor* p, PlayState*) { p->look_angles[0] = p->look_angles[1] = 0; }

// Work of 118 and 119: message delay timer, kind, message state, talk state, end reported.
enum : uint32_t { kWorkTimer = 0, kWorkKind = 4, kWorkState = 8, kWorkTalk = 12, kWorkEnd = 16 };

// main_fanfare hands this to act_player_talk as the start of the talk. The cast back to
// PlayerActor works because the talking actor is the player, whose work holds the kind.
void talk_start_fanfare(Actor* actor, PlayState*) {
    const auto* p = reinterpret_cast<PlayerActor*>(actor);
    static constexpr int32_t kMessages[3] = {12399, 12397, 12398};
    const int32_t kind = act_get<int32_t>(p->action_work, kWorkKind);
    demo_set_talk_camera(5);
    // Kind 0 gives message 12399, 1 gives 12397 and 2 gives 12398. Other kinds, 3 and negative
    // ones included, get 12400.
    act_talk_words(kind >= 0 && kind <= 2 ? kMessages[kind] : 12400, kTalkColourCatch);
    // The text is locked here until main_fanfare sees the end of the animation and unlocks it.
    act_lock_advance(true);
    act_clear_answer();
}

bool balloon_kind(int32_t kind) { return kind >= 55 && kind <= 62; }

// 118 and 119 request: kind.
void setup_fanfare(PlayerActor* p, PlayState* play) {
    const int32_t kind = act_get<int32_t>(p->request_data.bytes, 0);
    int32_t part = 128, split = 0;
    m_player_pose_by_held_item(p, 128, -5.0f, &part, &split);
    const int32_t animation = balloon_kind(p->tool_kind_set) ? 130 : 128;
    // If the held item leaves part at 128, it follows the main animation, so a balloon gets 130
    // for both. If the item chose another part animation, that one is kept beside the main one.
    m_player_anime_set_pair(p, play, animation, part == 128 ? animation : part, 1.0f, 1.0f, 0.5f, -5.0f, 0, 3);
    act_put(p->action_work, kWorkTimer, 0.0f);
    act_put(p->action_work, kWorkKind, kind);
    act_put(p->action_work, kWorkState, 0);
    act_put(p->action_work, kWorkTalk, 0);
    act_put(p->action_work, kWorkEnd, 0);
    m_player_change_action(p, play);
    // Kinds 0 to 3 have a song. leave_fanfare tests the same range, so the two must be changed
    // together or a song could be left playing.
    if (kind >= 0 && kind <= 3) bgm_start_kind0(m_player_fanfare_song(kind), 360);
}

void main_fanfare(PlayerActor* p, PlayState* play) {
    // The player turns towards angle 0 whatever the facing was, and the world angle is kept equal
    // to it.
    math_ease_angle(&p->actor.shape_angle.y, 0, kActTurnFraction, 2500, 50);
    p->actor.world.angle.y = p->actor.shape_angle.y;
    act_brake(p, kPlayerDecelerate);
    const bool ended = act_plain_frame(p, play);
    // The end flag is set at the bottom of an earlier frame. From then on the stand is requested
    // in each frame until the action changes, and the talk is not entered again.
    if (act_get<int32_t>(p->action_work, kWorkEnd) != 0) {
        m_player_lower_priority(p);
        m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
        return;
    }
    // The talk holds off until the count reaches 42, while the animation and the turning above
    // already run.
    if (act_count(p, kWorkTimer) < 42.0f) return;
    const bool talking = act_player_talk(p, &talk_start_fanfare, kWorkTalk) != 0;
    if (ended) act_lock_advance(false);
    if (!talking) act_put(p->action_work, kWorkEnd, 1);
}

void leave_fanfare(PlayerActor* p, PlayState*) {
    const int32_t kind = act_get<int32_t>(p->action_work, kWorkKind);
    if (kind < 0 || kind > 3) return;
    bgm_stop_kind0(m_player_fanfare_song(kind));
    // One bit for each kind from 0 to 3: kind 2 sets the bit of value 4 and leaves the others
    // alone. Without a player record nothing is stored.
    if (uint8_t* record = common_data.rt.player_record) record[kPrFanfareFlags] |= static_cast<uint8_t>(1 << kind);
}

// 120: stands until 320 units have passed, then the outside fanfare.
void setup_demo_timer(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 0, -5.0f);
    // The work area is shared between actions, so the count has to be zeroed before
    // main_demo_timer adds to it.
    act_put(p->action_work, 0, 0.0f);
    m_player_change_action(p, play);
}

void main_demo_timer(PlayerActor* p, PlayState* play) {
    m_player_anime_play(p);
    act_after_anime(p, play);
    // Adding the frame step tests one step ahead: with a step of 1, a count of 319 is already
    // enough. The request is repeated while the action lasts.
    if (act_count(p, 0) + act_frame_factor() >= 320.0f) p->service_table.request_fanfare_req(play, 0, 34);
}

} // namespace

void m_player_show_item_install(void) {
    // 118 and 119 share their functions, so a change to the fanfare affects both actions.
    act_install({
        {83, &setup_item_show, &main_item_show, &leave_item_show},
        {118, &setup_fanfare, &main_fanfare, &leave_fanfare},
        {119, &setup_fanfare, &main_fanfare, &leave_fanfare},
        {120, &setup_demo_timer, &main_demo_timer, nullptr},
    });
}
