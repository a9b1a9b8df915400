// keyframe_play on a 30-joint skeleton with every rotation keyed against copying a ready pose of
// the same size; camera_update of the follow mode per frame against placing the eye and handing
// it to the view alone.
#include <benchmark/benchmark.h>

#include "game/camera.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/play.h"

#include "bench_play.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kJoints = 30;

// The skeleton and the animation keep raw pointers into the vectors, so these must not grow after
// construction and the struct must not be copied.
struct Skeleton30 {
    std::vector<SkeletonJoint> joints;
    Skeleton skeleton{};
    std::vector<uint8_t> flags;
    std::vector<AnimKey> keys;
    std::vector<int16_t> counts;
    std::vector<int16_t> constants;
    KeyAnimation animation{};
    RotAngles table[kJoints + 1]{};
    RotAngles morph[kJoints + 1]{};
    SkeletonAnime anime{};

    Skeleton30() {
        for (int j = 0; j < kJoints; ++j)
            joints.push_back({nullptr, static_cast<uint8_t>(j + 1 < kJoints ? 1 : 0), 0, 0, 10, 0});
        // Taken only after the loop, because push_back may move the joints to new storage.
        skeleton = {kJoints, 0, joints.data()};
        // Every joint's three rotations keyed with four keys; the root translation constant.
        flags.assign(kJoints, 0x07);
        constants = {0, 0, 0};
        // Gives 90 counts and 360 keys. The keys of each value sit at 1, 11, 21 and 31, the last
        // matching the 31 given to the animation; the largest value is 89 * 7 + 3 * 300 = 1523,
        // well inside 16 bits.
        for (int v = 0; v < kJoints * 3; ++v) {
            counts.push_back(4);
            for (int k = 0; k < 4; ++k)
                keys.push_back({static_cast<int16_t>(1 + 10 * k), static_cast<int16_t>(v * 7 + k * 300),
                                static_cast<int16_t>(k * 20)});
        }
        animation = {flags.data(), keys.data(), counts.data(), constants.data(), 0, 31};
        keyframe_skeleton_ct(&anime, &skeleton, &animation, table, morph);
        keyframe_set_animation_loop(&anime, &animation, nullptr);
    }
};

void BM_KeyframePlay30Joints(benchmark::State& state) {
    graph_context()->frame_factor = 1.0;
    Skeleton30 s;
    for (auto _ : state) {
        // The same state is played on from one iteration to the next, so the time is an average
        // over the looping animation and not the cost of one fixed pose.
        benchmark::DoNotOptimize(keyframe_play(&s.anime));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KeyframePlay30Joints);

void BM_CopyReadyPose30Joints(benchmark::State& state) {
    Skeleton30 s;
    RotAngles ready[kJoints + 1]{};
    for (auto _ : state) {
        std::memcpy(s.table, ready, sizeof ready);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyReadyPose30Joints);

struct PlayBench {
    orv::bench::BenchPlay bench_play;
    // Reads bench_play, so it has to be declared after it: members are initialised in declaration
    // order.
    PlayState* play = bench_play.play;
    Actor player{};
    PlayBench() {
        player.world.pos = player.eye.pos = {1000, 0, 1000};
        // The list points at a member that is destroyed before bench_play. That holds because
        // BenchPlay's destructor frees the play state without walking its actors.
        play->actors.lists[kPartPlayer].head = &player;
    }
};

void BM_CameraUpdateFollow(benchmark::State& state) {
    PlayBench b;
    float x = 1000;
    for (auto _ : state) {
        // Runs 1003, 1006 and so on to 3001, then jumps back to 1000, so one frame in 668 has the
        // camera follow a leap of 2001 units.
        x = x > 3000 ? 1000 : x + 3;
        b.player.world.pos.x = b.player.eye.pos.x = x;
        play_camera_step(b.play);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CameraUpdateFollow);

void BM_CameraPlaceAndApplyOnly(benchmark::State& state) {
    PlayBench b;
    for (auto _ : state) {
        camera_place_eye(&b.play->camera);
        camera_apply_to_view(b.play);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CameraPlaceAndApplyOnly);

} // namespace
