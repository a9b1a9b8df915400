// The window-light patches by the time of day, side and weather; museum room 4's shared parts, the
// police box's view test; the room light's fade and its rules; the event flag actor.
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"

#include "effect/ef_room_lights.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/play.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Covers the window-light patches, the room light and the event flag actor. The clock, the weather
// and the window-light factor are globals that decide what a window light shows, so a test sets
// them, moves the actor, starts a new frame, draws and reads the display lists. Patch length comes
// from the side and the time, alpha from the time, the weather and the factor. Sides and arguments
// are numbered differently: side 0 is the right window and side 1 the left, while arguments 1 and
// 3 are right and 0 and 2 left.
constexpr int32_t hms(int h, int m = 0) { return h * 3600 + m * 60; }
const float kHalf = std::sqrt(0.5f) * 1.5f; // the sine of 45 degrees x 1.5

class RoomLightsTest : public ::testing::Test {
protected:
    EffectShell fx;
    CollisionField field{2, 2};
    GfxCommand lists[16][1]{};
    int32_t saved_seconds = 0;

    void SetUp() override {
        saved_seconds = game_clock().day_seconds;
        env_state.window_light = 1.0f;
        common_data.rt.weather_kind = 0;
        WindowLightModels& m = window_light_models;
        m.house_texture = lists[0];
        m.house_patch[0] = lists[1];
        m.house_patch[1] = lists[2];
        for (int p = 0; p < 4; p++)
            for (int i = 0; i < 3; i++) m.shine[p][i] = lists[3 + p * 3 + i];
        m.museum4_walls = lists[15];
        m.museum4_upper = lists[14];
        // Extra colour 3 gives the patches' day colour, 250, 240, 200 or 0xFAF0C8, and extra
        // colour 4 the night one, 60, 80, 160 or 0x3C50A0.
        auto& env = fx.play()->env.current;
        std::copy_n(std::begin({uint8_t{250}, uint8_t{240}, uint8_t{200}}), 3, env.extra_colour3);
        std::copy_n(std::begin({uint8_t{60}, uint8_t{80}, uint8_t{160}}), 3, env.extra_colour4);
    }
    void TearDown() override {
        // The models hold addresses of this fixture's lists, which are gone once the fixture is.
        window_light_models = {};
        game_clock().day_seconds = saved_seconds;
        env_state.window_light = 0.0f;
        common_data.rt.weather_kind = 0;
    }
    static void at(int32_t seconds) { game_clock().day_seconds = seconds; }
    int calls(GraphList list, const GfxCommand* model) { return calls_of(fx.commands(list), model); }
};

TEST_F(RoomLightsTest, PatchLengthFollowsTheSunOnEachSide) {
    struct Case {
        int side;
        int32_t t;
        float length;
    };
    // The right patch shrinks from 1.5 to 0 between 4:00 and 12:00, so 8:00 is 45 degrees along;
    // from 20:00 it shrinks again, reaching 45 degrees in only 2 hours. The left one grows from
    // 0:00 and from 12:00, and is 0 at 4:00 and 20:00, when the right one takes over at full
    // length.
    const Case cases[] = {
        {0, hms(4), 1.5f},   {0, hms(8), kHalf},    {0, hms(12), 0.0f}, {0, hms(16), 0.0f}, {0, hms(20), 1.5f},
        {0, hms(22), kHalf}, {0, hms(3, 59), 0.0f}, {1, 0, 0.0f},       {1, hms(2), kHalf}, {1, hms(4), 0.0f},
        {1, hms(12), 0.0f},  {1, hms(16), kHalf},   {1, hms(20), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side * 100000 + c.t);
        EXPECT_NEAR(window_light_length(c.side, c.t), c.length, 1e-3f);
    }
    EXPECT_GT(window_light_length(1, hms(12) + 60), 0.0f) << "the left patch starts growing at noon";
}

