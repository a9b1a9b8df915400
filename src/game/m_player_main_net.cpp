// The net actions: readying the net (out of a dash, standing, walking), the swing, the catch and
// the miss, showing and pocketing the catch with its message, and the catch message.
#include "game/m_player_main_net.h"

#include <cmath>

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_actor.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_check.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_sound.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

namespace {

// Both ready actions slow down with this value, while the swing and the later actions use
// kPlayerDecelerate.
constexpr float kReadyBrake = 0.23925f;
constexpr int32_t kNetCatches = 1; // the second collection record
// An insect's item number is the base plus its id, so id 5 gives 0x2D05.
constexpr uint16_t kBeeItem = 0x2D08, kOtherCatchItem = 0x2D26, kInsectItemBase = 0x2D00;
// Catches with these ids get an extra effect at the hand when they are shown.
constexpr int32_t kSpecialIds[2] = {38, 39};

bool net_kind(int32_t k) { return k == 9 || k == 10; }

// The net's own animation for an action, when that action still shows the net.
void net_anime(PlayerActor* p, int32_t action, int32_t animation, int32_t state, float morph, float start,
               int32_t mode) {
    const int32_t k = m_player_tool_kind(p, action);
    if (net_kind(k)) m_player_item_anime_for_action(p, k, animation, morph, start, mode, state);
}

// Whether the held item's pose no longer fits the action (the tool was changed).
bool pose_changed(PlayerActor* p) { return p->tool_kind_set != static_cast<int8_t>(m_player_tool_kind(p, p->action)); }

// The lookup gets a copy, so the actor's own position cannot be changed through the pointer.
int32_t ground_kind_under(PlayerActor* p) {
    Vec3f under = p->actor.world.pos;
    return static_cast<int32_t>(m_collision_bg_ground_kind_at(&under, nullptr));
}

void stand(PlayState* play, float blend, int32_t priority) { m_player_request_stand(play, blend, 0.0f, 0, priority); }

bool valid_entry(int32_t id) { return id >= 0 && id < kCollectionEntries; }

// The item a catch goes into the pockets as.
uint16_t catch_item(const PlayerActor* p) {
    if (p->net_target_kind == 0) return player_act_neighbours.insect_item(p->net_target);
    return p->net_target_id == kNetBeeId ? kBeeItem : kOtherCatchItem;
}

// ---- 41 ready from a dash: work f32 dust timer ---------------------------------------------------
void setup_ready_dash(PlayerActor* p, PlayState* play) {
    act_put(p->action_work, 0, 0.0f);
    act_pose(p, play, 32, -5.0f);
    m_player_change_action(p, play);
    player_neighbours.effect_make(47, &p->actor.world.pos, 2, p->actor.shape_angle.y, play, -1, ground_kind_under(p),
                                  1);
}

void main_ready_dash(PlayerActor* p, PlayState* play) {
    act_brake(p, kReadyBrake);
    // The timer grows by 0.5 a call, and dust appears while its whole part is even: 0.5 gives 0
    // and makes dust, 1.0 and 1.5 give 1 and make none, 2.0 and 2.5 make it again. The cap at 1000
    // keeps the count bounded.
    float t = act_get<float>(p->action_work, 0) + 0.5f;
    if (t > 1000.0f) t = 1000.0f;
    act_put(p->action_work, 0, t);
    const auto whole = static_cast<int32_t>(t);
    if (whole % 2 == 0 || t >= 1000.0f)
        player_neighbours.effect_make(55, &p->actor.world.pos, 2, p->actor.shape_angle.y, play, -1,
                                      ground_kind_under(p), whole);
    const bool end = act_plain_frame(p, play);
    // A pitfall takes over the player, so no other request may follow in this frame. The ready and
    // walk actions keep the same rule.
    if (act_pitfall_check(p, play)) return;
    // The order decides which request is made: losing the net comes first, then the button, whose
    // release starts the swing even in mid-animation. Only a button still held at the end leads on
    // to the ready action.
    if (!net_kind(m_player_tool_kind(p, p->action)))
        stand(play, -5.0f, 34);
    else if (!m_player_net_button(play))
        m_player_request_swing_net(play, 22);
    else if (end)
        m_player_request_ready_net(play, 13);
}

void leave_ready_dash(PlayerActor* p, PlayState* play) {
    player_neighbours.effect_make(67, &p->foot_a_position, 2, p->actor.shape_angle.y, play, -1, ground_kind_under(p),
                                  0);
}

// ---- 42 ready ----------------------------------------------------------------------------------
void setup_net_ready(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 24, -5.0f);
    m_player_change_action(p, play);
}

