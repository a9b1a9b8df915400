// Shaking a tree (89) with the shake check that starts it, the bee poll of the bee trees (the shake
// itself is the action's cue at frame 10), the wait that watches the bees come out (99), and the
// follow-up shared by the tool swings.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_field_info.h"
#include "game/m_collision_bg.h"
#include "game/m_island.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_check.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_tools.h"
#include "game/play.h"

namespace {

// This is a squared distance, 40 units times 40, so m_player_shake_target can compare it with dx *
// dx + dz * dz without a square root.
constexpr float kShakeReach2 = 1600.0f;
constexpr float kShakeHeight = 10.0f;
// Angles are 16-bit with 65536 to the full turn, so 8192 is 45 degrees to either side of the
// facing.
constexpr int32_t kShakeAngle = 8192;

// The cast to int16_t wraps the difference to the short way round. For 32000 and -32000 the raw
// difference is 64000, which wraps to -1536 and gives 1536.
int32_t angle_difference(int16_t a, int16_t b) { return std::abs(static_cast<int32_t>(static_cast<int16_t>(a - b))); }

// ---- 89 -------------------------------------------------------------------------------------------
void setup_shake(PlayerActor* p, PlayState* play) {
    PlayerShakeWork w{};
    // The request fills the work up to drop_flag; the fields from there on keep the values that
    // w{} gave them, so bytes past the request's own data are not taken over.
    std::memcpy(&w, p->request_data.bytes, offsetof(PlayerShakeWork, drop_flag));
    player_set_action_work(p, w);
    act_pose(p, play, 96, -5.0f, false);
    activity_count(8);
    const int16_t a = act_direction(p->actor.world.pos, w.point);
    // Both angles are set at once, without easing, so the player faces the tree from the first
    // frame of the shake.
    p->actor.shape_angle.y = a;
    p->actor.world.angle.y = a;
    m_player_change_action(p, play);
}

void main_shake(PlayerActor* p, PlayState* play) {
    const bool end = act_tool_frame(p, play);
    PlayerShakeWork w = player_action_work<PlayerShakeWork>(p);
    act_bee_poll(p, static_cast<uint16_t>(w.item), w.ux, w.uz, &w.drop_flag, &w.direction, &w.countdown);
    // The poll changed a local copy. It must be stored before the branches below, or the countdown
    // and the drop flag would be lost by the next frame.
    player_set_action_work(p, w);
    // While no bees have been found the shake ends like a tool swing: act_tool_follow lowers the
    // priority at frame 29.5 and lets the stick start a walk from frame 30.
    if (!w.drop_flag) {
        act_tool_follow(p, play, end, 29.5f, 30.0f, nullptr);
        return;
    }
    // With bees out the stick can no longer cut in. From frame 30 the wait is requested with the
    // direction found by the poll, and if the animation ends first the player goes back to
    // standing.
    if (end) {
        m_player_lower_priority(p);
        m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
    } else if (p->anime_main.frame.current >= 30.0f) {
        m_player_request_watch_bees(play, 24.0f, static_cast<uint16_t>(w.direction), 1, 0, 21);
    }
}

// ---- 99 -------------------------------------------------------------------------------------------
PlayerBeeWaitWork load_wait(const PlayerActor* p) {
    PlayerBeeWaitWork w;
    // The work is raw bytes, so it is copied out. Changes to the copy count only once
    // main_shake_wait has copied it back.
    std::memcpy(&w, p->action_work, sizeof w);
    return w;
}

void setup_shake_wait(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    PlayerBeeWaitWork w{};
    w.wait = act_get<float>(d, 0);
    w.facing = act_get<int16_t>(d, 4);
    w.music = act_get<uint8_t>(d, 6);
    w.axe = act_get<int32_t>(d, 8);
    // The action outlasts the wait by 44 units: a wait of 24 ends at 68, which leaves time for the
    // poses 110 and 111.
    w.end = w.wait + 44.0f;
    std::memcpy(p->action_work, &w, sizeof w);
    act_pose(p, play, 0, -5.0f);
    m_player_change_action(p, play);
}

void main_shake_wait(PlayerActor* p, PlayState* play) {
    PlayerBeeWaitWork w = load_wait(p);
    act_brake(p, kPlayerDecelerate);
    // The player turns gradually towards the stored facing, and the world angle follows the shape
    // angle so that both stay equal.
    math_ease_angle(&p->actor.shape_angle.y, w.facing, kActTurnFraction, 2500, 50);
    p->actor.world.angle.y = p->actor.shape_angle.y;
    const bool end = act_plain_frame(p, play);
    const float t = w.timer;
    w.timer += act_frame_factor();
    // Comparing the timer before and after the step makes this true in the one frame that crosses
    // the wait, for example from 23.5 to 24.5 with a wait of 24. The pose 110 is therefore started
    // once, and 111 takes over when it has ended.
    if (t < w.wait && w.timer >= w.wait)
        act_pose(p, play, 110, -5.0f, false);
    else if (end && p->anime_main_index == 110)
        act_pose(p, play, 111, -5.0f);
    // The music needs both the music and the axe value from the request, and 12 units on the
    // timer. music_done keeps it from being started again in later frames.
    if (w.timer >= 12.0f && w.music && w.axe && !w.music_done) {
        player_tool_neighbours.bgm_start_kind2(0);
        w.music_done = 1;
    }
    std::memcpy(p->action_work, &w, sizeof w);
    // The test stays true once the end is reached, so the stand is requested again in the next
    // frame if this one is not taken up.
    if (w.timer >= w.end) {
        m_player_lower_priority(p);
        m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
    }
}

void leave_shake_wait(PlayerActor* p, PlayState*) {
    // Leaving without the music flag touches no music at all. Otherwise the kind 2 music is
    // stopped before the kind 4 song is started, and bee_music_on records that it is playing.
    if (!load_wait(p).music) return;
    p->bee_music_on = 1;
    player_tool_neighbours.bgm_stop_kind2();
    player_tool_neighbours.bgm_start_kind4(67, 360);
}

} // namespace

