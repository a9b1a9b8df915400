// The player actor: profile and overlay-guarded entry points, construction, set-up, destruction,
// the fixed order of one move frame, the draw procedure and the eye blink.
#include "game/m_player.h"
#include "game/m_player_act.h"

#include <cstring>

#include "game/camera.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/graph.h"
#include "game/m_bgm.h"
#include "game/m_lib.h"
#include "game/m_player_frame.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/m_shadow.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/svc_assets.h"
#include "game/svc_messages.h"

// Null until m_player_ct_entry binds them; the entry functions test for null before calling.
ActorProc m_player_proc_ct, m_player_proc_dt, m_player_proc_move, m_player_proc_draw;
uint8_t sponge_model_vertices[160];
uint8_t sponge_model_palette[32];
uint8_t sponge_model_texture[128];

// The profile names the entry functions rather than the procedures themselves, so that the player
// overlay is selected before any of them runs.
ActorProfile m_player_profile = {0,
                                 kPartPlayer,
                                 0x26000035,
                                 0,
                                 3,
                                 sizeof(PlayerActor),
                                 &m_player_ct_entry,
                                 &m_player_dt_entry,
                                 &m_player_move_entry,
                                 &m_player_draw_entry,
                                 nullptr};

namespace {

constexpr float kEyeHeight = 33.0f;

// The triangle template of the front and net colliders and the body cylinder's data.
const ColliderTriangleElementData kTriangleElement = {};
const ColliderTriangleData kTriangleData = {0x39, 0x20, kColliderTriangles, 1, &kTriangleElement};
const ColliderPipeData kBodyData = {0x39, 0x08, 0x01, 0x01, 20, 60, 0, 0, 0, 0};

void set_debug_registers(PlayerActor* p) {
    if (debug_registers == nullptr) return;
    int16_t* regs = &debug_registers->regs[0][0];
    const int16_t values[7] = {
        static_cast<int16_t>(p->action),
        static_cast<int16_t>(p->request_priority),
        p->actor.world.angle.y,
        p->actor.shape_angle.y,
        static_cast<int16_t>(static_cast<int32_t>(p->actor.world.pos.x)),
        static_cast<int16_t>(static_cast<int32_t>(p->actor.world.pos.y)),
        static_cast<int16_t>(static_cast<int32_t>(p->actor.world.pos.z)),
    };
    for (int i = 0; i < 7; ++i) regs[2877 + i] = values[i];
}

// Measures how far the shape and world angles turned since the last call, then stores the present
// ones. Angles wrap at 16 bits, and the cast keeps the short way round: from 32000 to -32000 the
// difference is -64000, which becomes 1536. A second call in one frame would give zeros.
void update_angle_deltas(PlayerActor* p) {
    const RotAngles& s = p->actor.shape_angle;
    const RotAngles& w = p->actor.world.angle;
    p->pitch_delta = static_cast<float>(static_cast<int16_t>(s.x - p->previous_shape_angles.x));
    p->turn_value = static_cast<float>(static_cast<int16_t>(s.y - p->previous_shape_angles.y));
    p->roll_delta = static_cast<float>(static_cast<int16_t>(s.z - p->previous_shape_angles.z));
    p->world_angle_delta[0] = static_cast<float>(static_cast<int16_t>(w.x - p->previous_world_angles.x));
    p->world_angle_delta[1] = static_cast<float>(static_cast<int16_t>(w.y - p->previous_world_angles.y));
    p->world_angle_delta[2] = static_cast<float>(static_cast<int16_t>(w.z - p->previous_world_angles.z));
    p->previous_shape_angles = s;
    p->previous_world_angles = w;
}

// Actions 8, 9 and 10 are the ones m_player_move_begin requests as walk, run and dash; 43 and 75
// share the kind of the walk. The rest give 0.
int32_t walk_sound_kind(int32_t action) {
    switch (action) {
    case 8:
    case 43:
    case 75: return 1;
    case 9: return 2;
    case 10: return 3;
    default: return 0;
    }
}

// Indexed by the ticks left, so a blink runs through it from the end: 0 at 15 and 14, 1 at 13 and
// 12, 2 from 11 to 6, then 1 and 0 again.
constexpr uint8_t kBlinkEyes[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 0, 0};

} // namespace

