// The camera record: request priorities and pending requests, the hand-over to the view with
// its near plane, placing the eye, the listener and the turn codes.
#include "support/game/game_harness.h"

#include "game/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orv::game_test;

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { reset_game_core(); }
    FakeNeighbours fakes_;
    ScriptedField field_;
};

TEST_F(CameraTest, EqualPrioritiesLoseAndZeroWaitsForMinusOne) {
    PlayShell shell;
    PlayState* play = shell.play();
    // A new camera takes any request of priority 0 or more.
    EXPECT_EQ(shell.camera().request_priority, -1);
    EXPECT_EQ(camera_request_kind5(play, 1, 5), 1);
    EXPECT_EQ(camera_request_kind9(play, nullptr, nullptr, 1.0f, 0, 0, 0.0f, 5), 0); // 5 - 5 is not positive
    EXPECT_EQ(shell.camera().requested_mode, 5);
    EXPECT_EQ(camera_request_priority_diff(play, 7), 2);

    camera_set_request_priority(play, 0);
    EXPECT_EQ(camera_request_kind5(play, 0, 0), 0);
    EXPECT_EQ(camera_set_request_priority(play, -1), 1);
    EXPECT_EQ(camera_request_kind5(play, 0, 0), 1);
}

TEST_F(CameraTest, ModeZeroKeepsRequestsPendingAndAModeZeroRequestNeverApplies) {
    PlayShell shell;
    PlayState* play = shell.play();
    Camera& c = shell.camera();
    c.mode = 0;
    const Vec3f eye = c.eye;
    play->view.flags = 0;
    ASSERT_EQ(camera_request_kind5(play, 0, 3), 1);
    for (int i = 0; i < 3; ++i) camera_update(play);
    EXPECT_EQ(c.mode, 0);
    EXPECT_EQ(c.request_pending, 1);
    EXPECT_EQ(c.eye.x, eye.x);
    EXPECT_EQ(play->view.flags, 0u); // the view keeps what it was last given

    // In the follow mode a request for mode 0 is accepted but has no set-up to run.
    c = Camera{};
    camera_ct(play);
    camera_request_set(play, 0, 2);
    camera_update(play);
    EXPECT_EQ(c.mode, 1);
    EXPECT_EQ(c.request_pending, 1);
    // A later accepted request replaces it and takes effect at the end of the next update.
    ASSERT_EQ(camera_request_kind5(play, 0, 3), 1);
    camera_update(play);
    EXPECT_EQ(c.mode, 5);
    EXPECT_EQ(c.previous_mode, 1);
    EXPECT_EQ(c.request_pending, 0);
    EXPECT_EQ(c.request_priority, 0); // the close-up set-up lowers it
}

TEST_F(CameraTest, AnEyeOnTheCentreMovesOneAlongZ) {
    PlayShell shell;
    Camera& c = shell.camera();
    c.center = {10, 20, 30};
    c.eye = {10, 20, 30.005f};
    camera_apply_to_view(shell.play());
    EXPECT_FLOAT_EQ(c.eye.z, 31.0f);
    EXPECT_FLOAT_EQ(shell.play()->view.eye.z, 31.0f);
    EXPECT_FLOAT_EQ(shell.play()->camera_eye.z, 31.0f);
}

TEST_F(CameraTest, NearPlaneIndoorsAndOutdoors) {
    struct Case {
        uint16_t field;
        int32_t distance_level;
        double factor;
        float eye_to_player; // distance of the eye from the player
        float near_before, near_after;
    };
    const Case cases[] = {
        {0x3001, 0, 1.0, 100, 200, 20},  // indoors at level 0
        {0x6002, 0, 1.0, 100, 145, 20},  //
        {0x3001, 1, 1.0, 100, 200, 196}, // indoors at other levels it chases
        {0x0000, 0, 1.0, 100, 200, 196}, // close: toward 145 by 4 per 1/60 s
        {0x0000, 1, 2.0, 100, 200, 192}, //
        {0x0000, 1, 1.0, 100, 147, 145}, // no overshoot
        {0x0000, 1, 1.0, 600, 145, 149}, // far: toward 200
        {0x0000, 1, 0.5, 600, 199, 200},
    };
    for (const Case& c : cases) {
        field_.id = c.field;
        PlayShell shell(c.factor);
        Camera& cam = shell.camera();
        cam.distance_level = c.distance_level;
        cam.center = {0, 0, 0};
        cam.eye = {0, 0, c.eye_to_player};
        cam.near_z = c.near_before;
        shell.place_player(0, 0, 0);
        camera_apply_to_view(shell.play());
        EXPECT_FLOAT_EQ(cam.near_z, c.near_after) << c.field << " " << c.near_before;
        EXPECT_FLOAT_EQ(cam.far_z, 1600.0f);
        EXPECT_FLOAT_EQ(shell.play()->view.near_z, c.near_after);
    }
}

TEST_F(CameraTest, ARepeatedLookPointIsRefusedAtAnyPriority) {
    PlayShell shell;
    PlayState* play = shell.play();
    const Vec3f point{100, 0, 100}, near{100.5f, 0, 100}, other{110, 0, 100};
    EXPECT_EQ(camera_request_look_point(play, shell.player(), &point, 1), 1);
    camera_update(play);
    ASSERT_EQ(shell.camera().mode, 3);
    EXPECT_EQ(camera_request_look_point(play, shell.player(), &point, 50), 0);
    EXPECT_EQ(camera_request_look_point(play, shell.player(), &near, 50), 0);
    EXPECT_EQ(camera_request_look_point(play, shell.player(), &other, 50), 1);
}