void main_net_ready(PlayerActor* p, PlayState* play) {
    act_brake(p, kReadyBrake);
    act_plain_frame(p, play);
    if (act_pitfall_check(p, play)) return;
    // A changed tool passes a blend of 0 instead of -5, since the old pose no longer belongs to
    // what is in the hand.
    const bool changed = pose_changed(p);
    if (player_lib_event_flag() || changed)
        stand(play, changed ? 0.0f : -5.0f, 34);
    else if (!m_player_net_button(play))
        m_player_request_swing_net(play, 22);
    else if (act_stick_pushed(play))
        m_player_request_walk_net(play, 12);
}

// ---- 43 walk with the net ----------------------------------------------------------------------
void setup_walk_net(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 23, -5.0f);
    m_player_change_action(p, play);
}

void main_walk_net(PlayerActor* p, PlayState* play) {
    // m_player_move_stick_walk gets the address of this factor and may change it, so it has to run
    // before the animation step that uses the value.
    float slope = 1.0f;
    m_player_move_stick_walk(p, play, &slope);
    m_player_apply_place_override(p, play);
    // The frame is read before the step because m_player_cue_step needs both the old and the new
    // position to find the cues passed in between.
    const float before = p->anime_main.frame.current;
    m_player_anime_run_step(p, nullptr, slope);
    m_player_turn_smoothing(p);
    act_after_anime(p, play);
    m_player_cue_step(p, play, before);
    if (act_pitfall_check(p, play)) return;
    m_player_queue_area_edge_walk(p, play, 1);
    const bool changed = pose_changed(p);
    if (player_lib_event_flag() || changed)
        m_player_request_walk(play, nullptr, changed ? 0.0f : -5.0f, 0, 22);
    else if (!act_on_ground(p))
        act_request_fall(play, -5.0f, 1, 1);
    else if (!m_player_net_button(play))
        m_player_request_swing_net(play, 22);
    else if (p->actor.speed == 0.0f && !act_stick_pushed(play))
        m_player_request_ready_net(play, 13);
}

// ---- 44 swing: work f32 catch timer --------------------------------------------------------------
void setup_net_swing(PlayerActor* p, PlayState* play) {
    act_put(p->action_work, 0, 0.0f);
    act_pose(p, play, 30, -5.0f, false);
    net_anime(p, p->requested_action, 7, 3, -5.0f, -1.0f, 1);
    m_player_net_clear_catch(p);
    p->net_target_locked = 0;
    m_player_change_action(p, play);
    m_player_item_sound_90(p);
}

// The wall test comes first because its result steers the animation step and also ends the swing
// early. Until the animation ends or the net is blocked, the function returns without a request. A
// target then leads to the catch action and no target to the miss, and the sound or the hit on the
// touched actor follows only if that request was accepted.
void main_net_swing(PlayerActor* p, PlayState* play) {
    Actor* touched = nullptr;
    const bool blocked = m_player_net_wall(p, play, &touched);
    const int32_t caught = m_player_net_catch(p);
    m_player_net_target_to_head(p);
    act_brake(p, kPlayerDecelerate);
    m_player_apply_place_override(p, play);
    const float before = p->anime_main.frame.current;
    const bool end = m_player_anime_back_step(p, nullptr, blocked);
    m_player_turn_smoothing(p);
    act_after_anime(p, play);
    m_player_cue_step(p, play, before);
    if (!end && !blocked) return;
    if (p->net_target != nullptr) {
        if (m_player_request_net_catch(play, 26) && caught == 2 && blocked) m_player_item_sound_92(p);
    } else if (m_player_request_net_miss(play, 26) && touched != nullptr) {
        m_player_npc_hit(touched);
    }
}

