// Doors, scene entry and the automatic walks across block edges: door entry with the knock,
// the door exits with their timed stands or the music pose, and the edge walks 15, 80, 104, 115.
#include <cmath>
#include <initializer_list>

#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_house.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_bg.h"
#include "game/m_player_check.h"
#include "game/m_player_frame.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/m_player_sound.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/svc_messages.h"

namespace {

// ---- Door entry (16) and knock (100) ---------------------------------------------------------
// Request of 16: s16 facing, point at 4, i32 door flag at 16, door actor at 24.
void setup_enter_door(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    const auto facing = act_get<int16_t>(d, 0);
    const Vec3f point = act_get<Vec3f>(d, 4);
    const int32_t flag = act_get<int32_t>(d, 16);
    act_put(p->action_work, 0, act_get<Actor*>(d, 24)); // the door actor, asked through slot 36
    p->actor.world.angle.y = facing;
    act_pose(p, play, flag != 0 ? 59 : 13, -9.0f, false);
    act_path_start(p, &point, facing, 9.0f, kRootMoveXZ | kRootMoveAngle);
    m_player_change_action(p, play);
    sound_set_scene_mode(12);
}

void main_enter_door(PlayerActor* p, PlayState* play) { act_path_frame(p, play); }

// The door request is kept behind the knock's own work: the whole request area and its return
// record.
void setup_knock(PlayerActor* p, PlayState* play) {
    std::memcpy(p->action_work, p->request_data.bytes, 64);
    act_put(p->action_work, 64, p->request_data.ret.action);
    p->actor.world.angle.y = static_cast<int16_t>(p->request_data.ret.angle);
    act_pose(p, play, 117, -5.0f, false);
    act_path_start(p, &p->request_data.ret.position, static_cast<int16_t>(p->request_data.ret.angle), 5.0f,
                   kRootMoveXZ | kRootMoveAngle);
    m_player_change_action(p, play);
}

void main_knock(PlayerActor* p, PlayState* play) {
    if (!act_path_frame(p, play)) return;
    const int32_t saved = act_get<int32_t>(p->action_work, 64);
    if (!m_player_request_allowed(play, saved, 39)) return;
    std::memcpy(p->request_data.bytes, p->action_work, 64);
    m_player_request_action(play, saved, 39);
}

// ---- Door exit (17) and the music pose (105) -------------------------------------------------
void setup_exit_door(PlayerActor* p, PlayState* play) {
    const int32_t frame_form = act_get<int32_t>(p->request_data.bytes, 0);
    const int32_t anime_form = act_get<int32_t>(p->request_data.bytes, 4);
    const int32_t animation = anime_form != 0 ? 58 : 57;
    const float start = (anime_form == 0 && frame_form == 0) ? 25.0f : 1.0f;
    act_pose(p, play, animation, 0.0f, false, start);
    std::memset(p->action_work, 0, 4);
    m_player_change_action(p, play);
}

void main_exit_door(PlayerActor* p, PlayState* play) {
    m_player_wait_request_slot(p);
    if (!act_plain_frame(p, play)) return;
    if (common_data.rt.player.player_special_state != 0)
        m_player_request_with_value(play, 105, 0, 44);
    else
        act_request_timed(play, 5, 7, 3.0f, 0.0f, 45);
}

void leave_scene_owner(PlayerActor* p, PlayState*) { demo_end_for(&p->actor); }

// The music pose's talk: its message (the first for the special door exit of kind 1, as its song
// is chosen) locks the advance until the pose has ended.
void start_exit_music_talk(Actor*, PlayState*) {
    demo_set_talk_camera(5);
    act_talk_words(kActExitTuneMessages[common_data.rt.player.player_special_state == 1 ? 0 : 1], kTalkColourCatch);
    act_lock_advance(true);
    act_clear_answer();
}

// Work of 105: f32 timer at 0, talk state at 4, done at 8.
void setup_exit_music(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 128, 0.0f, false);
    std::memset(p->action_work, 0, 12);
    m_player_change_action(p, play);
    bgm_start_kind0(m_player_exit_song(), 360);
}

