// The released balloon: idle and unseen while it follows the player, floating up from where it is
// let go with its first pose from the sway the start value picks, gone 200 above the player,
// restarted mid-flight; the player's calls reach it.
#include "support/game/effect_harness.h"

#include "actor/ac_creatures.h"
#include "actor/creature/ac_gyo_kage.h"
#include "actor/prop/ac_released_balloon.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_neighbours.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Drives the balloon through the two calls the player uses, balloon_show and balloon_let_go. Each
// leaves a request that the next move takes up, so the tests move once before they check the new
// flight. While idle the balloon sits at the player's position and draws nothing; while floating
// it rises until it asks for idle by itself. Its skeletons and sways come from the player's global
// item table, which the fixture fills before each test and restores afterwards.
const GfxCommand kPart[1] = {{kGfxEndList, 0, 0}};
const SkeletonJoint kJoints[4] = {
    {kPart, 1, 0, 0, 0, 0}, {kPart, 1, 0, 0, 10, 0}, {kPart, 1, 0, 0, 10, 0}, {kPart, 0, 0, 0, 10, 0}};
const Skeleton kSkeleton{4, 0, kJoints};
const uint8_t kNoKeys[4] = {};
// Constant poses: joint 1 turned 10 or 20 degrees about x.
const int16_t kPoseA[15] = {0, 0, 0, 0, 0, 0, 100, 0, 0};
// The first three values belong to the root, then each joint has three angles in tenths of a
// degree, so index 6 is joint 1's x and 200 means 20 degrees.
const int16_t kPoseB[15] = {0, 0, 0, 0, 0, 0, 200, 0, 0};
const KeyAnimation kSwayA{kNoKeys, nullptr, nullptr, kPoseA, 0, 20};
const KeyAnimation kSwayB{kNoKeys, nullptr, nullptr, kPoseB, 0, 20};

class ReleasedBalloonTest : public ::testing::Test {
protected:
    PlayShell shell;
    // Has to be as long as the player's item table: SetUp copies the whole table in and TearDown
    // writes all 50 entries back.
    const void* saved[50]{};
    void SetUp() override {
        std::copy(std::begin(m_player_item_model_table), std::end(m_player_item_model_table), saved);
        const void** table = m_player_item_model_table;
        // All eight kinds share one skeleton, so the tests tell kinds apart by the kind field, not
        // by the model.
        for (int k = 0; k < 8; k++) table[kBalloonModelFirst + k] = &kSkeleton;
        table[kBalloonSwayA] = &kSwayA;
        table[kBalloonSwayB] = &kSwayB;
        // Ground height 0 makes the balloon's y its height above the player.
        shell.place_player(100.0f, 0.0f, 200.0f);
    }
    void TearDown() override { std::copy(std::begin(saved), std::end(saved), m_player_item_model_table); }
    std::vector<GfxCommand> opaque() {
        const TwoEndArena* a = graph_list(graph_context(), kListOpaque);
        return {reinterpret_cast<const GfxCommand*>(a->base), reinterpret_cast<const GfxCommand*>(a->head)};
    }
};

TEST_F(ReleasedBalloonTest, ModelsByKind) {
    for (int kind = 0; kind < 8; kind++) EXPECT_EQ(balloon_model_of_kind(kind), 23 + kind);
    // Kinds outside 0 to 7, negative ones included, fall back to the model of kind 0.
    for (int kind : {8, 100, -1}) EXPECT_EQ(balloon_model_of_kind(kind), 23) << kind;
}

TEST_F(ReleasedBalloonTest, IdleItFollowsThePlayerUnseen) {
    LoneActor actor(shell.play(), released_balloon_profile, {0.0f, 0.0f, 0.0f});
    auto* b = actor.as<ReleasedBalloon>();
    EXPECT_EQ(b->requested, kBalloonIdle);
    actor.move();
    EXPECT_EQ(b->action, kBalloonIdle);
    EXPECT_EQ(b->requested, kBalloonNoRequest);
    EXPECT_FLOAT_EQ(actor.get()->world.pos.x, 100.0f);
    EXPECT_FLOAT_EQ(actor.get()->world.pos.z, 200.0f);
    // Starts the frame's lists afresh, so what they hold afterwards comes from this draw alone.
    shell.new_frame();
    actor.draw();
    EXPECT_TRUE(opaque().empty());
    EXPECT_EQ(balloon_shown_done(actor.get()), 1);
}