TEST_F(RoomLightsTest, ProfilesScaleTheirPatchesAndMuseumRoom4MirrorsItsRightWindow) {
    struct Case {
        const ActorProfile* profile;
        int16_t argument;
        int32_t t;
        float length;
    };
    // The expected scale is the side's length times the profile's factor: 1 for the house, 0.05
    // for the post office, 0.01 for the police box and the museum. The post office's left patch at
    // 16:00 is 1.0607 x 0.05, about 0.053. The minus sign mirrors the right patch of museum room
    // 4.
    const Case cases[] = {
        {&window_light_profile, 1, hms(8), kHalf},
        {&window_light_profile, 0, hms(16), kHalf},
        {&post_window_light_profile, 0, hms(16), kHalf * 0.05f},
        {&police_window_light_profile, 3, hms(20), 1.5f * 0.01f},
        {&museum1_window_light_profile, 2, hms(2), kHalf * 0.01f},
        {&museum4_window_light_profile, 1, hms(4), -1.5f * 0.01f},
        {&museum4_window_light_profile, 0, hms(16), kHalf * 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile->id * 10 + c.argument);
        at(c.t);
        LoneActor light(fx.play(), *c.profile, {100.0f, 30.0f, 200.0f}, c.argument);
        light.move();
        // The tolerance is 0.2 percent of the length, because the scales run from about 0.01 to
        // 1.06 and one fixed value would be too loose for the small ones.
        EXPECT_NEAR(light.get()->scale.x, c.length, std::abs(c.length) * 2e-3f);
    }
}

TEST_F(RoomLightsTest, ConstructionPlacesTheLightByItsArgument) {
    // Arguments 1 and 2 also shift the light by -1 and -2 in x, while 0 and 3 keep 100. The given
    // height of 30 is dropped in favour of the floor's.
    struct Case {
        const ActorProfile* profile;
        int16_t argument;
        float x, y, scale;
    };
    // Flat floor at 0: arguments 2 and 3 stand 1 above it (40 lower for profiles 189 and 118).
    const Case cases[] = {
        {&window_light_profile, 0, 100.0f, 0.0f, 1.0f},          {&window_light_profile, 1, 99.0f, 0.0f, 1.0f},
        {&window_light_profile, 2, 98.0f, 1.0f, 1.0f},           {&window_light_profile, 3, 100.0f, 1.0f, 1.0f},
        {&police_window_light_profile, 2, 98.0f, -39.0f, 0.01f}, {&post_window_light_profile, 3, 100.0f, 1.0f, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile->id * 10 + c.argument);
        LoneActor light(fx.play(), *c.profile, {100.0f, 30.0f, 200.0f}, c.argument);
        EXPECT_FLOAT_EQ(light.get()->world.pos.x, c.x);
        EXPECT_FLOAT_EQ(light.get()->world.pos.y, c.y);
        EXPECT_FLOAT_EQ(light.get()->scale.z, c.scale);
        // Arguments 1 and 3 keep the move function of the house profile; construction switches the
        // other two to a different one.
        EXPECT_EQ(light.get()->move == window_light_profile.move, c.argument == 1 || c.argument == 3)
            << "0 and 2 take the left pair";
    }
}

TEST_F(RoomLightsTest, BrightnessPeaksAtNoonAndDimsInRainOrSnow) {
    struct Case {
        int32_t t;
        int weather;
        int brightness;
    };
    // By day the value climbs from 0 at 4:00 to 255 at 12:00 and is back at 0 at 20:00; by night
    // it peaks at 120 at midnight. At 8:00 half of 255 is cut to 127, and 23:00 gives 3/4 of 120,
    // or 90. Weather 1 and 2 leave 3/5: 255 becomes 153 and 120 becomes 72.
    const Case cases[] = {
        {hms(12), 0, 255}, {hms(12), 1, 153}, {hms(12), 2, 153}, {hms(12), 3, 255}, {0, 0, 120},     {0, 1, 72},
        {hms(4), 0, 0},    {hms(8), 0, 127},  {hms(20), 0, 0},   {hms(23), 0, 90},  {hms(2), 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t * 10 + c.weather);
        EXPECT_EQ(window_light_brightness(c.t, c.weather), c.brightness);
    }
}