// Takes the first actor of the player list, and gives null for a null play state. The cast relies
// on the Actor being the first member of PlayerActor.
PlayerActor* m_player_of(PlayState* play) {
    return play != nullptr ? reinterpret_cast<PlayerActor*>(play->actors.lists[kPartPlayer].head) : nullptr;
}

// Looks up the four procedures through the submenu's overlay. It runs at construction, and the
// later entries reuse the pointers it stored.
void m_player_overlay_bind(PlayState* play) {
    submenu_manager* submenu = &play->submenu;
    m_player_proc_ct = submenu_overlay_resolve(&m_player_ct, submenu, 0);
    m_player_proc_dt = submenu_overlay_resolve(&m_player_dt, submenu, 0);
    m_player_proc_move = submenu_overlay_resolve(&m_player_move, submenu, 0);
    m_player_proc_draw = submenu_overlay_resolve(&m_player_draw, submenu, 0);
}

void m_player_ct_entry(Actor* actor, PlayState* play) {
    // The player overlay is selected before the procedures are resolved and called.
    submenu_overlay_select_player(&play->submenu);
    m_player_overlay_bind(play);
    if (m_player_proc_ct != nullptr) m_player_proc_ct(actor, play);
}

void m_player_dt_entry(Actor* actor, PlayState* play) {
    submenu_overlay_select_player(&play->submenu);
    if (m_player_proc_dt != nullptr) m_player_proc_dt(actor, play);
}

void m_player_move_entry(Actor* actor, PlayState* play) {
    submenu_overlay_select_player(&play->submenu);
    if (m_player_proc_move != nullptr) m_player_proc_move(actor, play);
}

void m_player_draw_entry(Actor* actor, PlayState* play) {
    submenu_overlay_select_player(&play->submenu);
    if (m_player_proc_draw != nullptr) m_player_proc_draw(actor, play);
}

void m_player_spawn_ambient(PlayerActor* p, PlayState* play) {
    play->scene_busy = 1;
    p->actor.collision.flag = 1;
    const Vec3f& pos = p->actor.world.pos;
    m_actor_spawn(&play->actors, play, 4, pos.x, pos.y, pos.z, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1);
}

void m_player_ct(Actor* actor, PlayState* play) {
    auto* p = reinterpret_cast<PlayerActor*>(actor);
    actor->collision.weight = act_demo_playback() ? 255 : 50;
    m_player_setup(actor, play);
    common_data.rt.player.m_player_exists = 1;
    // While the player exists others may follow where it counts as standing (an automatic walk's
    // target, the border position): the spawn sets then place the block the player walks into.
    common_data.rt.player.follow_target_flag = 1;
    player_frame_hooks.sun_level_start(p, play);
    player_lib_load_face_textures(play);
    m_player_spawn_ambient(p, play);
    m_actor_set_eye(actor, kEyeHeight);
    camera_request_mode(play, 1, 1);
    m_actor_shape_init(actor, 0.0f, &shadow_circle, 18.0f, 18.0f);
    actor->shape_y_offset = 200.0f;
    player_lib_deferred_clear();
    // The first action is requested and taken here at once, without waiting for the first move
    // frame. The deferred work is cleared beforehand, so nothing left over from earlier is run for
    // this player.
    m_player_request_start(play, 41);
    m_player_take_request(p, play);
}

void m_player_setup(Actor* actor, PlayState* play) {
    auto* p = reinterpret_cast<PlayerActor*>(actor);
    p->sun_step_fraction = 0.0f;
    actor->gravity = -1.0f;
    actor->max_fall = -8.0f;
    actor->scale = {0.01f, 0.01f, 0.01f};
    const Vec3f& pos = actor->world.pos;
    p->balloon_actor =
        m_actor_spawn(&play->actors, play, 230, pos.x, pos.y, pos.z, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1);
    // Minus one stands for no animation, since 0 is an index of its own; the same holds for the
    // ring below.
    p->anime_main_index = p->anime_part_index = p->joint_split_kind = -1;
    for (int i = 0; i < 4; ++i) p->item_anime_ring[i] = -1;
    // The three colliders made here are released one for one in m_player_dt, so a collider added
    // here needs its counterpart there.
    collider_pipe_ct(play, &p->collider_body);
    collider_pipe_set(play, &p->collider_body, actor, &kBodyData);
    collider_triangles_ct(play, &p->tris_collider_front);
    collider_triangles_set(play, &p->tris_collider_front, actor, &kTriangleData, &p->tris_front_element);
    collider_triangles_ct(play, &p->tris_collider_net);
    collider_triangles_set(play, &p->tris_collider_net, actor, &kTriangleData, &p->tris_net_element);
    p->eye_texture = 0;
    p->mouth_texture = 0;
    m_player_fill_service_table(&p->service_table);
    for (int i = 0; i < 3; ++i) p->touch_unit_x[i] = p->touch_unit_z[i] = -1;
    for (auto& g : p->gesture_inputs) g = -1;
    p->sound_stamp = sound_frame_count();
}