void leave_net_swing(PlayerActor* p, PlayState* play) {
    const float f = p->anime_main.frame.current;
    // The effect belongs to the short stretch of the swing above frame 8.5 and up to 9.0. A swing
    // left at frame 8.5 or earlier, for example against a wall, makes none.
    if (f <= 8.5f || f > 9.0f) return;
    const int16_t a = p->actor.shape_angle.y;
    // The point lies 50 units ahead of the player. Facing angle 0, where the sine is 0 and the
    // cosine 1, a player at x 100, z 200 gets the point x 100, z 250. The height is filled in
    // afterwards from the ground there.
    Vec3f at = {p->actor.world.pos.x + 50.0f * angle_sin_f32(a), 0.0f, p->actor.world.pos.z + 50.0f * angle_cos_f32(a)};
    at.y = m_collision_bg_ground_height_at(&at);
    Vec3f under = at;
    const auto ground = static_cast<int32_t>(m_collision_bg_ground_kind_at(&under, nullptr));
    player_neighbours.effect_make(57, &at, 2, a, play, -1, ground, 0);
}

// ---- 45 caught: work f32 talk timer, i32 record-complete flag, i32 talk state ---------------
void setup_caught(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 22, 10.0f, false);
    net_anime(p, p->requested_action, 6, 7, -10.0f, -1.0f, 0);
    const int32_t id = p->net_target_id;
    // Only the record's own 40 entries count: id 40 and above touch no record.
    const int32_t complete =
        p->net_target != nullptr && valid_entry(id) ? player_act_neighbours.collection_completes(kNetCatches, id) : 0;
    act_put(p->action_work, 0, 0.0f);
    act_put(p->action_work, 4, complete != 0 ? 1 : 0);
    act_put(p->action_work, 8, 0);
    m_player_change_action(p, play);
}

void main_caught(PlayerActor* p, PlayState* play) {
    if (p->anime_main.frame.current > 17.0f)
        m_player_move_face_front(&p->actor);
    else
        act_brake(p, kPlayerDecelerate);
    const bool end = act_plain_frame(p, play);
    m_player_net_target_after_catch(p);
    float t = act_get<float>(p->action_work, 0);
    // The talk waits for 50 frames counted with the frame factor. The clamp makes the timer stop
    // exactly at 50, so the test below stays true from then on.
    if (t < 50.0f) {
        t += act_frame_factor();
        if (t > 50.0f) t = 50.0f;
        act_put(p->action_work, 0, t);
    }
    bool runs = false;
    if (t >= 50.0f) runs = act_player_talk(p, &m_player_talk_start_catch, 8) != 0 && demo_is_running(9, &p->actor);
    // The animation must be over and the talk demo must be running for this player; either one
    // alone keeps the action going.
    if (end && runs) m_player_request_net_show(play, act_get<int32_t>(p->action_work, 4), 27);
}

// ---- 46 missed: work f32 timer -----------------------------------------------------------------
void setup_missed(PlayerActor* p, PlayState* play) {
    net_anime(p, p->requested_action, 11, 4, -5.0f, -1.0f, 0);
    act_put(p->action_work, 0, 0.0f);
    m_player_change_action(p, play);
    p->anime_main.frame.speed = 0.0f;
    p->anime_part.frame.speed = 0.0f;
}

void main_missed(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    act_plain_frame(p, play);
    act_count(p, 0);
    if (m_player_item_anime_done(p)) stand(play, -5.0f, 34);
}

// ---- 47 show the catch: work the catch talk record -------------------------------------------
CatchTalkWork show_work(const PlayerActor* p) { return act_get<CatchTalkWork>(p->action_work, 0); }

void setup_net_show(PlayerActor* p, PlayState* play) {
    CatchTalkWork w{};
    w.complete = act_get<int32_t>(p->request_data.bytes, 0);
    m_player_change_action(p, play);
    p->actor.shape_angle.y = 0;
    p->actor.world.angle.y = 0;
    const int32_t id = p->net_target_id;
    if (p->net_target != nullptr && id >= 0) {
        // With no free slot pocketed stays 0, and the catch still enters the collection below.
        // leave_net_show reads that flag to decide what becomes of the insect.
        const int32_t slot = player_lib_pocket_find_free();
        uint8_t* record = common_data.rt.player_record;
        if (slot >= 0 && record != nullptr) {
            player_pocket_set(record, slot, catch_item(p), 0);
            w.pocketed = 1;
        }
        // Ids outside the record are skipped here as in setup_caught, but they can still be
        // pocketed.
        if (valid_entry(id)) player_act_neighbours.collection_set(kNetCatches, id);
        if (id == kSpecialIds[0] || id == kSpecialIds[1]) {
            player_neighbours.effect_make(kCatchShowEffect, &p->other_hand_position, 2, p->actor.shape_angle.y, play,
                                          -1, 0, 0);
            w.effect = 1;
        }
    }
    act_put(p->action_work, 0, w);
}