TEST_F(RoomLightsTest, PatchTakesTheDayOrNightColourAndTheWindowLightFactor) {
    struct Case {
        int32_t t;
        int weather;
        float factor;
        uint32_t colour;
    };
    const Case cases[] = {
        {hms(16), 0, 1.0f, 0xFAF0C800u | 127u}, // day colour, (28800 - 14400) / 28800 x 255
        {hms(16), 1, 0.5f, 0xFAF0C800u | 38u},  // 76 x 0.5
        {hms(2), 0, 1.0f, 0x3C50A000u | 60u},   // night colour, (14400 - 7200) / 14400 x 120
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        at(c.t);
        common_data.rt.weather_kind = static_cast<int16_t>(c.weather);
        env_state.window_light = c.factor;
        LoneActor light(fx.play(), window_light_profile, {100.0f, 0.0f, 200.0f}, 0);
        light.move();
        fx.shell().new_frame();
        light.draw();
        EXPECT_EQ(last_prim_colour(fx.commands()).w1, c.colour);
        EXPECT_EQ(calls(kListTranslucent, window_light_models.house_texture), 1);
        EXPECT_EQ(calls(kListTranslucent, window_light_models.house_patch[1]), 1) << "the left geometry";
    }
    common_data.rt.weather_kind = 0;
    // No patch with a factor below 0.0001 or a length of 0.
    for (auto [t, factor] : {std::pair{hms(16), 0.00005f}, std::pair{hms(8), 1.0f}}) {
        // At 16:00 the left patch has a length but the factor is too small; at 8:00 the factor is
        // full but argument 0, a left window, has length 0. Either one alone keeps the list empty.
        at(t);
        env_state.window_light = factor;
        LoneActor light(fx.play(), window_light_profile, {100.0f, 0.0f, 200.0f}, 0);
        light.move();
        fx.shell().new_frame();
        light.draw();
        EXPECT_TRUE(fx.commands().empty());
    }
}

TEST_F(RoomLightsTest, PoliceBoxShowsEachPatchOnlyFromItsSideOfTheCamera) {
    at(hms(22)); // the right window lights at night ...
    LoneActor right(fx.play(), police_window_light_profile, {300.0f, 0.0f, 200.0f}, 3);
    at(hms(2)); // ... the left one before dawn
    // Argument 2 moves the light by -2, so 302 puts it at 300, the same x as the right one, and
    // one camera position serves for both.
    LoneActor left(fx.play(), police_window_light_profile, {302.0f, 0.0f, 200.0f}, 2);
    const float x = right.get()->world.pos.x;
    ASSERT_EQ(x, left.get()->world.pos.x);
    const GfxCommand* patch = window_light_models.shine[2][0];
    // A camera at a smaller x shows only the right patch, one at a larger x only the left, and one
    // exactly at the patch neither, so the comparison is strict on both sides.
    for (auto [eye_x, right_shown, left_shown] : {std::tuple{x - 10.0f, 1, 0}, {x + 10.0f, 0, 1}, {x, 0, 0}}) {
        SCOPED_TRACE(eye_x);
        fx.play()->camera.eye.x = eye_x;
        at(hms(22));
        right.move();
        fx.shell().new_frame();
        right.draw();
        EXPECT_EQ(calls(kListTranslucent, patch), right_shown);
        at(hms(2));
        left.move();
        fx.shell().new_frame();
        left.draw();
        EXPECT_EQ(calls(kListTranslucent, patch), left_shown);
    }
}

TEST_F(RoomLightsTest, MuseumRoom4DrawsItsRoomPartsOnceAFrameFromItsTwoWindows) {
    const GfxCommand* walls = window_light_models.museum4_walls;
    const GfxCommand* upper = window_light_models.museum4_upper;
    // With factor 0 the patches vanish, but the walls and the upper part still have to be drawn.
    for (float factor : {0.0f, 1.0f}) {
        SCOPED_TRACE(factor);
        env_state.window_light = factor;
        at(hms(8)); // only the right window has a patch
        LoneActor left(fx.play(), museum4_window_light_profile, {100.0f, 0.0f, 200.0f}, 0);
        LoneActor right(fx.play(), museum4_window_light_profile, {300.0f, 0.0f, 200.0f}, 1);
        EXPECT_FLOAT_EQ(right.get()->cull_forward, 10000.0f);
        // Several frames show that the flags start afresh each time: one left set could make the
        // shared parts vanish or double in the next frame.
        for (int frame = 0; frame < 3; frame++) {
            left.move();
            right.move();
            fx.shell().new_frame();
            left.draw();
            right.draw();
            EXPECT_EQ(calls(kListOpaque, walls), 1);
            EXPECT_EQ(calls(kListOpaque, upper), 1);
            EXPECT_EQ(window_light_museum4_flags, 0) << "cleared once both sides drew";
            EXPECT_EQ(calls(kListTranslucent, window_light_models.shine[0][0]), factor > 0.0f ? 1 : 0);
            EXPECT_EQ(calls(kListOpaque, window_light_models.shine[0][1]), factor > 0.0f ? 1 : 0)
                << "the second pass into the opaque list";
        }
    }
}

