// The rod actions: raising the rod with its water probe, the cast and the dry swing, waiting for
// a bite while the float reports, reeling in empty, the hooked fish pulled and lifted out, landed
// and pocketed with its message, and held up.
#include "game/m_player_main_net.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_actor.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_island.h"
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

// The frame of the body's animation from which the water is probed. Before it the rod is only
// being raised.
constexpr float kProbeFrame = 10.0f;
constexpr float kCastReach = 100.0f;
// Serves as the limit for water and ground above the feet and as the height from which the line
// check starts down. A height of exactly 60 is already refused.
constexpr float kTooHigh = 60.0f;
// The cast point and the four corners of a 20 by 20 square around it. The square lies along the
// world's axes and does not turn with the player.
constexpr float kProbeOffsets[5][2] = {
    {0.0f, 0.0f}, {-10.0f, 10.0f}, {10.0f, 10.0f}, {-10.0f, -10.0f}, {10.0f, -10.0f}};
constexpr int32_t kFish = 0; // the first collection record
// A fish kind as fish_kind reports it, not an effect number; the effect itself is
// kCatchShowEffect.
constexpr int32_t kEffectFish = 34;
constexpr uint32_t kActivityFish38 = 0x80000000u;

// Float reports and commands.
enum : int32_t { kReportBite = 3, kReportHooked = 5, kReportEmpty = 6 };
// While the event flag is up, the wait sends kCommandPullEvent where it would otherwise send
// kCommandPull, and leaves a bite without an answer.
enum : int32_t { kCommandBite = 3, kCommandPull = 6, kCommandPullEvent = 7, kCommandReel = 8 };

// These are tool kinds. The actions 51 and 52 share the numbers but have nothing to do with this
// test.
bool rod_kind(int32_t k) { return k == 51 || k == 52; }

// Does nothing unless the action's tool kind is a rod. The held-item state comes before morph,
// start and mode here but last in the call below, so take care with the order. The setups pass 12
// for action 49 up to 18 for 55, then 19 for 57; 56 keeps the state it finds.
void rod_anime(PlayerActor* p, int32_t action, int32_t animation, int32_t state, float morph, float start,
               int32_t mode) {
    const int32_t k = m_player_tool_kind(p, action);
    if (rod_kind(k)) m_player_item_anime_for_action(p, k, animation, morph, start, mode, state);
}

void effect_at_player(PlayerActor* p, PlayState* play, int32_t type) {
    player_neighbours.effect_make(type, &p->actor.world.pos, 2, p->actor.shape_angle.y, play, -1, 0, 0);
}

// Turns the facing towards the float.
void face_float(PlayerActor* p) {
    const Actor* f = p->float_actor;
    // Without a float the facing stays as it is.
    if (f == nullptr) return;
    const float dx = f->world.pos.x - p->actor.world.pos.x, dz = f->world.pos.z - p->actor.world.pos.z;
    // A float exactly at the player's x and z gives no direction to turn to.
    if (dx == 0.0f && dz == 0.0f) return;
    // Eases towards the float instead of snapping, so the turn spreads over the frames of 52 and
    // 54. The world angle then copies the result, which keeps both angles equal.
    math_ease_angle(&p->actor.shape_angle.y, static_cast<int16_t>(angle_atan2_s16(dz, dx)), kActTurnFraction, 2500, 50);
    p->actor.world.angle.y = p->actor.shape_angle.y;
}

void stand(PlayState* play) { m_player_request_stand(play, -5.0f, 0.0f, 0, 1); }

// Dropped silently when there is no float, so callers need no test of their own.
void command(PlayerActor* p, int32_t c) {
    if (p->float_actor != nullptr) player_act_neighbours.float_command(p->float_actor, c);
}

// Gives -1 without a float. setup_land takes anything below 0 as no fish and touches neither
// pockets nor record.
int32_t fish_kind(const PlayerActor* p) {
    return p->float_actor != nullptr ? player_act_neighbours.float_fish_kind(p->float_actor) : -1;
}