bool act_is_bee_tree(uint16_t code) { return code == 94 || code == 122 || code == 129; }

void act_bee_poll(PlayerActor* p, uint16_t item, int32_t ux, int32_t uz, int32_t* drop_flag, int16_t* direction_out,
                  float* countdown) {
    // A countdown at zero means that polling is over, either because time ran out or because bees
    // were found. Setting it to zero below is what keeps a find from being reported twice.
    if (*countdown <= 0.0f) return;
    if (act_is_bee_tree(item) && player_neighbours.field_items_present()) {
        // The negative x and z stand for "no bees yet". The point counts as found once both are
        // zero or more; y is not looked at.
        Vec3f bees{-1.0f, 0.0f, -1.0f};
        player_neighbours.field_bee_point(item, ux, uz, &bees);
        if (bees.x >= 0.0f && bees.z >= 0.0f) {
            *countdown = 0.0f;
            *drop_flag = 1;
            // If the bees are exactly at the player's x and z there is no direction to compute, so
            // the present facing is used.
            const Vec3f& at = p->actor.world.pos;
            *direction_out = (bees.x == at.x && bees.z == at.z) ? p->actor.shape_angle.y : act_direction(at, bees);
            return;
        }
    }
    *countdown -= act_frame_factor();
    // The frame step can overshoot: 0.5 left minus a step of 1 would give -0.5, which is brought
    // back to 0.
    if (*countdown < 0.0f) *countdown = 0.0f;
}

void act_tool_follow(PlayerActor* p, PlayState* play, bool end, float pass, float from,
                     int32_t (*check)(PlayState* play, int32_t priority)) {
    // The end of the animation comes first, so nothing below can compete with the request to
    // stand.
    if (end) {
        m_player_lower_priority(p);
        m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
        return;
    }
    // This happens in the frame that passes the mark. The lowered priority lets weaker requests
    // interrupt the rest of the swing.
    if (m_player_anime_frame_passed(&p->anime_main.frame, pass)) {
        m_player_lower_priority(p);
        m_player_set_action_flag(p, 1);
    }
    if (p->anime_main.frame.current < from) return;
    // A follow-up that succeeds at priority 4 returns here, so the walk is not requested on top of
    // it.
    if (check != nullptr && check(play, 4)) return;
    if (act_stick_pushed(play)) m_player_request_walk(play, nullptr, -5.0f, 0, 1);
}

uint16_t m_player_shake_target(PlayerActor* p, Vec3f* out) {
    // The eight units around the player's own, which is itself left out. When two trees are
    // equally far from the facing, the earlier entry wins, because a later one must be strictly
    // better.
    static constexpr int8_t kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const Vec3f& at = p->actor.world.pos;
    int32_t cx, cz;
    if (!field_pos_to_unit(&cx, &cz, &at)) return 0;
    Vec3f centre{};
    field_unit_to_pos(&centre, cx, cz);
    uint16_t best = 0;
    // Starting from the limit makes one comparison do two jobs: a tree at 45 degrees or more is
    // refused, and after a hit a later tree must lie closer to the facing.
    int32_t best_difference = kShakeAngle;
    for (const auto& o : kOffsets) {
        Vec3f point{centre.x + 40.0f * o[0], at.y, centre.z + 40.0f * o[1]};
        const uint16_t* item = field_item_ptr_at_pos(&point);
        if (item == nullptr || !m_player_is_tree_code(*item)) continue;
        // The lookup above used the player's height; the real ground height replaces it before the
        // height test and before the point is handed out.
        point.y = m_collision_bg_ground_height_flat(&point, 0.0f);
        const float dy = point.y - at.y;
        if (dy > kShakeHeight || dy < -kShakeHeight) continue;
        const float dx = point.x - at.x, dz = point.z - at.z;
        // Being exactly 40 away is too far. From the middle of the unit a straight neighbour gives
        // 1600 and is refused; 10 units closer gives 30 * 30 = 900 and passes. A diagonal tree
        // needs a step on both axes, such as 15 and 15, for 625 + 625 = 1250.
        if (dx * dx + dz * dz >= kShakeReach2) continue;
        const int32_t difference = angle_difference(act_direction(at, point), p->actor.shape_angle.y);
        if (difference >= best_difference) continue;
        best_difference = difference;
        best = *item;
        *out = point;
    }
    return best;
}

bool m_player_shake_check(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_shake_button(play)) return false;
    Vec3f point{};
    const uint16_t item = m_player_shake_target(p, &point);
    int32_t ux, uz;
    // Item 0 means that no tree qualified and point was not written, so it has to be tested before
    // the point is turned into a unit.
    if (item == 0 || !field_pos_to_unit(&ux, &uz, &point)) return false;
    const field_info* f = field_current;
    // The unit must lie inside the current field's columns and rows before it is used in the
    // checks that follow.
    if (f == nullptr || !field_unit_in_field(ux, uz, f->columns, f->rows)) return false;
    if (!m_player_touched_unit_free(p, ux, uz, 16.0f, false)) return false;
    return m_player_request_shake_tree(play, &point, item, ux, uz, 5) != 0;
}

void m_player_main_shake_tree_install(void) {
    // Action 89 needs no leave step. Action 99 has one because the bee music must be switched over
    // however the wait ends.
    act_install(
        {{89, &setup_shake, &main_shake, nullptr}, {99, &setup_shake_wait, &main_shake_wait, &leave_shake_wait}});
}