// The index in @lists[n] counts commands, and each list takes two, a marked first command and an
// end, so @lists[8] is the fifth list, 0xA5. A dash leaves a null pointer.
TEST_F(RoomLightsTest, TheModelsComeFromTheGameDataFile) {
    // The house's texture and left patch, and the post office's three lists (the last row of the
    // other profiles); every other model is left out.
    GameDataFile file("orvelan-game-data 1\n"
                      "record lists GfxCommand 10\n"
                      "  0xE0000000 0xA1 -  0xDF000000 0 -  0xE0000000 0xA2 -  0xDF000000 0 -\n"
                      "  0xE0000000 0xA3 -  0xDF000000 0 -  0xE0000000 0xA4 -  0xDF000000 0 -\n"
                      "  0xE0000000 0xA5 -  0xDF000000 0 -\n"
                      "end\n"
                      "table window_light_models\n"
                      "  @lists[0] - @lists[2]\n"
                      "  - - -  - - -  - - -  @lists[4] @lists[6] @lists[8]\n"
                      "  - -\n"
                      "end\n");
    ASSERT_TRUE(file.applied()) << file.error();
    const WindowLightModels& m = window_light_models;
    EXPECT_EQ(m.house_patch[0], nullptr) << "the file's models replace the ones set before";
    EXPECT_EQ(m.shine[0][0], nullptr);
    EXPECT_EQ(m.museum4_walls, nullptr);
    ASSERT_NE(m.shine[3][2], nullptr);
    EXPECT_EQ(m.shine[3][2]->w1, 0xA5u);
    at(hms(16)); // the left patches
    LoneActor house(fx.play(), window_light_profile, {100.0f, 0.0f, 200.0f}, 0);
    LoneActor post(fx.play(), post_window_light_profile, {300.0f, 0.0f, 200.0f}, 0);
    house.move();
    post.move();
    fx.shell().new_frame();
    house.draw();
    post.draw();
    const std::vector<GfxCommand> drawn = fx.commands(kListTranslucent);
    std::vector<uint32_t> called;
    // Follows each call to its target and keeps those that start with 0xE0000000, the mark of the
    // file's lists; the second word then tells which list it was.
    for (const GfxCommand& c : drawn)
        if (c.w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c.ptr)->w0 == 0xE0000000u)
            called.push_back(reinterpret_cast<const GfxCommand*>(c.ptr)->w1);
    // The house: texture, left patch; the post office: first texture, patch, second texture, patch.
    EXPECT_EQ(called, (std::vector<uint32_t>{0xA1, 0xA2, 0xA3, 0xA5, 0xA4, 0xA5}));
}

class RoomLightTest : public RoomLightsTest {
protected:
    // The base TearDown has to be called explicitly, or the models and the clock would stay
    // changed for the next test.
    void TearDown() override {
        RoomLightsTest::TearDown();
        common_data.rt.place_kind = 0;
        env_state.field_lights_off = 0;
    }
    static std::array<int, 3> colour(LoneActor& a) {
        const uint8_t* c = a.as<RoomLight>()->light.dir.colour;
        return {c[0], c[1], c[2]};
    }
};