void m_player_dt(Actor* actor, PlayState* play) {
    auto* p = reinterpret_cast<PlayerActor*>(actor);
    collider_pipe_dt(play, &p->collider_body);
    collider_triangles_dt(play, &p->tris_collider_front);
    collider_triangles_dt(play, &p->tris_collider_net);
    // These flags live in common_data and outlast the actor, so they must be cleared here or
    // others would still count on a player.
    PlayerRuntimeBytes& rt = common_data.rt.player;
    rt.m_player_exists = 0;
    rt.follow_target_flag = 0;
    rt.player_event_flag = 0;
    rt.player_bee_chase = 0;
    // The music is stopped just when this player had started it, and the flag is dropped so that
    // it is stopped once.
    if (p->bee_music_on) {
        p->bee_music_on = 0;
        bgm_stop_kind4(67, 0);
    }
    player_frame_hooks.sun_level_end(p, play);
    if (!act_demo_playback() && (p->music_tool_state == 1 || p->music_tool_state == 2))
        player_neighbours.bgm_tool_state(p->music_tool_state, 3);
}

// Settles which action this frame runs. Stale requests are dropped first, deferred work and tool
// changes may then add new ones, the refusal test screens the result, and m_player_take_request
// comes last.
void m_player_move_begin(PlayerActor* p, PlayState* play) {
    if (p->menu_opened) {
        const PlayerActionAttributes* a = m_player_action_attributes(p->requested_action);
        if (a != nullptr && a->menu_drop) {
            // Priority and pending flag are reset together; a priority left behind would still
            // belong to a request that no longer exists.
            p->request_priority = -1;
            p->request_pending = 0;
        }
    }
    p->menu_opened = 0;
    player_lib_run_deferred(p, play);
    // When the tool kind for the action differs from the one that is set, the same action is
    // requested again so that it starts over with the right kind. The range is 7 to 10, so the
    // default case below is action 10.
    if (p->action >= 7 && p->action <= 10 && player_frame_hooks.tool_kind(p, p->action) != p->tool_kind_set) {
        switch (p->action) {
        case 7: m_player_request_stand(play, 0.0f, 0.0f, 1, 16); break;
        case 8: m_player_request_walk(play, nullptr, 0.0f, 1, 16); break;
        case 9: m_player_request_run(play, 0.0f, 1, 16); break;
        default: m_player_request_dash(play, 0.0f, 1, 16); break;
        }
    }
    // Tested after the requests above, so that those are screened as well.
    if (p->request_pending && m_player_request_event_refusal(p->requested_action)) {
        p->request_priority = -1;
        p->request_pending = 0;
    }
    p->changed_this_frame = m_player_take_request(p, play);
    // Compared before frame_count goes up, so in demo mode a stamp equal to last frame's count
    // keeps the signal for this frame; one frame later it no longer matches and the flag is
    // cleared.
    if (!(player_lib_demo_mode() && p->frame_count == p->signal_stamp)) p->signal_flag = 0;
    update_angle_deltas(p);
    p->frame_count++;
    player_frame_hooks.sun_fix_date(p, play);
    player_frame_hooks.sun_level_step(p, play);
    player_frame_hooks.glow_step(p, play);
}