TEST_F(CameraTest, PlacingTheEyeAndReadingTheAnglesBack) {
    Camera c{};
    c.center = {100, 50, -20};
    c.distance = 620;
    c.angles = {static_cast<int16_t>(0xA000), static_cast<int16_t>(0x8000), 0};
    camera_place_eye(&c);
    // 45 degrees down from the south.
    const double s = 620 * std::sqrt(0.5);
    EXPECT_NEAR(c.eye.x, 100.0, 1e-3);
    EXPECT_NEAR(c.eye.y, 50 + s, 1e-2);
    EXPECT_NEAR(c.eye.z, -20 + s, 1e-2);
    c.angles = {static_cast<int16_t>(0x9000), static_cast<int16_t>(0xC000), 0};
    camera_place_eye(&c);
    // Pitch 22.5 degrees up, yaw a quarter turn on: the eye east of the centre.
    EXPECT_NEAR(c.eye.x, 100 + 620 * std::cos(M_PI / 8), 1e-2);
    EXPECT_NEAR(c.eye.y, 50 + 620 * std::sin(M_PI / 8), 1e-2);
    EXPECT_NEAR(c.eye.z, -20.0, 1e-2);
    // Reading the angles back gives the same pitch at any elevation (not only at 45 degrees).
    c.angles = {};
    camera_angles_from_eye(&c);
    EXPECT_NEAR(static_cast<uint16_t>(c.angles.x), 0x9000, 2);
    EXPECT_NEAR(static_cast<uint16_t>(c.angles.y), 0xC000, 2);
    EXPECT_EQ(c.angle_change.x, c.angles.x);
}

TEST_F(CameraTest, ListenerByScene) {
    PlayShell shell;
    PlayState* play = shell.play();
    Camera& c = shell.camera();
    shell.place_player(100, 0, 200);
    c.eye = {100, 472, 700};
    c.angles = {static_cast<int16_t>(0xA000), static_cast<int16_t>(0x8000), 0};
    struct Case {
        int16_t scene;
        bool fixed;
        double g;
    };
    const Case cases[] = {{0, true, 0},     {60, true, 0}, {6, false, 150}, {20, false, 100},
                          {17, false, 190}, {49, true, 0}, {50, false, 150}};
    for (const Case& k : cases) {
        play->scene = k.scene;
        camera_update_listener(play);
        if (k.fixed) {
            EXPECT_FLOAT_EQ(c.listener.y, 240.0f) << k.scene;
            EXPECT_FLOAT_EQ(c.listener.z, 277.0f);
            continue;
        }
        // h = 472: o = 261, r = |cos(pitch) * 261| + g; pitch 0xA000 is -135 degrees, yaw 180
        // (the angle table's sine is good to about 1/2000).
        const double o = 261, r = std::fabs(std::cos(-0.75 * M_PI) * o) + k.g;
        EXPECT_NEAR(c.listener.x, 100.0, 0.5) << k.scene;
        EXPECT_NEAR(c.listener.y, 472 + std::sin(-0.75 * M_PI) * o, 0.5);
        EXPECT_NEAR(c.listener.z, 700 - r, 0.5);
    }
    // Without a player nothing changes.
    shell.remove_player();
    c.listener = {1, 2, 3};
    camera_update_listener(play);
    EXPECT_FLOAT_EQ(c.listener.x, 1.0f);
}

TEST_F(CameraTest, TurnCodes) {
    PlayShell shell;
    PlayState* play = shell.play();
    Camera& c = shell.camera();
    struct Case {
        int16_t scene;
        int32_t mode;
        int16_t change;
        uint16_t yaw;
        int32_t code;
    };
    const Case cases[] = {
        {38, 1, -5, 0x8000, 7}, {38, 1, -5, 0x9000, 4}, {39, 1, 5, 0x8000, 5},
        {39, 1, 5, 0x7000, 6},  {38, 1, 0, 0x8000, 2},  {38, 1, 0, 0x7000, 3},
        {38, 1, 0, 0x9000, 1},  {37, 1, 5, 0x8000, 0},  {38, 3, 5, 0x8000, 0},
    };
    for (const Case& k : cases) {
        play->scene = k.scene;
        c.mode = k.mode;
        c.angle_change.y = k.change;
        c.angles.y = static_cast<int16_t>(k.yaw);
        EXPECT_EQ(camera_turn_code(play), k.code) << k.scene << " " << k.change << " " << std::hex << k.yaw;
    }
    EXPECT_EQ(camera_listener_table[49], 1);
    EXPECT_EQ(camera_listener_table[35], 0);
}

TEST_F(CameraTest, MovePointsAreKeptInsideTheBlockBounds) {
    PlayShell shell;
    PlayState* play = shell.play();
    shell.place_player(640 + 320, 0, 640 + 320); // block (1, 1): bounds x 750..1170, z 790..1185
    struct Case {
        Vec3f point;
        float x, z;
    };
    const Case cases[] = {
        {{960, 0, 960}, 960, 960},   // inside
        {{700, 0, 960}, 750, 960},   // a little outside: onto the bound
        {{500, 0, 960}, 530, 960},   // far outside: onto the neighbour's bound, xmin - 2m
        {{1200, 0, 960}, 1170, 960}, //
        {{1300, 0, 960}, 1390, 960}, // xmax + 2m
        {{960, 0, 700}, 960, 790},   // zmin - (m + 40) = 640 < 700
        {{960, 0, 600}, 960, 545},   // zmin - 2m - 40 + 15
    };
    for (const Case& k : cases) {
        Vec3f out;
        camera_clamp_to_field(play, &k.point, &out);
        EXPECT_FLOAT_EQ(out.x, k.x) << k.point.x << "," << k.point.z;
        EXPECT_FLOAT_EQ(out.z, k.z) << k.point.x << "," << k.point.z;
    }
}

} // namespace
