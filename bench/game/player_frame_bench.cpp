// One move and draw frame of the player walking by stick over a stepped field with trees: the pre-move
// step, a walking main (stick run, walk animation step, background check with block keeping,
// body collider, blink), the post-move step, and the body draw with its five segments and the
// skeleton; against the reference of a plain actor moved by speed with the same background
// check and collider. A second case requests and changes the action every frame. "allocs/frame"
// counts host allocator calls inside the timed loop.
#include <benchmark/benchmark.h>

#include "game/camera.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/m_collision_obj.h"
#include "game/m_field_info.h"
#include "game/m_player.h"
#include "game/m_player_anime.h"
#include "game/m_player_bg.h"
#include "game/m_player_move.h"
#include "game/play.h"
#include "game/view.h"
#include "static/gamemath/matrix.h"

#include "bench_play.h"
#include "scene_frames.h"
#include "stepped_field.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

using Field = orv::bench::Field;

// A one-joint body with constant values and a 33-frame animation.
struct Body {
    SkeletonJoint joints[2] = {{nullptr, 1, 0, 0, 0, 0}, {nullptr, 0, 0, 0, 40, 0}};
    Skeleton skeleton{2, 0, joints};
    uint8_t flags[2] = {0, 0};
    AnimKey keys[1] = {{1, 0, 0}};
    int16_t counts[4] = {};
    int16_t constants[9] = {};
    KeyAnimation animation{flags, keys, counts, constants, 0, 33};
    Body() {
        for (auto& a : m_player_anime_table) a = &animation;
    }
};

void walking_main(PlayerActor* p, PlayState* play) {
    float slope = 1.0f;
    m_player_move_stick_run(p, play, &slope);
    m_player_apply_place_override(p, play);
    m_player_anime_walk_step(p, slope, nullptr);
    m_player_bg_check_walk(p);
    m_player_collider_update(p, play);
    m_player_eye_blink(p);
}

struct Scene {
    Field field;
    Body body;
    orv::bench::BenchPlay bench_play;
    PlayState* play = bench_play.play;
    PlayerActor* player;
    Scene() {
        player = static_cast<PlayerActor*>(::operator new (sizeof(PlayerActor), std::align_val_t{16}));
        std::memset(static_cast<void*>(player), 0, sizeof(PlayerActor));
        player->actor.part = kPartPlayer;
        player->actor.world.pos = {320.0f, 0.0f, 320.0f};
        player->actor.moving_ground_slot = -1;
        play->actors.lists[kPartPlayer].head = &player->actor;
        play->actors.lists[kPartPlayer].count = 1;
        m_player_ct_entry(&player->actor, play);
        keyframe_skeleton_ct(&player->anime_main, &body.skeleton, nullptr, player->joint_table, player->morph_table);
        keyframe_skeleton_ct(&player->anime_part, &body.skeleton, nullptr, player->joint_table, player->morph_table);
        m_player_action_main_table[9] = &walking_main;
        m_player_request_action(play, 9, 45);
        m_player_move_entry(&player->actor, play);
        m_player_anime_set_pair_loop(player, play, 3, 3, 1.0f, 1.0f, 0.5f, 0.0f, 0);
        play->stick.strength = 1.0f;
        play->camera.angles.y = 0x4000;
    }
    ~Scene() { ::operator delete (player, std::align_val_t{16}); }
    // The stick turns slowly so the player walks a circle inside the field.
    void steer(long frame) { play->stick.angle = static_cast<int16_t>(frame * 97); }
    void new_frame() {
        graph_setup_lists(graph_context());
        collider_check_list_clear(play, &play->collision_check);
        play->frame_counter++;
    }
};

void player_frame(Scene& scene) {
    m_player_move_entry(&scene.player->actor, scene.play);
    m_player_draw_entry(&scene.player->actor, scene.play);
}

void BM_PlayerWalkFrame(benchmark::State& state) {
    orv::bench::run_scene_frames<Scene>(state, [](Scene& scene, long frame) {
        scene.steer(frame);
        player_frame(scene);
    });
}
BENCHMARK(BM_PlayerWalkFrame);

// Every frame a request is made and taken: the change runs through the attribute tables.
void BM_PlayerChangeFrame(benchmark::State& state) {
    orv::bench::run_scene_frames<Scene>(state, [](Scene& scene, long frame) {
        scene.steer(frame);
        m_player_request_action(scene.play, (frame & 1) ? 8 : 9, 45);
        player_frame(scene);
    });
}
BENCHMARK(BM_PlayerChangeFrame);

// The reference: a plain actor moved by speed with the same background check and collider.
void BM_PlainActorFrame(benchmark::State& state) {
    orv::bench::run_scene_frames<Scene>(state, [](Scene& scene, long frame) {
        Actor& a = scene.player->actor;
        a.world.angle.y = static_cast<int16_t>(frame * 97);
        a.speed = 4.875f;
        m_actor_move_by_speed(&a, scene.play);
        m_player_bg_check_walk(scene.player);
        m_player_collider_update(scene.player, scene.play);
    });
}
BENCHMARK(BM_PlainActorFrame);

// The real walk action in place of the stand-in main: the stick at half strength keeps it walking.
void BM_PlayerWalkActionFrame(benchmark::State& state) {
    orv::bench::run_scene_frames<Scene>(state, [](Scene& scene, long frame) {
        if (frame == 1) {
            scene.play->stick.strength = 0.5f;
            m_player_request_action(scene.play, 8, 45);
        }
        scene.steer(frame);
        player_frame(scene);
    });
}
BENCHMARK(BM_PlayerWalkActionFrame);

// The net swing past frame 6 with eight creatures offered every frame, none within reach: the
// shaft's line check, the catch test over the candidates, the swing's steps and the draw.
void BM_PlayerNetSwingFrame(benchmark::State& state) {
    static Actor creatures[8];
    static long swinging = 0;
    swinging = 0;
    orv::bench::run_scene_frames<Scene>(state, [](Scene& scene, long frame) {
        PlayerActor* p = scene.player;
        if (frame == 1) {
            scene.play->stick.strength = 0.0f;
            m_player_request_action(scene.play, 44, 45);
        }
        if (p->action == 44 && p->anime_main.frame.current > 15.0f) p->anime_main.frame.current = 7.0f;
        const Vec3f& at = p->actor.world.pos;
        p->net_head_point = p->net_swing_points[0] = p->net_swing_points[1] = {at.x, at.y + 30.0f, at.z + 40.0f};
        p->net_handle_points[0] = {at.x, at.y + 30.0f, at.z - 24.0f};
        p->net_handle_points[1] = {at.x, at.y + 30.0f, at.z + 55.0f};
        for (int i = 0; i < 8; ++i) {
            const Vec3f c = {at.x + 100.0f + 10.0f * static_cast<float>(i), at.y, at.z};
            p->service_table.net_add_candidate(p, scene.play, &creatures[i], 0, &c, 8.0f);
        }
        player_frame(scene);
        if (p->action == 44) ++swinging;
    });
    // The share of frames that ran the swing (all but the first).
    state.counters["swing share"] = static_cast<double>(swinging) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlayerNetSwingFrame);

} // namespace