// The net's talk pose once the record message shows.
void show_record_pose(PlayerActor* p, PlayState*) { net_anime(p, p->action, 12, 9, -5.0f, -1.0f, 0); }

constexpr CatchTalk kShowTalk = {2639, 2637, 75, false, &show_record_pose, nullptr};

void main_net_show(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    const bool ended = act_plain_frame(p, play);
    m_player_net_target_to_hand(p);
    CatchTalkWork w = show_work(p);
    const int32_t result = m_player_catch_talk_step(p, play, &w, kShowTalk, ended);
    // The talk step works on a local copy. It has to be stored before the action ends, because
    // leave_net_show reads it back from the work.
    act_put(p->action_work, 0, w);
    // Result 1 goes on to the catch message with the exchange flag. Result 2 ends the talk: an
    // insect is handed to the show-item action, while a missing target or another kind leads to
    // standing. With other results the action continues.
    if (result == 1) {
        m_player_request_net_message(play, w.exchange, 28);
    } else if (result == 2) {
        if (p->net_target == nullptr || p->net_target_kind != 0)
            stand(play, -5.0f, 34);
        else
            m_player_request_show_item(play, 0, 0, nullptr, p->net_target, 30);
    }
}

void leave_net_show(PlayerActor* p, PlayState*) {
    const CatchTalkWork w = show_work(p);
    bgm_stop_kind0(w.complete != 0 ? 75 : 40);
    // The chase ends when the bee itself was caught or when no target is left. The music flag is
    // cleared along with the stop, so the music is stopped once.
    if (p->net_target == nullptr || p->net_target_id == kNetBeeId) {
        common_data.rt.player.player_bee_chase = 0;
        if (p->bee_music_on != 0) {
            p->bee_music_on = 0;
            bgm_stop_kind4(67, 0);
        }
    }
    // An insect that found no room in the pockets is released; one that was pocketed must not be.
    if (w.pocketed == 0 && p->net_target != nullptr && p->net_target_kind == 0)
        player_act_neighbours.insect_set_free(p->net_target, 100.0f);
}

// ---- 48 catch message: work i32 exchange flag, i32 done --------------------------------------
void setup_message(PlayerActor* p, PlayState* play) {
    const int32_t exchange = act_get<int32_t>(p->request_data.bytes, 0);
    act_pose(p, play, 38, -5.0f, false);
    net_anime(p, p->requested_action, 8, 8, -5.0f, -1.0f, 0);
    act_put(p->action_work, 0, exchange);
    act_put(p->action_work, 4, 0);
    m_player_change_action(p, play);
}

void main_message(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    const bool end = act_plain_frame(p, play);
    m_player_net_target_hand_over(p, play);
    // The done flag at offset 4 allows a single pocket menu request. After that the action only
    // holds its pose and keeps the catch in place.
    if (!end || act_get<int32_t>(p->action_work, 4) != 0) return;
    if (act_get<int32_t>(p->action_work, 0) == 0) {
        // The stand request below carries only priority 1, so the priority of this action is
        // lowered first.
        m_player_lower_priority(p);
        stand(play, -5.0f, 1);
        return;
    }
    // Every catch kind reaches the pocket menu with the item that did not fit, so that the
    // player never stays in this action waiting for an outside request.
    const uint16_t item =
        p->net_target_kind == 0 ? static_cast<uint16_t>(kInsectItemBase + p->net_target_id) : catch_item(p);
    player_neighbours.pocket_menu_request(play, item, p->actor.shape_angle.y, nullptr);
    act_put(p->action_work, 4, 1);
}

} // namespace

// Each row gives the action number with its setup, main and leave functions. A null leave means
// that the action has nothing to do when it ends.
void m_player_act_net_install(void) {
    act_install({
        {41, &setup_ready_dash, &main_ready_dash, &leave_ready_dash},
        {42, &setup_net_ready, &main_net_ready, nullptr},
        {43, &setup_walk_net, &main_walk_net, nullptr},
        {44, &setup_net_swing, &main_net_swing, &leave_net_swing},
        {45, &setup_caught, &main_caught, nullptr},
        {46, &setup_missed, &main_missed, nullptr},
        {47, &setup_net_show, &main_net_show, &leave_net_show},
        {48, &setup_message, &main_message, nullptr},
    });
}