// ---- 49 ready -----------------------------------------------------------------------------------
void setup_rod_ready(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 68, -5.0f, false);
    // Looks the tool up by requested_action because the setup has not yet changed the action at
    // this point.
    rod_anime(p, p->requested_action, 18, 12, -5.0f, -1.0f, 0);
    m_player_change_action(p, play);
}

void main_rod_ready(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    act_plain_frame(p, play);
    // The probe runs from frame 10 on, and its answer alone decides between the real cast (50) and
    // the dry swing (51).
    if (p->anime_main.frame.current < kProbeFrame) return;
    Vec3f point;
    if (m_player_rod_cast_point(p, &point))
        m_player_request_cast_rod(play, &point, 21);
    else
        m_player_request_cast_rod_dry(play, 21);
}

// ---- 50 cast: work the landing point ---------------------------------------------------
void setup_cast(PlayerActor* p, PlayState* play) {
    const Vec3f point = act_get<Vec3f>(p->request_data.bytes, 0);
    // No new body pose is set: the swing begun in 49 runs on. The rod keeps animation 18 from its
    // current frame with no morph, and only its state moves from 12 to 13.
    rod_anime(p, p->requested_action, 18, 13, 0.0f, p->item_anime.frame.current, 0);
    m_player_change_action(p, play);
    act_put(p->action_work, 0, point); // the float's cast target
    effect_at_player(p, play, 78);
}

void main_cast(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    // The wait for a bite begins only when the body's swing has ended.
    if (act_plain_frame(p, play)) m_player_request_fish_wait(play, 22);
}

// ---- 51 dry swing -------------------------------------------------------------------------------
void setup_dry(PlayerActor* p, PlayState* play) {
    // Read before the pose is set. Body and rod both enter their new animations at the frame they
    // had reached, without a morph: a probe that fails at frame 10 starts animation 75 at 10, not
    // at 0.
    const float rod_frame = p->item_anime.frame.current;
    act_pose(p, play, 75, 0.0f, false, p->anime_main.frame.current);
    rod_anime(p, p->requested_action, 20, 14, 0.0f, rod_frame, 0);
    m_player_change_action(p, play);
    effect_at_player(p, play, 78);
}

void main_dry(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    if (!act_plain_frame(p, play)) return;
    m_player_lower_priority(p);
    stand(play);
}

// ---- 52 wait: work i32 bee flag, i32 insect flag ----------------------------------------------
void setup_rod_wait(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 70, -3.0f, true);
    rod_anime(p, p->requested_action, 17, 15, -5.0f, 180.0f, 1);
    m_player_change_action(p, play);
    // Both flags start clear. If either becomes nonzero, the default case of the wait tells the
    // float to reel in.
    act_put(p->action_work, 0, 0);
    act_put(p->action_work, 4, 0);
}

void main_rod_wait(PlayerActor* p, PlayState* play) {
    face_float(p);
    act_brake(p, kPlayerDecelerate);
    m_player_camera_look_float(p, play);
    act_plain_frame(p, play);
    if (p->float_actor == nullptr) return;
    // During an event the float gets the reel command every frame, before its report is read. The
    // report can add kCommandPullEvent in the same frame, so the order of the two commands
    // matters.
    const bool event = player_lib_event_flag() != 0;
    if (event) command(p, kCommandReel);
    switch (player_act_neighbours.float_report(p->float_actor)) {
    case kReportBite:
        if (!event) command(p, kCommandBite);
        break;
    // Taken with or without an event: a hooked fish still goes on to 54.
    case kReportHooked: m_player_request_fish_hooked(play, 26); break;
    case kReportEmpty:
        // An event sends a command instead of requesting 53, so the player stays in this action.
        if (event)
            command(p, kCommandPullEvent);
        else
            m_player_request_fish_reel_empty(play, 26);
        break;
    default:
        // The button comes before the two flags: a press in the same frame pulls and does not reel
        // in.
        if (m_player_rod_button(play))
            command(p, event ? kCommandPullEvent : kCommandPull);
        else if (act_get<int32_t>(p->action_work, 0) != 0 || act_get<int32_t>(p->action_work, 4) != 0)
            command(p, kCommandReel);
        break;
    }
}

