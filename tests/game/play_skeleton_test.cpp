// A play state with a synthetic skeletal actor: the actor plays its animation when it moves and
// draws its joints; the frame's lists carry segment 13, a matrix and a call per joint, after the
// view's viewport and projection, and the camera follows the player.
#include "support/game/game_harness.h"

#include "game/camera.h"
#include "game/keyframe.h"
#include "game/play.h"
#include "support/game/segment_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

const GfxCommand kBody[1] = {{kGfxEndList, 0, 0}}, kHead[1] = {{kGfxEndList, 0, 0}}, kHat[1] = {{kGfxEndList, 0, 0}};
const SkeletonJoint kJoints[3] = {{kBody, 1, 0, 0, 0, 0}, {kHead, 1, 0, 0, 30, 0}, {kHat, 0, 0, 0, 12, 0}};
const Skeleton kSkeleton{3, 0, kJoints};
const uint8_t kFlags[3] = {0, 0x02, 0}; // joint 1 turns about y
const AnimKey kKeys[2] = {{1, 0, 0}, {9, 900, 0}};
const int16_t kCounts[1] = {2};
const int16_t kConstants[11] = {};
const KeyAnimation kWalk{kFlags, kKeys, kCounts, kConstants, 0, 9};

struct Walker {
    Actor actor;
    SkeletonAnime anime;
    RotAngles table[4];
    RotAngles morph[4];
};

void walker_ct(Actor* actor, PlayState*) {
    auto* w = reinterpret_cast<Walker*>(actor);
    keyframe_skeleton_ct(&w->anime, &kSkeleton, &kWalk, w->table, w->morph);
    keyframe_set_animation_loop(&w->anime, &kWalk, nullptr);
}
void walker_move(Actor* actor, PlayState*) {
    auto* w = reinterpret_cast<Walker*>(actor);
    actor->world.pos.x += 4.0f;
    actor->eye.pos = actor->world.pos;
    keyframe_play(&w->anime);
}
void walker_draw(Actor* actor, PlayState* play) {
    auto* w = reinterpret_cast<Walker*>(actor);
    auto* slots =
        static_cast<Q64Mtx*>(two_end_arena_alloc_tail(graph_list(play->state.graph, kListOpaque), 3 * sizeof(Q64Mtx)));
    keyframe_draw_skeleton(play, &w->anime, slots, nullptr, nullptr, nullptr);
}
void no_proc(Actor*, PlayState*) {}

class PlaySkeletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        common_block_clear();
        m_actor_profiles_clear();
        std::memset(actor_alloc_registry, 0, sizeof actor_alloc_registry);
        profile_ = {3,           kPartPlayer, kActorMoveAlways | kActorDrawAlways,
                    0,           0,           sizeof(Walker),
                    walker_ct,   no_proc,     walker_move,
                    walker_draw, nullptr};
        m_actor_register_profile(3, &profile_);
        row_ = {&entry_, nullptr, 0};
        play_scene_table[5] = &row_;
        common_data.save.header.scene = 5;
        common_data.rt.next_transition = 0xFF;
        game_ct(&play_.state, play_init, graph_context());
    }
    void TearDown() override {
        game_dt(&play_.state);
        play_scene_table[5] = nullptr;
    }
    void frame() {
        graph_setup_lists(graph_context());
        game_main(&play_.state);
    }
    std::vector<GfxCommand> walked_frame() {
        frame();
        graph_close_lists(graph_context());
        return walk_gfx(graph_context()->list_start[kListHead]);
    }

    FakeNeighbours fakes_;
    FixedClock clock_;
    ScriptedField field_;
    ActorProfile profile_{};
    SceneActorEntry entry_{3, 1000, 0, 1000, 0, 0, 0, 0};
    SceneTableRow row_{};
    alignas(16) PlayState play_{};
};

TEST_F(PlaySkeletonTest, TheWalkedFrameCarriesTheSkeletonAfterTheView) {
    // Init described the 640 by 480 frame capture without pixels.
    EXPECT_EQ(play_.capture_image.dest.width, 640);
    EXPECT_EQ(play_.capture_image.src.height, 480);
    EXPECT_EQ(play_.capture_image.src.pixels, nullptr);
    // The player walks 4 units a frame from x 1000 into the third block.
    for (int i = 0; i < 299; ++i) frame();
    const std::vector<GfxCommand> cmds = walked_frame();
    Actor* player = play_.actors.lists[kPartPlayer].head;
    ASSERT_NE(player, nullptr);
    auto* walker = reinterpret_cast<Walker*>(player);
    EXPECT_GT(walker->anime.frame.current, 1.0f);
    EXPECT_NE(walker->table[2].y, 0); // the head turns with its key track

    size_t viewport = cmds.size(), segment = cmds.size();
    for (size_t i = 0; i < cmds.size(); ++i) {
        if (cmds[i].w0 == 0xDC080008u && viewport == cmds.size()) viewport = i;
        if (cmds[i].w0 == kGfxSegment13 && segment == cmds.size()) segment = i;
    }
    ASSERT_LT(viewport, cmds.size());
    ASSERT_LT(segment, cmds.size());
    EXPECT_LT(viewport, segment);
    const auto* slots = reinterpret_cast<const Q64Mtx*>(cmds[segment].ptr);
    const GfxCommand* lists[3] = {kBody, kHead, kHat};
    size_t at = segment + 1;
    for (int j = 0; j < 3; ++j) {
        ASSERT_LT(at + 1, cmds.size());
        EXPECT_EQ(cmds[at].w0, kGfxLoadModelMatrix) << j;
        EXPECT_EQ(cmds[at].ptr, reinterpret_cast<uintptr_t>(slots + j));
        EXPECT_EQ(cmds[at + 1].w0, kGfxCallList);
        EXPECT_EQ(cmds[at + 1].ptr, reinterpret_cast<uintptr_t>(lists[j]));
        at += 3; // the call's end command is walked too
    }
    // The camera follows the walking player inside its block: x within 110..530 of the corner
    // of block 3, where the player now stands.
    const Camera& c = play_.camera;
    EXPECT_EQ(c.mode, 1);
    EXPECT_FLOAT_EQ(player->world.pos.x, 2200.0f);
    EXPECT_GE(c.center.x, 3 * 640 + 110.0f);
    EXPECT_LE(c.center.x, 3 * 640 + 530.0f);
    EXPECT_FLOAT_EQ(play_.view.center.x, c.center.x);
}

} // namespace
