// Nine villagers under the villager controller for one frame: each villager's standard step
// (animation of three players, eyes and mouth, speed, background check kept in its block, walk
// circle, side probes, action step, turn, restlessness, collider), the controller's move (clothing
// bank, chat pairing, attention, tokens) and each villager's draw (segments, skeleton of 26 joints
// with its joint callbacks and head turn); against the reference of nine plain actors moved by
// speed with the same background check and collider. "allocs/frame" counts host allocator calls
// inside the timed loop.
#include <benchmark/benchmark.h>

#include "actor/npc/ac_npc.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/npc_data.h"
#include "actor/npc/npc_procs.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/m_collision_obj.h"
#include "game/m_npc_fields.h"
#include "game/play.h"

#include "bench_play.h"
#include "scene_frames.h"
#include "stepped_field.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kVillagers = 9;
constexpr int kJoints = 26;

// The villager model: a 26-joint skeleton whose joints call one list, looping animations.
struct Model {
    GfxCommand list[2] = {{0xE0000000u, 0, 0}, {0xDF000000u, 0, 0}};
    SkeletonJoint joints[kJoints]{};
    Skeleton skeleton{kJoints, 0, joints};
    uint8_t flags[kJoints] = {};
    AnimKey keys[1] = {{1, 0, 0}};
    int16_t counts[4] = {};
    int16_t constants[3 + 3 * kJoints] = {};
    KeyAnimation animation{flags, keys, counts, constants, 0, 40};
    const int16_t foot_a[2] = {10, -1}, foot_b[2] = {30, -1};
    std::vector<NpcAnimation> animations = std::vector<NpcAnimation>(kNpcAnimations);
    std::vector<NpcCharacterData> characters = std::vector<NpcCharacterData>(381);
    uint8_t textures[18][512] = {};
    Model() {
        for (SkeletonJoint& j : joints) j = {list, 0, 0, 0, 0, 0};
        joints[0].child_count = kJoints - 1;
        for (NpcAnimation& a : animations) {
            a = NpcAnimation{};
            a.animation = &animation;
            a.start = 1.0f;
            a.end = 40;
            a.mode = 1;
            a.foot_frames[0] = foot_a;
            a.foot_frames[1] = foot_b;
        }
        for (NpcCharacterData& c : characters) {
            c = NpcCharacterData{};
            c.skeleton = &skeleton;
            for (int t = 0; t < 18; t++) c.textures[t] = textures[t];
            c.scale = 0.009f;
            c.shadow_size = 12;
            c.held_tool = -1;
        }
        npc_model_data = NpcModelData{};
        npc_model_data.characters = characters.data();
        npc_model_data.character_count = static_cast<int32_t>(characters.size());
        for (int a = 0; a < kNpcAnimations; a++) npc_model_data.animations[a] = &animations[a];
    }
};

struct Scene {
    orv::bench::Field field;
    Model model;
    std::vector<uint8_t> arena = std::vector<uint8_t>(1 << 20);
    std::vector<uint8_t> banks = std::vector<uint8_t>(kSceneBankBytes + 32);
    orv::bench::BenchPlay bench_play;
    PlayState* play = bench_play.play;
    Actor* villagers[kVillagers] = {};
    Actor* controller = nullptr;
    Actor plain[kVillagers]{};
    ColliderPipe plain_pipes[kVillagers]{};
    Scene() {
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        play->bank_list.current = banks.data() + (32 - reinterpret_cast<uintptr_t>(banks.data()) % 32) % 32;
        play->bank_list.end = play->bank_list.current + kSceneBankBytes;
        play->scene = 7;
        install_villager_actors();
        controller = m_actor_spawn(&play->actors, play, 32, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
        for (int i = 0; i < kVillagers; i++) {
            uint8_t* record = common_data.save.villagers[i];
            std::memset(record, 0, kVillagerRecordBytes);
            set_u16(record + kVrId, static_cast<uint16_t>(0xE000 + i));
            set_u16(record + kVrClothing, 0xFE20);
            const int bx = i % 2, bz = (i / 2) % 2;
            service_table_pointers().npc->make_npc(play, static_cast<uint16_t>(0xE000 + i), i, -1, 0, bx, bz, 4 + i,
                                                   4 + (i * 5) % 8);
            villagers[i] = m_actor_find_name(&play->actors, static_cast<uint16_t>(0xE000 + i), kPartVillagers);
            villagers[i]->move(villagers[i], play); // the first move
            npc_actor* npc = npc_of(villagers[i]);
            npc->requested_hidden = 0;
            npc->eye.state = 1;
            npc_set_row(npc, 5);
            npc_set_walk_target(villagers[i], villagers[i]->world.pos.x + 300.0f, villagers[i]->world.pos.z + 80.0f);
            plain[i] = *villagers[i];
            plain[i].speed = 1.0f;
            plain_pipes[i] = npc->collider;
            plain_pipes[i].head.owner = &plain[i];
        }
    }
    ~Scene() {
        m_actor_delete_all(&play->actors, play);
        game_arena_cleanup();
        npc_model_data = NpcModelData{};
    }
    void new_frame() {
        graph_setup_lists(graph_context());
        collider_check_list_clear(play, &play->collision_check);
        play->frame_counter++;
    }
    // Every villager turns its walk target now and then so that they keep walking.
    void steer(long frame) {
        if (frame % 120 != 0) return;
        for (Actor* v : villagers) npc_of(v)->target_facing = static_cast<int16_t>(npc_of(v)->target_facing + 0x5000);
    }
};

void BM_NineVillagersFrame(benchmark::State& state) {
    orv::bench::run_scene_frames<Scene>(state, [](Scene& scene, long frame) {
        scene.steer(frame);
        for (Actor* v : scene.villagers) v->move(v, scene.play);
        scene.controller->move(scene.controller, scene.play);
        for (Actor* v : scene.villagers) v->draw(v, scene.play);
    });
}
BENCHMARK(BM_NineVillagersFrame);

// The reference: nine plain actors moved by speed with the same background check and collider.
void BM_NinePlainActorsFrame(benchmark::State& state) {
    orv::bench::run_scene_frames<Scene>(state, [](Scene& scene, long frame) {
        for (int i = 0; i < kVillagers; i++) {
            Actor& a = scene.plain[i];
            a.world.angle.y = static_cast<int16_t>(frame * 97);
            m_actor_move_by_speed(&a, scene.play);
            Vec3f push;
            m_collision_bg_check_actor(&push, &a, 18.0f, 0.0f, 1, 0, 1);
            m_collision_bg_keep_in_block(&push, &a, 18.0f, 0.0f);
            collider_pipe_set_center(&a, &scene.plain_pipes[i]);
            collider_check_list_add(scene.play, &scene.play->collision_check, &scene.plain_pipes[i].head);
        }
    });
}
BENCHMARK(BM_NinePlainActorsFrame);

} // namespace