void m_player_move_end(PlayerActor* p, PlayState* play) {
    m_actor_set_eye(&p->actor, kEyeHeight);
    // Scales the walk sound by the animation speed, held between 0 and 1: a speed of 0.3 gives
    // 0.5, and 0.6 or more gives 1.
    float ratio = p->anime_main.frame.speed / 0.6f;
    ratio = ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
    player_neighbours.sound_set_walk(walk_sound_kind(p->action), ratio);
    player_frame_hooks.camera_buttons(p, play);
    player_frame_hooks.front_probe(p, play);
    // A request to skip lasts for one frame; it is cleared here in place of the update.
    if (player_lib_skip_field_update)
        player_lib_skip_field_update = 0;
    else
        field_update_player_state(play);
    player_frame_hooks.tree_bump(p, play);
    m_player_cooldown_tick(p);
    player_frame_hooks.item_effects(p, play);
    player_frame_hooks.foot_effect(p, play);
    set_debug_registers(p);
    p->sound_stamp = sound_frame_count();
}

void m_player_move(Actor* actor, PlayState* play) {
    auto* p = reinterpret_cast<PlayerActor*>(actor);
    m_player_move_begin(p, play);
    // Tested after m_player_move_begin, which may have changed the action. Without a main function
    // the rest of the frame is left out, including the tool switch.
    if (p->action < 0 || p->action >= kPlayerActions || m_player_action_main_table[p->action] == nullptr) return;
    m_player_action_main_table[p->action](p, play);
    m_player_move_end(p, play);
    player_frame_hooks.tool_switch(p, play);
}

// Places a flat triangle 31 units above the player's position: one corner at the player and two 35
// units ahead, about 8 degrees to either side of the facing, which puts them nearly 10 units
// apart. The casts let the angles wrap past the half turn.
void m_player_front_colliders(PlayerActor* p, PlayState* play) {
    const Vec3f& pos = p->actor.world.pos;
    const float y = pos.y + 31.0f;
    const int16_t facing = p->actor.shape_angle.y;
    const int16_t left = static_cast<int16_t>(facing - 1461), right = static_cast<int16_t>(facing + 1461);
    ColliderTriangleElement& f = p->tris_front_element;
    f.triangle.vertices[0] = {pos.x, y, pos.z};
    f.triangle.vertices[1] = {pos.x + 35.0f * angle_sin_f32(left), y, pos.z + 35.0f * angle_cos_f32(left)};
    f.triangle.vertices[2] = {pos.x + 35.0f * angle_sin_f32(right), y, pos.z + 35.0f * angle_cos_f32(right)};
    if (p->action == 44) {
        ColliderTriangleElement& n = p->tris_net_element;
        n.triangle.vertices[0] = p->net_handle_points[0];
        n.triangle.vertices[1] = p->net_handle_points[1];
        // The third corner stands 10 units straight above the second handle point, which gives the
        // net an upright triangle.
        n.triangle.vertices[2] = {p->net_handle_points[1].x, p->net_handle_points[1].y + 10.0f,
                                  p->net_handle_points[1].z};
    }
    collider_check_list_add_triangles(play, &play->collision_check, &p->tris_collider_front.head);
    collider_check_list_add_triangles(play, &play->collision_check, &p->tris_collider_net.head);
}

void m_player_draw(Actor* actor, PlayState* play) {
    auto* p = reinterpret_cast<PlayerActor*>(actor);
    if (p->action < 0 || p->action >= kPlayerActions) return;
    // The body is drawn for draw kind 1 alone, but the colliders are placed for every valid
    // action, drawn or not.
    if (m_player_draw_kind(p->action) == 1) m_player_body_draw(p, play);
    m_player_front_colliders(p, play);
}

void m_player_set_eye_texture(PlayerActor* p, int32_t index) { p->eye_texture = index; }
void m_player_set_mouth_texture(PlayerActor* p, int32_t index) { p->mouth_texture = index; }