void main_exit_music(PlayerActor* p, PlayState* play) {
    m_player_move_face_front(&p->actor);
    const bool end = act_plain_frame(p, play);
    const int32_t done = act_get<int32_t>(p->action_work, 8);
    if (done) {
        act_request_timed(play, 5, 7, 3.0f, -5.0f, 45);
        return;
    }
    if (act_count(p, 0) < 42.0f) return;
    if (end) act_lock_advance(false);
    if (act_player_talk(p, &start_exit_music_talk, 4) == 0) act_put(p->action_work, 8, 1);
}

void leave_exit_music(PlayerActor*, PlayState*) {
    bgm_stop_kind0(m_player_exit_song());
    common_data.rt.player.player_special_state = 0;
}

// ---- Scene start (0) and the alternative start (106) -----------------------------------------
// The body skeleton of the player's sex over both animations of the pair, with the player's joint
// and morph tables; then the first pose and the entry by the low three bits of the actor
// parameter, at priority 43.
void main_start(PlayerActor* p, PlayState* play) {
    const Skeleton* body = player_lib_skeleton();
    keyframe_skeleton_ct(&p->anime_main, body, nullptr, p->joint_table, p->morph_table);
    keyframe_skeleton_ct(&p->anime_part, body, nullptr, p->joint_table, p->morph_table);
    act_pose(p, play, 0, 0.0f);
    switch (p->actor.argument & 7) {
    case 1: m_player_request_exit_door(play, 1, 0, 43); break;
    case 2: m_player_request_exit_door(play, 0, 0, 43); break;
    case 3: m_player_request_exit_door(play, 0, 1, 43); break;
    case 4: m_player_request_freeze(play, 43); break;
    case 5: m_player_request_stand_still(play, 43); break;
    default:
        if (common_data.rt.player.player_alt_start == 1)
            m_player_request_intro_alt(play, 43);
        else
            m_player_request_intro(play, 43);
        break;
    }
    camera_request_mode(play, 1, 1);
}

// The alternative start's talk (no camera change).
void start_intro_talk(Actor*, PlayState*) {
    act_talk_words(11114, kTalkColourPlain);
    act_clear_answer();
}

// Work of 106: f32 timer at 0, talk state at 4, done at 8.
void setup_intro_alt(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 0, 0.0f);
    std::memset(p->action_work, 0, 12);
    m_player_change_action(p, play);
}

void main_intro_alt(PlayerActor* p, PlayState* play) {
    act_brake(p, 0.23925f);
    act_plain_frame(p, play);
    if (act_get<int32_t>(p->action_work, 8)) {
        m_player_lower_priority(p);
        m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
        return;
    }
    if (act_count(p, 0) < 42.0f) return;
    if (act_player_talk(p, &start_intro_talk, 4) == 0) act_put(p->action_work, 8, 1);
}

void leave_intro_alt(PlayerActor*, PlayState*) { common_data.rt.player.player_alt_start = 0; }

// ---- Automatic walks across a block edge (15, 80, 104, 115) ----------------------------------
// Work: kAutoWalk*; the snowball requests and the service slots of 104 read its snowball and offset.
void setup_auto_walk(PlayerActor* p, PlayState* play) {
    const int32_t action = p->requested_action;
    const int32_t edge = act_get<int32_t>(p->request_data.bytes, 0);
    const float margin = action == 115 ? act_get<float>(p->request_data.bytes, 4) : 18.00001f;
    play->scene_change_request[0] = 1;
    // 104 keeps the pose it comes with (pushing, or standing when the push had ended).
    const int32_t pose = action == 115 ? 136 : (action == 104 && p->anime_main_index >= 0 ? p->anime_main_index : 0);
    act_pose(p, play, pose, -5.0f);
    Vec3f target;
    m_player_block_edge_clamp(&p->actor.world.pos, &target, edge, margin);
    // The block the walk ends in becomes the player's block for the field.
    field_set_actor_block(play, &target, 1);
    act_put(p->action_work, kAutoWalkSnowball, action == 104 ? act_get<Actor*>(p->request_data.bytes, 16) : nullptr);
    act_put(p->action_work, kAutoWalkTimer, 0.0f);
    act_put(p->action_work, kAutoWalkStart, p->actor.world.pos);
    act_put(p->action_work, kAutoWalkTarget, target);
    act_put(p->action_work, kAutoWalkEdge, edge);
    act_put(p->action_work, kAutoWalkOffset,
            action == 104 ? act_get<Vec3f>(p->request_data.bytes, 4) : Vec3f{0.0f, 0.0f, 0.0f});
    Vec3f focus = target;
    focus.y += p->actor.eye.pos.y - p->actor.world.pos.y;
    camera_request_move_to(play, &focus, 36.0f, 9);
    m_player_change_action(p, play);
}

