// The camera modes over a scripted field: the follow target's bounds, the level transition,
// moves, focus, the low close view, curves with their end markers, the orbit's end, looking
// past blocking ground, and a player walking across blocks.
#include "support/game/game_harness.h"

#include "game/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace orv::game_test;

class CameraModesTest : public ::testing::Test {
protected:
    void SetUp() override { reset_game_core(); }
    void frames(PlayShell& shell, int n) {
        for (int i = 0; i < n; ++i) camera_update(shell.play());
    }
    FakeNeighbours fakes_;
    ScriptedField field_;
};

TEST_F(CameraModesTest, FollowTargetIsKeptInsideTheBlock) {
    PlayShell shell;
    struct Case {
        float x, z;     // the player within block (2, 3)
        float tx, tz;   // the target within the block
        uint16_t field; //
        float extent_x = 640, extent_z = 640;
    };
    const Case cases[] = {
        {0, 0, 110, 150, 0},     {320, 320, 320, 320, 0}, {639, 639, 530, 545, 0},
        {100, 600, 110, 545, 0}, {500, 160, 500, 160, 0},
    };
    for (const Case& c : cases) {
        field_.id = c.field;
        shell.place_player(1280 + c.x, 0, 1920 + c.z, 30);
        Vec3f t;
        camera_follow_target(shell.play(), &t);
        EXPECT_FLOAT_EQ(t.x, 1280 + c.tx) << c.x << "," << c.z;
        EXPECT_FLOAT_EQ(t.z, 1920 + c.tz) << c.x << "," << c.z;
        EXPECT_FLOAT_EQ(t.y, 30.0f); // the player's eye
    }
    // In a room the level additions scale the bounds; a room narrower than 330 units centres x,
    // and the target's height is fixed.
    field_.id = 0x3004;
    field_.extent_x = 320;
    field_.extent_z = 400;
    shell.place_player(50, 0, 50);
    Vec3f t;
    camera_follow_target(shell.play(), &t);
    EXPECT_FLOAT_EQ(t.x, 160.0f); // (110 + 210) / 2
    EXPECT_FLOAT_EQ(t.z, 110.0f); // zmin = 150 - 40 in a room
    EXPECT_FLOAT_EQ(t.y, 73.0f);
}

TEST_F(CameraModesTest, ChangingTheDistanceLevelStartsAnEightyFrameTransition) {
    PlayShell shell;
    Camera& c = shell.camera();
    shell.place_player(960, 0, 960);
    camera_request_mode(shell.play(), 1, 0); // at once
    frames(shell, 1);
    ASSERT_FLOAT_EQ(c.distance, 620.0f);
    c.distance_level = 0; // near: 620 - 200
    frames(shell, 1);
    EXPECT_FLOAT_EQ(c.work.follow.counter, 79.0f);
    EXPECT_FLOAT_EQ(c.distance, 620.0f - 200.0f * 0.2f); // the faster easing, not 8.75 a frame
    frames(shell, 79);
    EXPECT_LE(c.work.follow.counter, 0.0f);
    EXPECT_NEAR(c.distance, 420.0f, 1.0f);
    // Back to the normal easings: at most 8.75 a frame.
    c.distance_level = 1;
    frames(shell, 1);
    EXPECT_FLOAT_EQ(c.work.follow.counter, 79.0f);
    const float before = c.distance;
    c.work.follow.counter = 0;
    frames(shell, 1);
    EXPECT_LE(std::fabs(c.distance - before), 8.75f + 1e-3f);
}

TEST_F(CameraModesTest, AThirtyFrameMoveHoldsThenJumps) {
    PlayShell shell;
    Camera& c = shell.camera();
    PlayState* play = shell.play();
    shell.place_player(960, 0, 960);
    camera_request_mode(play, 1, 0);
    frames(shell, 1);
    const Vec3f start = c.center;
    const Vec3f target{1000, 0, 1000};
    ASSERT_EQ(camera_request_move_to(play, &target, 30.0f, 3), 1);
    frames(shell, 1); // the follow update, then the move's set-up
    ASSERT_EQ(c.mode, 2);
    EXPECT_EQ(c.request_priority, 9);
    for (int i = 0; i < 30; ++i) {
        frames(shell, 1);
        EXPECT_FLOAT_EQ(c.center.x, start.x) << i; // 1.2 + 34.8 exceed the span: t stays 0
    }
    // The timer reaches 30: the centre jumps to the target, and as the timer has passed the
    // frames the follow mode takes over in the same frame, easing from the target.
    frames(shell, 1);
    EXPECT_EQ(c.mode, 1);
    EXPECT_NEAR(c.center.x, 1000.0f, 8.75f);
    EXPECT_NEAR(c.center.z, 1000.0f, 8.75f);
    EXPECT_GT(c.center.x, 990.0f);
}

