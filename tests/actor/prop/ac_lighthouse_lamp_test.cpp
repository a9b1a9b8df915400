// The lighthouse lamp: dark by day, switched on at 18:00 and lit once the lever's animation ends,
// switched off once at 5:00 and run down until the lever returns; the speed curve by hand; the
// switch zone.
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"

#include "actor/prop/ac_lighthouse_lamp.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/play.h"
#include "game/m_clock.h"
#include "game/m_room.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Runs the lamp actor frame by frame against a clock the tests set, and also calls its mode, step
// and zone functions directly. The hour decides the mode, the mode throws the lever, and the end
// of the lever's animation lights the lamp; at 5:00 the lamp goes out first and the lever returns
// only after the run-down. The models table, the clock and the current game state are globals, so
// the fixture sets them before each test and puts them back afterwards.
const GfxCommand kLeverPart[1] = {{kGfxEndList, 0, 0}};
const SkeletonJoint kLeverJoints[2] = {{kLeverPart, 1, 0, 0, 0, 0}, {kLeverPart, 0, 0, 0, 0, 0}};
const Skeleton kLever{2, 0, kLeverJoints};
const uint8_t kLeverNoKeys[2] = {};
const int16_t kLeverPose[9] = {};
// Both joints have zero keys, so the null key pointers are not needed and the lever holds one
// pose, while its animation still has an end for the lamp to wait for.
const KeyAnimation kLeverMove{kLeverNoKeys, nullptr, nullptr, kLeverPose, 0, 10};

class LighthouseTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    EffectShell fx;
    // Copied when the fixture is constructed, before SetUp moves the clock to noon.
    GameClock saved = game_clock();
    GameState* saved_state = game_current_state;
    void SetUp() override {
        // Slots 0 and 1 are the lamp's own skeleton and animation, left null here; slot 3 is the
        // lever's skeleton, 4 and 5 its on and off animations.
        lighthouse_models = {nullptr, nullptr, nullptr, &kLever, &kLeverMove, &kLeverMove};
        at(12);
        game_current_state = &fx.play()->state; // its pads idle
        fx.shell().remove_player();             // no press of the switch here
        room_light_off(kLighthouseRoomLight);
    }
    void TearDown() override {
        lighthouse_models = {};
        game_clock() = saved;
        game_current_state = saved_state;
    }
    static void at(int hour, int minute = 0) {
        game_clock().now.hour = static_cast<uint8_t>(hour);
        game_clock().now.min = static_cast<uint8_t>(minute);
    }
    // Counts matching calls since the fixture was built, so a count that stays at 1 proves that
    // nothing was repeated.
    size_t logged(const std::string& call) { return fakes.log.starting(call).size(); }
};

TEST_F(LighthouseTest, DarkByDayNightFrom18To5) {
    struct Case {
        int hour;
        int mode;
    };
    // The night wraps past midnight: 18 is the first lit hour, 4 the last, and 23 and 0 cover the
    // wrap.
    for (const Case& c : {Case{17, 0}, Case{18, 1}, Case{23, 1}, Case{0, 1}, Case{4, 1}, Case{5, 0}, Case{12, 0}}) {
        at(c.hour);
        EXPECT_EQ(lighthouse_lamp_mode(), c.mode) << c.hour;
    }
}

TEST_F(LighthouseTest, SwitchedOnAt18LitWhenTheLeverEndsOffOnceAt5AndRunDown) {
    at(17, 59);
    LoneActor lamp(fx.play(), lighthouse_lamp_profile, {0.0f, 0.0f, 0.0f});
    auto* h = lamp.as<LighthouseActor>();
    EXPECT_EQ(h->lamp.lit, 0);
    EXPECT_EQ(h->lever.on, 0);
    EXPECT_EQ(room_light_is_on(kLighthouseRoomLight), 0);
    lamp.move(5);
    EXPECT_EQ(h->lever.on, 0) << "dark at 17:59";
    at(18);
    lamp.move();
    EXPECT_EQ(h->lever.on, 1);
    EXPECT_EQ(h->lamp.lit, 0) << "not before the lever's animation ends";
    // One move has already run since 18:00. The limit of 100 makes a lamp that never lights fail
    // instead of hanging.
    int frames = 1;
    while (!h->lamp.lit && frames < 100) {
        lamp.move();
        frames++;
    }
    EXPECT_LT(frames, 100);
    EXPECT_EQ(logged("Vx_SubMusicStart(201)"), 1u);
    lamp.move(200);
    EXPECT_FLOAT_EQ(h->lamp.speed, 0.5f) << "turning at full speed";
    at(5);
    lamp.move();
    EXPECT_EQ(h->lamp.lit, 0);
    EXPECT_EQ(logged("Vx_SystemSeStart(16505)"), 1u);
    EXPECT_EQ(logged("Vx_SubMusicStop(201)"), 1u);
    lamp.move(3);
    EXPECT_EQ(logged("Vx_SystemSeStart(16505)"), 1u) << "switched off once";
    EXPECT_EQ(h->lever.on, 1) << "the lever stays on until the run-down ends";
    frames = 0;
    while (h->lever.on && frames < 2000) {
        lamp.move();
        frames++;
    }
    EXPECT_LT(frames, 2000);
    EXPECT_EQ(h->lamp.rundown, 2);
    EXPECT_FLOAT_EQ(h->lamp.rundown_timer, 0.0f);
}