// Red and green rise by 8 a frame and reach 200 on frame 25. Blue rises by 4: 96 after 24 frames,
// 148 after 37, and the 38th step is cut at 150 instead of 152.
TEST_F(RoomLightTest, LightsUpIn25FramesBlueIn38AndFallsBackToBlack) {
    common_data.rt.place_kind = 1;
    at(hms(19));
    PlayState* play = fx.play();
    {
        LoneActor light(play, room_light_profile, {0.0f, 0.0f, 0.0f});
        RoomLight* r = light.as<RoomLight>();
        EXPECT_EQ(play->room_light, &r->light);
        EXPECT_EQ(r->light.kind, kLightDirectional);
        EXPECT_EQ(r->light.dir.y, 80);
        EXPECT_EQ(colour(light), (std::array<int, 3>{0, 0, 0}));
        light.move(24);
        EXPECT_EQ(colour(light), (std::array<int, 3>{192, 192, 96}));
        light.move();
        EXPECT_EQ(colour(light), (std::array<int, 3>{200, 200, 100}));
        light.move(12);
        EXPECT_EQ(colour(light), (std::array<int, 3>{200, 200, 148}));
        light.move();
        EXPECT_EQ(colour(light), (std::array<int, 3>{200, 200, 150}));
        // 23:00 turns the light off. After 150 frames red and green are at 200 - 150 = 50 and blue
        // is at 0, where it stays while the others finish.
        at(hms(23));
        light.move(150);
        EXPECT_EQ(colour(light), (std::array<int, 3>{50, 50, 0})) << "every channel falls by 1 a frame";
        light.move(50);
        EXPECT_EQ(colour(light), (std::array<int, 3>{0, 0, 0}));
    }
    // The play state held a pointer into the actor, so the actor has to clear it when it is
    // destroyed at the end of the block.
    EXPECT_EQ(play->room_light, nullptr);
}

TEST_F(RoomLightTest, OnByPlaceKindFieldAndTime) {
    struct Case {
        int kind;
        uint16_t field;
        int32_t t;
        int held_off;
        bool on;
    };
    // Fields 0x5000 and 0x5001 go by field_lights_off and not by the hour: noon is lit with 0 and
    // dark with 1. In the rows for 0x6000 to 0x6003 the light comes on at 18:00 and is off again
    // at 23:00, whereas 0x4000 is still lit at 5:59 and dark at 6:00. Place kind 0 stays dark even
    // at 20:00.
    const Case cases[] = {
        {1, 0x6000, hms(18), 0, true},      {1, 0x6000, hms(22, 59), 0, true},  {1, 0x6000, hms(23), 0, false},
        {1, 0x6000, hms(2), 0, false},      {2, 0x5000, hms(12), 0, true},      {2, 0x5001, hms(12), 1, false},
        {3, 0x5000, hms(2), 1, false},      {2, 0x6003, hms(17, 59), 0, false}, {3, 0x6001, hms(20), 0, true},
        {3, 0x6002, hms(23, 30), 0, false}, {2, 0x4000, hms(5, 59), 0, true},   {2, 0x4000, hms(6), 0, false},
        {3, 0x7000, hms(18), 0, true},      {0, 0x6000, hms(20), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 1000000 + c.field);
        CollisionField room{1, 1, c.field};
        common_data.rt.place_kind = static_cast<uint8_t>(c.kind);
        env_state.field_lights_off = static_cast<uint8_t>(c.held_off);
        at(c.t);
        EXPECT_EQ(room_light_wanted(), c.on);
    }
}

TEST(EventFlagActor, ClearsBit1OfTheEventOfType20WhenDestroyed) {
    EffectShell fx;
    const EventState saved = event_state;
    for (active_event& e : event_state.entries) e.type = -1;
    event_state.entries[3].type = 20;
    event_state.map[20] = 3;
    event_state.entries[3].flags = 0x7;
    {
        LoneActor flag(fx.play(), event_flag_actor_profile, {0.0f, 0.0f, 0.0f});
        flag.move(3);
        flag.draw();
        EXPECT_EQ(event_state.entries[3].flags, 0x7);
    }
    // 0x7 without its lowest bit is 0x6; the other two bits stay.
    EXPECT_EQ(event_state.entries[3].flags, 0x6);
    event_state = saved;
}

} // namespace