TEST_F(CameraModesTest, FocusWithZeroFramesSnaps) {
    PlayShell shell;
    Camera& c = shell.camera();
    const Vec3f point{300, 10, 400};
    const RotAngles angles{static_cast<int16_t>(0x9800), static_cast<int16_t>(0x7000), 0};
    ASSERT_EQ(camera_request_focus_point(shell.play(), &point, &angles, 350.0f, 0, 1, 4), 1);
    frames(shell, 1);
    ASSERT_EQ(c.mode, 8);
    EXPECT_EQ(c.request_priority, 4); // kept
    frames(shell, 1);
    EXPECT_FLOAT_EQ(c.center.x, 300.0f);
    EXPECT_FLOAT_EQ(c.center.z, 400.0f);
    EXPECT_FLOAT_EQ(c.distance, 350.0f);
    EXPECT_EQ(c.angles.x, angles.x);
    EXPECT_EQ(c.angles.y, angles.y);
    Vec3f eye;
    camera_spherical_point(&eye, &point, &angles, 350.0f);
    EXPECT_FLOAT_EQ(c.eye.x, eye.x);
    // Settling counts up to 6 frames.
    EXPECT_EQ(camera_mode_settled(), 0);
    frames(shell, 5);
    EXPECT_EQ(camera_mode_settled(), 1);
}

TEST_F(CameraModesTest, LowCloseViewPriorityByItsFlag) {
    struct Case {
        uint32_t flags;
        int32_t priority;
        float frames;
    };
    for (const Case& k : {Case{0, 0, 0}, Case{1, 7, 140}}) {
        PlayShell shell;
        Camera& c = shell.camera();
        Actor other{};
        other.eye.pos = {200, 40, 300};
        EXPECT_EQ(camera_request_kind7(shell.play(), nullptr, k.flags, 7), 0); // refused without an actor
        ASSERT_EQ(camera_request_kind7(shell.play(), &other, k.flags, 7), 1);
        frames(shell, 1);
        ASSERT_EQ(c.mode, 7);
        EXPECT_EQ(c.request_priority, k.priority);
        EXPECT_FLOAT_EQ(c.work.low.frames, k.frames);
        EXPECT_EQ(camera_request_kind5(shell.play(), 0, 1), k.priority == 0 ? 1 : 0);
    }
}

TEST_F(CameraModesTest, CurvesHoldUntilTheirMarker) {
    PlayShell shell;
    Camera& c = shell.camera();
    PlayState* play = shell.play();
    shell.place_player(960, 0, 960);
    const Vec3f c0{0, 0, 0}, e0{0, 100, 300}, c1{100, 0, 0}, e1{100, 200, 300};
    ASSERT_EQ(camera_request_curve(play, &c0, &e0, &c1, &e1, 0.0f, 0.0f, 0, 10.0f, 1), 1);
    frames(shell, 1);
    ASSERT_EQ(c.mode, 10);
    frames(shell, 1);
    EXPECT_FLOAT_EQ(c.center.x, 0.0f);
    frames(shell, 5); // timer 5 of 10: the Hermite curve with flat ends is half way
    EXPECT_NEAR(c.center.x, 50.0f, 1e-3);
    frames(shell, 100);
    EXPECT_EQ(c.mode, 10); // held at the end
    EXPECT_FLOAT_EQ(c.center.x, 100.0f);
    EXPECT_FLOAT_EQ(c.eye.y, 200.0f);
    EXPECT_EQ(camera_mode_flag_update(), 1);
    EXPECT_EQ(c.flags & kCameraCurveEnd, kCameraCurveEnd);
    frames(shell, 10); // runs back along the curve: the last step at timer 1 of 10
    EXPECT_EQ(c.mode, 10);
    EXPECT_NEAR(c.center.x, 100 * (3 * 0.01 - 2 * 0.001), 1e-3);
    frames(shell, 1); // at timer 0 the follow mode is requested and set up
    EXPECT_EQ(c.mode, 1);

    // Mode 12 turns to the landmark's block instead.
    PlayShell second;
    Camera& d = second.camera();
    second.place_player(960, 25, 960);
    field_.kind_flags[3 + 7 * 2] = 4 | 0x100;
    ASSERT_EQ(camera_request_curve(second.play(), &c0, &e0, &c1, &e1, 0.0f, 0.0f, 0, 10.0f, 1), 1);
    d.requested_mode = 12;
    frames(second, 50);
    EXPECT_EQ(d.mode, 12);
    camera_mode_flag_update();
    EXPECT_EQ(d.flags & kCameraLandmarkEnd, kCameraLandmarkEnd);
    frames(second, 12);
    ASSERT_EQ(d.mode, 8);
    EXPECT_EQ(d.request_priority, 6);
    EXPECT_FLOAT_EQ(d.center.x, 3 * 640 + 320.0f); // focused at once
    EXPECT_FLOAT_EQ(d.center.z, 2 * 640 + 400.0f);
    EXPECT_FLOAT_EQ(d.center.y, 25.0f);
}