// ---- 53 empty reel-in ---------------------------------------------------------------------------
void setup_reel_empty(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 71, -5.0f, false);
    rod_anime(p, p->requested_action, 15, 16, -5.0f, -1.0f, 0);
    m_player_change_action(p, play);
    effect_at_player(p, play, 78);
}

void main_reel_empty(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    m_player_camera_look_player(p, play);
    // Body and rod have animations of their own, and both must be done before the player stands.
    if (!act_plain_frame(p, play) || !m_player_item_anime_done(p)) return;
    m_player_lower_priority(p);
    stand(play);
}

// The wait and the fight turn the camera to the float, so the fishing camera is reset when the
// reel-in is left.
void leave_reel_empty(PlayerActor* p, PlayState* play) { m_player_camera_fishing_reset(p, play); }

// ---- 54 hooked ----------------------------------------------------------------------------------
void setup_hooked(PlayerActor* p, PlayState* play) {
    // The rod stays in animation 17, the one the wait uses, so it continues from its current
    // frame, read before the body's pose changes.
    const float rod_frame = p->item_anime.frame.current;
    act_pose(p, play, 69, -3.0f, true);
    rod_anime(p, p->requested_action, 17, 17, -5.0f, rod_frame, 1);
    m_player_change_action(p, play);
}

void main_hooked(PlayerActor* p, PlayState* play) {
    face_float(p);
    act_brake(p, kPlayerDecelerate);
    m_player_camera_look_float(p, play);
    act_plain_frame(p, play);
    // The pull loops until the float has done fighting and brings the fish in.
    if (!m_player_float_mode_4_or_5(p)) m_player_request_fish_pull_out(play, 27);
}

// ---- 55 lift out --------------------------------------------------------------------------------
void setup_pull_out(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 64, -5.0f, false);
    rod_anime(p, p->requested_action, 15, 18, -5.0f, -1.0f, 0);
    m_player_change_action(p, play);
}

void main_pull_out(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    m_player_camera_look_player(p, play);
    // Waits for both animations, then hands the present facing to 56, which keeps it for the show
    // and the pocket menu.
    if (act_plain_frame(p, play) && m_player_item_anime_done(p))
        m_player_request_fish_catch(play, p->actor.shape_angle.y, 28);
}

void leave_pull_out(PlayerActor*, PlayState*) {}

// ---- 56 land and pocket ------------------------------------------------------------------------
// Work: f32 talk timer, the catch talk record, s16 facing, the player talk's state.
enum LandWork : uint32_t { kTimer = 0, kTalkWork = 4, kFacing = 24, kTalk = 28 };

// Returns a copy: its five int32_t take bytes 4 to 23, which is why the facing starts at 24.
// Changes are lost unless the caller puts the record back.
CatchTalkWork land_work(const PlayerActor* p) { return act_get<CatchTalkWork>(p->action_work, kTalkWork); }

// The catch effect: effect 112 in the other hand for the one fish kind that shows it.
void catch_effect_check(PlayerActor* p, PlayState* play, CatchTalkWork* w) {
    // The effect flag makes this start the effect once, although the check may be called again
    // during the talk.
    if (w->effect != 0 || p->float_actor == nullptr || fish_kind(p) != kEffectFish) return;
    player_neighbours.effect_make(kCatchShowEffect, &p->other_hand_position, 2, p->actor.shape_angle.y, play, -1, 0, 0);
    w->effect = 1;
}

// The landing pose simply stays when the record message shows.
void no_record_pose(PlayerActor*, PlayState*) {}