// Runs one timer for both the wait and the blink: values of 16 and more show frame 0, and the last
// 15 ticks play kBlinkEyes. The wait therefore ends in a blink of its own, and a count of 2 makes
// three blinks in a row.
void m_player_eye_blink(PlayerActor* p) {
    int32_t value = static_cast<int32_t>(p->blink_timer);
    if (value != 0) {
        // The step follows the frame factor and can overshoot, so the timer is held at zero. A
        // remainder below 1 truncates to 0 and counts as run out.
        p->blink_timer -= static_cast<float>(graph_context()->frame_factor);
        if (p->blink_timer < 0.0f) p->blink_timer = 0.0f;
        value = static_cast<int32_t>(p->blink_timer);
    }
    if (value == 0) {
        // While blinks are left, the timer restarts at 16 with no wait between them; otherwise a
        // new count and a new wait are drawn.
        if (p->blink_count > 0) {
            p->blink_timer = 16.0f;
            p->blink_count--;
        } else {
            p->blink_count = math_random_offset_s16(0, 3.0f);
            p->blink_timer = static_cast<float>(math_random_offset_s16(60, 120.0f));
        }
        value = static_cast<int32_t>(p->blink_timer);
    }
    p->eye_frame = static_cast<int16_t>(value >= 16 ? 0 : value);
    p->eye_texture = kBlinkEyes[p->eye_frame];
}

void m_player_face_track(PlayerActor* p) {
    const float f = p->anime_main.frame.current;
    const float count = p->anime_main.frame.count;
    // Frames count from 1 and the tracks from 0, so frame 12.7 reads entry 11. Outside the
    // animation the textures keep their last values, and the tracks must hold an entry for every
    // frame.
    if (f < 1.0f || f > count) return;
    const int32_t index = static_cast<int32_t>(f) - 1;
    if (const uint8_t* eye = player_lib_eye_track(p->anime_main_index)) p->eye_texture = eye[index];
    if (const uint8_t* mouth = player_lib_mouth_track(p->anime_main_index)) p->mouth_texture = mouth[index];
}

// Chooses where the face comes from for the current action: the animation's eye and mouth tracks,
// the blink timer or fixed textures. For some actions the flag switches from the tracks to
// blinking.
void m_player_face_step(PlayerActor* p, bool flag) {
    // For the talking actions: the tracks when asked for, a fixed face for animation 111, and
    // otherwise blinking with mouth 0, which replaces a mouth left by an earlier track.
    auto talk_face = [p](bool track) {
        if (track)
            m_player_face_track(p);
        else if (p->anime_main_index == 111) {
            p->eye_texture = 6;
            p->mouth_texture = 5;
        } else {
            m_player_eye_blink(p);
            p->mouth_texture = 0;
        }
    };
    switch (p->action) {
    case 11:
    case 12:
    case 33:
    case 37:
    case 38:
    case 39:
    case 40:
    case 51:
    case 53:
    case 55:
    case 57:
    case 58:
    case 60:
    case 61:
    case 63:
    case 89:
    case 92:
    case 93:
    case 95:
    case 96:
    case 101:
    case 103:
    case 106:
    case 107: m_player_face_track(p); break;
    case 56:
    case 62:
    case 105:
    case 118:
    case 119:
        if (flag)
            m_player_eye_blink(p);
        else
            m_player_face_track(p);
        break;
    case 97:
        if (!flag)
            m_player_face_track(p);
        else if (common_data.rt.player.new_player_flag == 0)
            m_player_eye_blink(p);
        break;
    case 47:
        // The track is used just for animation 129 with the flag clear.
        if (flag || p->anime_main_index != 129)
            m_player_eye_blink(p);
        else
            m_player_face_track(p);
        break;
    case 65: talk_face(p->anime_main_index == 110 || p->anime_main_index == 118); break;
    case 99: talk_face(p->anime_main_index == 110); break;
    case 94:
        m_player_face_track(p);
        // Set after the track, which may have written the eyes; the mouth still follows the
        // animation.
        p->eye_texture = 6;
        break;
    // Blinking changes the eyes alone, so the mouth keeps its last texture here.
    default: m_player_eye_blink(p); break;
    }
}

// The byte counts passed equal the sizes of the three arrays, and the two must be changed
// together.
void m_player_load_sponge_model(void) {
    asset_read("assets/tol_sponge_1_v.bin", sponge_model_vertices, 160, 0x32E3C0, 0, 2);
    asset_read("assets/tol_sponge_1_pal.bin", sponge_model_palette, 32, 0x32E460, 0, 1);
    asset_read("assets/tol_sponge_1_main1_tex_txt.bin", sponge_model_texture, 128, 0x32E480, 0, 0);
}