TEST_F(ReleasedBalloonTest, ShownBalloonFloatsUpFromItsPointAndGoesIdle200AboveThePlayer) {
    LoneActor actor(shell.play(), released_balloon_profile, {0.0f, 0.0f, 0.0f});
    auto* b = actor.as<ReleasedBalloon>();
    // Takes up the idle request made at creation, so the show below starts from a settled idle
    // balloon.
    actor.move();
    const RotAngles angles{0x300, 0x4000, -0x200};
    const Vec3f at{110.0f, 17.5f, 212.5f};
    balloon_show(actor.get(), 3, &at, &angles);
    // The request alone already counts as not done, so a caller that asks before the next move
    // does not take the show for finished.
    EXPECT_EQ(balloon_shown_done(actor.get()), 0) << "requested";
    actor.move();
    EXPECT_EQ(b->action, kBalloonFloating);
    EXPECT_EQ(b->kind, 3);
    EXPECT_EQ(b->anime.skeleton, &kSkeleton);
    EXPECT_EQ(b->anime.animation, &kSwayA);
    EXPECT_EQ(actor.get()->shape_angle.y, 0x4000);
    EXPECT_LT(actor.get()->shape_angle.x, 0x300) << "eased toward 0";
    EXPECT_FLOAT_EQ(actor.get()->max_fall, 7.0f);
    EXPECT_FLOAT_EQ(actor.get()->gravity, 0.2f);
    EXPECT_FLOAT_EQ(actor.get()->world.pos.x, 110.0f);
    EXPECT_GT(actor.get()->world.pos.y, 17.5f);
    shell.new_frame();
    actor.draw();
    const std::vector<GfxCommand> words = opaque();
    std::vector<uint32_t> modes;
    for (const GfxCommand& c : words)
        if (c.w0 == 0xCE000000u) modes.push_back(c.w1);
    // The vectors compare in order: each of the three joints must get 80 before it and 144 after
    // it.
    EXPECT_EQ(modes, (std::vector<uint32_t>{80, 144, 80, 144, 80, 144})) << "around joints 1, 2 and 3";
    int frames = 0;
    // Ends when the balloon requests idle. The action changes only on the next move, so its final
    // height can still be read here.
    while (b->requested != kBalloonIdle && frames < 400) {
        actor.move();
        frames++;
    }
    EXPECT_LT(frames, 400);
    EXPECT_GT(actor.get()->world.pos.y, 200.0f) << "gone 200 above the player";
    // It rises at most 7 a frame, so the frame that crosses 200 ends no higher than 207.
    EXPECT_LT(actor.get()->world.pos.y, 200.0f + 8.0f);
    actor.move();
    EXPECT_EQ(b->action, kBalloonIdle);
    EXPECT_FLOAT_EQ(actor.get()->world.pos.y, 0.0f) << "back with the player";
    EXPECT_EQ(balloon_shown_done(actor.get()), 1);
}

TEST_F(ReleasedBalloonTest, StartValuePicksTheFirstPose) {
    for (float start : {-1.0f, 1.0f}) {
        SCOPED_TRACE(start);
        LoneActor actor(shell.play(), released_balloon_profile, {0.0f, 0.0f, 0.0f});
        auto* b = actor.as<ReleasedBalloon>();
        const RotAngles angles{0, 0, 0};
        const Vec3f hand{100.0f, 30.0f, 200.0f};
        // Kind 9 is past the last kind; the 0x800 is the starting tilt, which has begun to ease
        // after one move.
        balloon_let_go(actor.get(), 9, &angles, 0x800, &hand, start, 7.0f);
        actor.move();
        EXPECT_EQ(b->anime.animation, &kSwayA) << "the sway loops from frame 1";
        const int16_t ten_degrees = keyframe_tenths_to_angle(100);
        if (start < 1.0f) {
            // Entry 2 of the joint table is joint 1. A start of -1 shows the first sway's 10
            // degrees at once; a start of 1 comes from the second sway's 20 degrees, so one frame
            // later the angle is still above 10.
            EXPECT_EQ(b->joint_table[2].x, ten_degrees);
        } else {
            EXPECT_GT(b->joint_table[2].x, ten_degrees) << "morphing from the second sway's pose";
        }
        EXPECT_LT(b->tilt, 0x800);
    }
}

TEST_F(ReleasedBalloonTest, ANewStartMidFlightRestartsFromTheNewPoint) {
    LoneActor actor(shell.play(), released_balloon_profile, {0.0f, 0.0f, 0.0f});
    const RotAngles angles{0, 0, 0};
    const Vec3f first{100.0f, 20.0f, 200.0f}, second{50.0f, 25.0f, 60.0f};
    balloon_let_go(actor.get(), 0, &angles, 0, &first, -1.0f, 7.0f);
    actor.move(30);
    EXPECT_GT(actor.get()->world.pos.y, 40.0f);
    // Let go again with no idle frame between, while still floating.
    balloon_let_go(actor.get(), 1, &angles, 0, &second, -1.0f, 7.0f);
    actor.move();
    EXPECT_FLOAT_EQ(actor.get()->world.pos.x, 50.0f);
    // It was above 40 before the second call; starting at 25 and ending below 26 shows that the
    // height was reset too.
    EXPECT_LT(actor.get()->world.pos.y, 26.0f);
    EXPECT_EQ(actor.as<ReleasedBalloon>()->kind, 1);
}

TEST(ReleasedBalloonWiring, ThePlayersCallsReachTheBalloon) {
    // Zeroed first, so a matching pointer can only have been set by the call below.
    PlayerNeighbours n{};
    creature_player_neighbours(n);
    EXPECT_EQ(n.balloon_show, &balloon_show);
    PlayerActNeighbours a{};
    creature_player_act_neighbours(a);
    EXPECT_EQ(a.balloon_let_go, &balloon_let_go);
    PlayShell shell;
    LoneActor balloon(shell.play(), released_balloon_profile, {0.0f, 0.0f, 0.0f});
    balloon.move();
    EXPECT_EQ(creature_shown_done(balloon.get(), 2), 1) << "an idle balloon's show is over";
}

} // namespace