TEST_F(LighthouseTest, SpeedCurveByHand) {
    // A zeroed actor with lit set by hand needs neither clock nor lever, so only the speed code is
    // at work.
    LighthouseActor h{};
    h.lamp.lit = 1;
    const float f = 1.0f;
    lighthouse_lamp_step(&h, fx.play(), f);
    EXPECT_FLOAT_EQ(h.lamp.speed, 0.065f) << "the first kick";
    lighthouse_lamp_step(&h, fx.play(), f);
    // The second step takes 0.00585 from 0.065, leaving 0.05915.
    EXPECT_NEAR(h.lamp.speed, 0.065f - 0.09f * 0.065f, 1e-6f) << "easing down at most 9 % of 0.065";
    while (h.lamp.start_timer < 29.0f) lighthouse_lamp_step(&h, fx.play(), f);
    // The loop before stops once the timer reaches 29, so this step is the one that arrives at 30.
    lighthouse_lamp_step(&h, fx.play(), f);
    EXPECT_FLOAT_EQ(h.lamp.speed, 0.85f * 0.065f) << "the second kick at 30";
    while (h.lamp.start_timer < 48.0f) lighthouse_lamp_step(&h, fx.play(), f);
    const float s = h.lamp.speed;
    lighthouse_lamp_step(&h, fx.play(), f);
    EXPECT_NEAR(h.lamp.speed, s + 0.0035f, 1e-6f);
    // Run-down: 0.001 a frame below 0.1, eased up to 0.17, then to 0 over 49 frame units.
    h.lamp.lit = 0;
    h.lamp.rundown = 0;
    // Just above 0.1, so a single step of 0.001 gives 0.0995 and moves the run-down to stage 1.
    h.lamp.speed = 0.1005f;
    lighthouse_lamp_step(&h, fx.play(), f);
    EXPECT_EQ(h.lamp.rundown, 1);
    // Stops on the very step that leaves stage 1, while the timer still holds its full 49.
    for (int i = 0; i < 100 && h.lamp.rundown == 1; i++) lighthouse_lamp_step(&h, fx.play(), f);
    EXPECT_EQ(h.lamp.rundown, 2);
    EXPECT_FLOAT_EQ(h.lamp.rundown_timer, 49.0f);
    EXPECT_FLOAT_EQ(h.lamp.speed, 0.17f);
    EXPECT_FLOAT_EQ(h.lamp.range[0], 100.0f);
}

TEST_F(LighthouseTest, SwitchZone) {
    struct Case {
        Vec3f at;
        uint16_t facing;
        bool in;
    };
    // The z limit lies between 133.5 and 133.6. Both ends of the facing range are excluded: 0x4000
    // and 0x8000 fail, 0x4001 and 0x7FFF pass.
    const Case cases[] = {{{180, 0, 100}, 0x6000, true},     {{180, 0, 133.5f}, 0x6000, true},
                          {{180, 0, 133.6f}, 0x6000, false}, {{180, 0, 100}, 0x4000, false},
                          {{180, 0, 100}, 0x4001, true},     {{180, 0, 100}, 0x8000, false},
                          {{180, 0, 100}, 0x7FFF, true}};
    for (const Case& c : cases)
        EXPECT_EQ(lighthouse_in_switch_zone(&c.at, c.facing), c.in) << c.at.z << " " << c.facing;
}

} // namespace

namespace {

TEST_F(LighthouseTest, TheLampAndTheLeverAreBuiltOnTheDataFilesSkeletons) {
    // The joint counts differ, 3 and 2, so swapped skeletons would show.
    GameDataFile data(data_skeleton("pole", 3) + data_animation("turning", 3, 90) + data_skeleton("lever", 2) +
                      data_animation("lever_on", 2, 10) + data_animation("lever_off", 2, 12) +
                      "table lighthouse_models\n  @pole @turning - @lever @lever_on @lever_off\nend\n");
    ASSERT_TRUE(data.applied()) << data.error();
    // Declared after the data file and so destroyed before it, while the skeletons still exist.
    LoneActor lamp(fx.play(), lighthouse_lamp_profile, {0.0f, 0.0f, 0.0f});
    auto* h = lamp.as<LighthouseActor>();
    ASSERT_NE(h->lamp.anime.skeleton, nullptr);
    EXPECT_EQ(h->lamp.anime.skeleton->joint_count, 3);
    ASSERT_NE(h->lever.anime.skeleton, nullptr);
    EXPECT_EQ(h->lever.anime.skeleton->joint_count, 2);
}

} // namespace