// Record message 4938, question 4936 and song 76; the question waits for the end of the animation.
// leave_land stops the same song 76, so the two numbers must agree.
constexpr CatchTalk kLandTalk = {4938, 4936, 76, true, &no_record_pose, &catch_effect_check};

void setup_land(PlayerActor* p, PlayState* play) {
    const auto facing = act_get<int16_t>(p->request_data.bytes, 0);
    // The rod keeps the lift's held-item state: the float holds the catch at the other hand until
    // the show; its rest state would tell the float to let the fish go.
    const int32_t held = p->item_state;
    act_pose(p, play, 65, -3.0f, false);
    // Puts back the state read before act_pose. A tool that is not a rod keeps whatever the pose
    // gave it.
    if (tool_is_rod(p->tool_kind_set)) m_player_item_state_change(p, held);
    m_player_change_action(p, play);
    CatchTalkWork w{};
    act_put(p->action_work, kTimer, 0.0f);
    act_put(p->action_work, kFacing, facing);
    act_put(p->action_work, kTalk, 0);
    const int32_t kind = fish_kind(p);
    if (kind >= 0) {
        // The fish is pocketed here, before any message. Without a free slot or a record, pocketed
        // stays 0 and the talk asks whether to make room.
        const int32_t slot = player_lib_pocket_find_free();
        uint8_t* record = common_data.rt.player_record;
        if (slot >= 0 && record != nullptr) {
            player_pocket_set(record, slot, player_act_neighbours.float_fish_item(p->float_actor), 0);
            w.pocketed = 1;
        }
        // Only the record's own 40 entries are tested and set; kind 40 touches no record.
        if (kind < kCollectionEntries) {
            // Asked before the entry is set, since setting it first could change the answer. The
            // result chooses the record message and the song.
            w.complete = player_act_neighbours.collection_completes(kFish, kind) != 0 ? 1 : 0;
            player_act_neighbours.collection_set(kFish, kind);
        }
        if (kind == 38) activity_count(kActivityFish38);
    }
    act_put(p->action_work, kTalkWork, w);
}

void main_land(PlayerActor* p, PlayState* play) {
    m_player_move_face_front(&p->actor);
    const bool ended = act_plain_frame(p, play);
    // The talk is held back until the timer plus one frame's factor reaches 42. The animation
    // above runs on meanwhile.
    if (act_count(p, kTimer) + act_frame_factor() < 42.0f) return;
    CatchTalkWork w = land_work(p);
    act_player_talk(p, &m_player_talk_start_fish, kTalk);
    const int32_t result = m_player_catch_talk_step(p, play, &w, kLandTalk, ended);
    // The step changed only the local copy, so it is stored before the result is acted on;
    // leave_land reads complete from here.
    act_put(p->action_work, kTalkWork, w);
    const auto facing = act_get<int16_t>(p->action_work, kFacing);
    // Result 1 keeps the fish, and exchange tells 57 whether room must still be made. Result 2
    // lets it go and needs the float to name the fish's actor. Result 0 stays in this action.
    if (result == 1) {
        m_player_request_fish_show(play, facing, w.exchange, 29);
    } else if (result == 2 && p->float_actor != nullptr) {
        Actor* fish = player_act_neighbours.float_fish_actor(p->float_actor);
        m_player_request_show_item(play, 1, 0, nullptr, fish, 30);
    }
}

// The song depends on the catch: 76 when it completed the record, otherwise 40.
void leave_land(PlayerActor* p, PlayState*) { bgm_stop_kind0(land_work(p).complete != 0 ? 76 : 40); }