// The block change is over: the pending mark the setup made is taken back (a mark of a real scene
// change made meanwhile stays), so doors, exits, the pointer and the block spawner answer again.
void leave_auto_walk(PlayerActor* p, PlayState* play) {
    if (play->scene_change_request[0] == 1) play->scene_change_request[0] = 0;
    leave_scene_owner(p, play);
}

void main_auto_walk(PlayerActor* p, PlayState* play) {
    const float t = act_get<float>(p->action_work, kAutoWalkTimer);
    const Vec3f target = act_get<Vec3f>(p->action_work, kAutoWalkTarget);
    m_player_move_glide(p);
    // Half way the sun level takes the day's change, and the face its palette.
    if (t >= 18.0f && t < 19.0f) {
        const int32_t raised = m_player_sun_raise_apply(p);
        if ((m_player_sun_fade_apply(p) | raised) != 0) player_lib_load_face_palette(play);
    }
    if (p->action != 104 || p->anime_main_index == 0) m_player_anime_step(p, nullptr);
    m_player_turn_smoothing(p);
    act_after_anime(p, play);
    if (t > 36.0f) {
        m_player_lower_priority(p);
        switch (p->action) {
        case 80: {
            float x, z, ratio;
            player_lib_demo_position(&x, &z, &ratio);
            m_player_request_demo_walk(play, x, z, ratio, player_lib_board_8(), 19);
            break;
        }
        case 104:
            if (p->anime_main_index != 0 && !p->snowball_flag) {
                m_player_request_push_snowball(play, act_get<Actor*>(p->action_work, kAutoWalkSnowball), 1, 2);
                break;
            }
            [[fallthrough]];
        case 15: m_player_request_walk(play, &target, -5.0f, 6, 1); break;
        default: act_request(play, 114, 19, nullptr, 0); break;
        }
    }
    act_put(p->action_work, kAutoWalkTimer, t + act_frame_factor());
}

} // namespace

int32_t act_door_wants_knock(PlayerActor* p, PlayState*) {
    const auto* door = act_get<Actor*>(p->request_data.bytes, 24);
    if (door == nullptr) return 0;
    const uint16_t code = door->name_id;
    if ((code >= 0x5000 && code <= 0x50ED) || code == 0x5851) return 1;
    if (code < 0x5800 || code > 0x5803) return 0;
    const bool visitor = mLd_player_is_visitor();
    const bool own = !visitor && code == 0x5800 + house_of_player(common_data.rt.player_no);
    return !own || event_player_flag_b() != 0 ? 1 : 0;
}

void m_player_act_door_install(void) {
    act_install({
        {0, nullptr, &main_start, nullptr},
        {106, &setup_intro_alt, &main_intro_alt, &leave_intro_alt},
        {16, &setup_enter_door, &main_enter_door, nullptr},
        {100, &setup_knock, &main_knock, &act_leave_path},
        {17, &setup_exit_door, &main_exit_door, &leave_scene_owner},
        {105, &setup_exit_music, &main_exit_music, &leave_exit_music},
        {15, &setup_auto_walk, &main_auto_walk, &leave_auto_walk},
        {80, &setup_auto_walk, &main_auto_walk, &leave_auto_walk},
        {104, &setup_auto_walk, &main_auto_walk, &leave_auto_walk},
        {115, &setup_auto_walk, &main_auto_walk, &leave_auto_walk},
    });
    player_frame_hooks.queue_exit_walk = &m_player_queue_exit_walk;
    player_frame_hooks.door_wants_knock = &act_door_wants_knock;
}