TEST_F(CameraModesTest, OrbitEndsOnTheSlotsBit15) {
    PlayShell shell;
    Camera& c = shell.camera();
    Actor a{}, b{};
    a.world.pos = a.eye.pos = {100, 0, 100};
    b.world.pos = b.eye.pos = {160, 0, 100};
    ASSERT_EQ(camera_request_orbit(shell.play(), &a, &b, 1), 1);
    // Without the event slot the orbit keeps running (an end not yet signalled).
    frames(shell, 400);
    EXPECT_EQ(c.mode, 11);
    EXPECT_EQ(c.work.orbit.flags, 0u); // the 320-frame intro is over
    uint8_t slot[44]{};
    fakes_.event_slots[{71, 10}] = slot;
    frames(shell, 10);
    EXPECT_EQ(c.work.orbit.flags, 0u);
    const uint16_t end = 0x8000;
    std::memcpy(slot + 2, &end, 2);
    frames(shell, 1);
    EXPECT_EQ(c.work.orbit.flags, 2u);
    EXPECT_FLOAT_EQ(c.work.orbit.frames, 239.0f);
    frames(shell, 239);
    EXPECT_EQ(c.mode, 11);
    frames(shell, 1); // the frames have run out: back to the follow mode
    EXPECT_EQ(c.mode, 1);
}

TEST_F(CameraModesTest, LookingPastHighGroundUsesThePlayersView) {
    PlayShell shell;
    Camera& c = shell.camera();
    Actor a{}, b{};
    a.world.pos = a.eye.pos = {400, 0, 400};
    b.world.pos = b.eye.pos = {460, 0, 400};
    // A cliff unit two rows south of the centre target, 240 above it.
    field_.set_unit(10, 13, 0, 240.0f);
    ASSERT_EQ(camera_request_look_actor(shell.play(), &a, &b, 1), 1);
    frames(shell, 2);
    ASSERT_EQ(c.mode, 3);
    EXPECT_EQ(c.work.look.flags & 1, 1u);
    field_.units.clear();
    frames(shell, 1);
    EXPECT_EQ(c.work.look.flags & 1, 0u);
    // An attribute of 47 to 58 blocks from 30 units up.
    field_.set_unit(12, 16, 50, 40.0f);
    frames(shell, 1);
    EXPECT_EQ(c.work.look.flags & 1, 1u);
    field_.set_unit(12, 16, 46, 40.0f);
    frames(shell, 1);
    EXPECT_EQ(c.work.look.flags & 1, 0u);
}

TEST_F(CameraModesTest, FollowKeepsAWalkingPlayerInsideTheBlockBounds) {
    PlayShell shell;
    Camera& c = shell.camera();
    PlayState* play = shell.play();
    shell.place_player(100, 0, 2000);
    camera_request_mode(play, 1, 0);
    frames(shell, 1);
    for (float x = 100; x < 1900; x += 3) {
        shell.place_player(x, 0, 2000 + 50 * std::sin(x / 100));
        camera_update(play);
        const auto column = static_cast<float>(static_cast<int>(x / 640));
        Vec3f t;
        camera_follow_target(play, &t);
        EXPECT_GE(t.x, column * 640 + 110);
        EXPECT_LE(t.x, column * 640 + 530);
    }
    frames(shell, 200);
    EXPECT_GE(c.center.x, 2 * 640 + 110.0f);
    EXPECT_LE(c.center.x, 2 * 640 + 530.0f);
    // The eye follows 620 units off at 45 degrees, and the view has it.
    EXPECT_NEAR(c.eye.y - c.center.y, 620 * std::sqrt(0.5), 1.0);
    EXPECT_FLOAT_EQ(play->view.eye.z, c.eye.z);
}

} // namespace