// ---- 57 show: work f32 timer, s16 facing, i32 exchange flag, i32 done -----------------------
void setup_rod_show(PlayerActor* p, PlayState* play) {
    const auto facing = act_get<int16_t>(p->request_data.bytes, 0);
    const auto exchange = act_get<int32_t>(p->request_data.bytes, 4);
    act_pose(p, play, 66, -3.0f, false);
    rod_anime(p, p->requested_action, 15, 19, -5.0f, -1.0f, 0);
    m_player_change_action(p, play);
    act_put(p->action_work, 0, 0.0f);
    act_put(p->action_work, 4, facing);
    act_put(p->action_work, 8, exchange);
    act_put(p->action_work, 12, 0);
}

void main_rod_show(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    const bool ended = act_plain_frame(p, play);
    act_count(p, 0);
    // The done flag at 12 keeps the menu from being requested again in later frames.
    if (!ended || act_get<int32_t>(p->action_work, 12) != 0) return;
    // A fish that is already in the pockets needs no menu, so the player just stands.
    if (act_get<int32_t>(p->action_work, 8) == 0) {
        m_player_lower_priority(p);
        stand(play);
        return;
    }
    // The fish is in no pocket yet, so its item code still comes from the float; without one it is
    // 0.
    const uint16_t item = p->float_actor != nullptr ? player_act_neighbours.float_fish_item(p->float_actor) : 0;
    player_neighbours.pocket_menu_request(play, item, act_get<int16_t>(p->action_work, 4), nullptr);
    // From here on the action only waits, since the next step belongs to the pocket menu.
    act_put(p->action_work, 12, 1);
}

} // namespace

// Leaves out untouched when it answers false. The point's height is that of the player's feet, not
// of the water.
bool m_player_rod_cast_point(PlayerActor* p, Vec3f* out) {
    const Vec3f& at = p->actor.world.pos;
    const int16_t facing = p->actor.shape_angle.y;
    const Vec3f point = {at.x + kCastReach * angle_sin_f32(facing), at.y, at.z + kCastReach * angle_cos_f32(facing)};
    // One failing probe refuses the cast, so a spot too near the bank fails even when its centre
    // is water.
    for (const auto& o : kProbeOffsets) {
        Vec3f probe = {point.x + o[0], point.y, point.z + o[1]};
        if (!m_collision_bg_attr_is_water(m_collision_bg_attr_at(&probe))) return false;
        const float water = m_collision_bg_water_height(&probe);
        // With the feet at 40, water at 99 passes (59 above) and water at 100 is refused (60
        // above). Water below the feet gives a negative difference and passes at any depth.
        if (water - at.y >= kTooHigh) return false;
        // A floor over the water (a bridge, a pier) is no place to cast into.
        Vec3f top = {probe.x, at.y + kTooHigh, probe.z};
        // The line runs from 60 above the feet straight down to the water, so only what lies
        // between the two can block the probe.
        Vec3f surface = {probe.x, water, probe.z};
        if ((m_collision_bg_line_check(nullptr, &top, &surface, nullptr, 2) & 2) != 0) return false;
    }
    // A copy, because the ground test gets its address while point must stay unchanged for the
    // answer.
    Vec3f ground = point;
    if (m_collision_bg_ground_height_at(&ground) - at.y >= kTooHigh) return false;
    *out = point;
    return true;
}

void m_player_act_rod_install(void) {
    // The order of a full catch is 49, 50, 52, 54, 55, 56, 57. 51 branches off 49 when the probe
    // fails, and 53 off 52 when the line comes in empty; both end in the stand.
    act_install({
        {49, &setup_rod_ready, &main_rod_ready, nullptr},
        {50, &setup_cast, &main_cast, nullptr},
        {51, &setup_dry, &main_dry, nullptr},
        {52, &setup_rod_wait, &main_rod_wait, nullptr},
        {53, &setup_reel_empty, &main_reel_empty, &leave_reel_empty},
        {54, &setup_hooked, &main_hooked, nullptr},
        {55, &setup_pull_out, &main_pull_out, &leave_pull_out},
        {56, &setup_land, &main_land, &leave_land},
        {57, &setup_rod_show, &main_rod_show, nullptr},
    });
}
