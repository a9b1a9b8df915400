// The day's weather from the chance table with scripted randoms, the rain end and the rainbow,
// the island's weather, the cross-fade, the wind's gusts and the year's countdown sounds.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_weather.h"
#include "game/play.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Tests that use env_state or wind_state set them to {} themselves, because this setup names only
// the rainbow level among such globals.
class WeatherTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        common_block_clear();
        clock_flags_clear();
        env_rainbow_level = 0.0f;
    }
    // Sets the calendar time and day_seconds together so that both give the same moment; 86399,
    // for example, becomes 23:59:59. Without a third argument it is noon.
    void date(int month, int day, int32_t seconds = 12 * 3600) {
        GameClock& c = game_clock();
        c.now = rtc_at(2002, month, day, seconds / 3600, seconds / 60 % 60, seconds % 60);
        c.day_seconds = seconds;
    }
    FakeNeighbours fakes_;
    ScriptedRandom random_;
};

// Two draws on one date bracket a limit: on 1 June 0.65 is still fine and 0.75 already rains. On 8
// April both 0.0 and 0.99 give petals at level 3.
TEST_F(WeatherTest, ChanceTableByDate) {
    const struct {
        int month, day;
        float random;
        int16_t kind, level;
    } cases[] = {
        {4, 8, 0.0f, kWeatherPetals, 3},  {4, 8, 0.99f, kWeatherPetals, 3}, {12, 10, 0.5f, kWeatherSnow, 3},
        {4, 7, 0.3f, kWeatherPetals, 1},  {1, 1, 0.99f, kWeatherFine, 1},   {1, 7, 0.99f, kWeatherFine, 1},
        {10, 31, 0.99f, kWeatherFine, 1}, {12, 31, 0.99f, kWeatherFine, 1}, {6, 1, 0.65f, kWeatherFine, 1},
        {6, 1, 0.75f, kWeatherRain, 1},   {6, 25, 0.95f, kWeatherRain, 3},  {2, 1, 0.75f, kWeatherSnow, 1},
        {2, 24, 0.95f, kWeatherSnow, 3},  {12, 20, 0.85f, kWeatherSnow, 3}, {12, 30, 0.1f, kWeatherSnow, 1},
    };
    for (const auto& c : cases) {
        date(c.month, c.day);
        random_.queue({c.random});
        // Starting from -1, an output that weather_pick left unwritten would fail the comparison.
        int16_t kind = -1, level = -1;
        weather_pick(&kind, &level);
        EXPECT_EQ(kind, c.kind) << c.month << "/" << c.day << " " << c.random;
        EXPECT_EQ(level, c.level) << c.month << "/" << c.day << " " << c.random;
    }
}

TEST_F(WeatherTest, NoRainFlagAndEventWeather) {
    date(6, 1);
    fakes_.no_rain_flag = 1;
    // The table test gets light rain from this same date and draw, so the fine result comes from
    // the flag. The level also drops to 0, where a fine day from the table has 1.
    random_.queue({0.75f});
    weather_decide_today();
    EXPECT_EQ(common_data.rt.weather_kind, kWeatherFine);
    EXPECT_EQ(common_data.rt.weather_level, 0);
    fakes_.no_rain_flag = 0;
    // The event's kind replaces the day's own and comes with level 3; no draw is queued for it.
    fakes_.weather_override = kWeatherSnow;
    weather_decide_today();
    EXPECT_EQ(common_data.rt.weather_kind, kWeatherSnow);
    EXPECT_EQ(common_data.rt.weather_level, 3);
}

// A fine day after a rainy one records the rain end; a summer morning then shows the rainbow.
TEST_F(WeatherTest, RainEndThenSummerRainbow) {
    date(7, 20, 10 * 3600);
    game_clock().season = 1;
    common_data.save.weather = 0x13; // yesterday heavy rain
    clock_flags_set();
    // The order matters: the first draw decides today's weather, the second the island's.
    random_.queue({0.0f, 0.9f}); // fine today, fine island
    weather_new_day();
    EXPECT_EQ(clock_flag_test(0), 0);
    // The high digit is the kind and the low digit the level: 0x13 was rain at level 3, 0x01 is
    // fine at level 1.
    EXPECT_EQ(common_data.save.weather, 0x01);
    // This points into the live record (month, day, pending mark), so the check of r[2] after
    // env_rainbow_check sees the mark being used up.
    const uint8_t* r = weather_rain_end_record();
    EXPECT_EQ(r[0], 7);
    EXPECT_EQ(r[1], 20);
    EXPECT_EQ(r[2], 1);
    PlayShell shell;
    env_rainbow_check(shell.play());
    EXPECT_EQ(env_rainbow_level, 1.0f);
    EXPECT_EQ(r[2], 0);
    // The same at 16:00 shows no rainbow; another date clears the record.
    env_rainbow_level = 0.0f;
    // The rainbow shown above cleared the mark, so it is set again; otherwise the missing rainbow
    // at 16:00 would prove nothing about the hour.
    weather_rain_end_record()[2] = 1;
    date(7, 20, 16 * 3600);
    env_rainbow_check(shell.play());
    EXPECT_EQ(env_rainbow_level, 0.0f);
    date(7, 21, 10 * 3600);
    env_rainbow_check(shell.play());
    EXPECT_EQ(weather_rain_end_record()[2], 0);
}

TEST_F(WeatherTest, WithoutNewDayTheSavedByteHolds) {
    date(6, 1);
    common_data.save.weather = 0x11;
    // The setup cleared the clock flags, so no new day is pending: today's weather comes from the
    // saved byte and the only draw goes to the island.
    random_.queue({0.5f});
    weather_new_day();
    EXPECT_EQ(common_data.rt.weather_kind, kWeatherRain);
    EXPECT_EQ(common_data.rt.weather_level, 1);
    // The flag also overrides rain taken from the saved byte, not just freshly drawn rain.
    fakes_.no_rain_flag = 1;
    random_.queue({0.5f});
    weather_new_day();
    EXPECT_EQ(common_data.rt.weather_kind, kWeatherFine);
}

TEST_F(WeatherTest, IslandRainsOneDayInFive) {
    date(6, 1);
    const struct {
        // The limit of 0.2 lies between the draws 0.19 and 0.21.
        float random;
        int16_t kind;
    } cases[] = {{0.0f, kWeatherRain}, {0.19f, kWeatherRain}, {0.21f, kWeatherFine}, {0.9f, kWeatherFine}};
    for (const auto& c : cases) {
        random_.queue({c.random});
        weather_new_day();
        EXPECT_EQ(weather_island_kind, c.kind) << c.random;
        EXPECT_EQ(weather_island_level, c.kind == kWeatherRain ? 3 : 0);
    }
}

TEST_F(WeatherTest, CrossFadeTakesSixHundredFramesAndRefusesSecond) {
    PlayShell shell;
    env_state = {};
    EXPECT_EQ(env_weather_change(kWeatherFine, kWeatherRain), 1);
    EXPECT_EQ(env_weather_change(kWeatherRain, kWeatherSnow), 0);
    fakes_.weather_changing = 1;
    // Each frame adds 1/600, so 599 frames stop just short of the end, at about 0.998. The
    // tolerance absorbs the rounding of the repeated sums.
    for (int i = 0; i < 599; i++) env_blend_weather(shell.play());
    EXPECT_NEAR(env_state.weather_blend, 599.0f / 600.0f, 1e-3);
    EXPECT_EQ(env_state.weather_now, kWeatherFine);
    env_blend_weather(shell.play());
    env_blend_weather(shell.play());
    EXPECT_EQ(env_state.weather_blend, 1.0f); // held until the weather actor is done
    fakes_.weather_changing = 0;
    env_blend_weather(shell.play());
    EXPECT_EQ(env_state.weather_now, kWeatherRain);
    EXPECT_EQ(env_state.weather_blend, 0.0f);
    // Kinds with the same light sets change without a cross-fade.
    env_state.weather_now = env_state.weather_next = kWeatherFine;
    // The change is accepted with 1, just like a fade; only weather_next staying equal to
    // weather_now shows that none was started.
    EXPECT_EQ(env_weather_change(kWeatherFine, kWeatherPetals + 4), 1);
    EXPECT_EQ(env_state.weather_next, env_state.weather_now);
}

TEST_F(WeatherTest, DemoWeather) {
    const int16_t expected[6] = {kWeatherFine, kWeatherPetals, kWeatherRain, kWeatherFine, kWeatherFine, kWeatherSnow};
    common_data.rt.weather_kind = kWeatherFine;
    for (int demo = 0; demo <= 5; demo++) {
        fakes_.demo_play_no = demo;
        EXPECT_EQ(weather_for_demo(), expected[demo]) << demo;
    }
    fakes_.demo_play_no = 0;
    common_data.rt.weather_kind = kWeatherSnow;
    // With demo 0 the current kind would normally be returned; in a field with this id the snow is
    // reported as fine.
    ScriptedField field;
    field.id = 0x1000;
    EXPECT_EQ(weather_for_demo(), kWeatherFine);
}

TEST_F(WeatherTest, WindGustRisesAndSettles) {
    wind_state = {};
    wind_state.low = 0.4f;
    wind_state.high = 0.6f;
    // Strength is 0.4 + 0.5 x 0.2 = 0.5, and direction is 0.25 of the 65536 units in a full turn,
    // 16384.
    random_.queue({0.5f, 0.25f});
    wind_init();
    EXPECT_FLOAT_EQ(wind_state.strength, 0.5f);
    EXPECT_FLOAT_EQ(wind_state.direction, 16384.0f);
    // Idle countdown 0: a gust starts; 51 is odd: state 1 towards high + 0.3 + 0.1 x 0.5.
    random_.queue({0.51f, 0.5f, 0.5f});
    wind_move();
    EXPECT_EQ(wind_state.gust_state, 1);
    EXPECT_FLOAT_EQ(wind_state.gust_target, 0.6f + 0.3f + 0.05f);
    EXPECT_FLOAT_EQ(wind_state.gust_countdown, 250.0f);
    // These calls use up the countdown of 250, by which time the strength has climbed to about the
    // target of 0.95.
    for (int i = 0; i < 250; i++) wind_move();
    EXPECT_EQ(wind_state.gust_state, 3);
    EXPECT_NEAR(wind_strength(), 0.95f, 0.01f);
    EXPECT_FLOAT_EQ(env_blend_target(), std::min(wind_strength(), 1.0f));
    // The cap of 2000 calls ends the loop even if the gust never settles; the state check below
    // then fails.
    for (int i = 0; i < 2000 && wind_state.gust_state == 3; i++) wind_move();
    EXPECT_EQ(wind_state.gust_state, 0);
    EXPECT_FLOAT_EQ(wind_strength(), 0.5f);
    EXPECT_GE(wind_state.idle_countdown, 150.0f);
    // The storm event holds the wind at full strength towards 0x6000.
    fakes_.active_events.insert(117);
    wind_init();
    EXPECT_EQ(weather_target_value(), 24576);
    EXPECT_FLOAT_EQ(wind_strength(), 1.0f);
}

TEST_F(WeatherTest, YearCountdownSounds) {
    PlayShell shell;
    PlayState* play = shell.play();
    // The last shown value starts at one that none of the cases produces, so the first case
    // already counts as a change.
    play->env.countdown_shown = 255;
    fakes_.event_flags[64] = 1;
    const struct {
        int month, day;
        int32_t s;
        const char* sound;
    } cases[] = {{12, 31, 86340, "Vx_SystemSeStart(1073)"},
                 {12, 31, 86390, "Vx_SystemSeStart(336)"},
                 {12, 31, 86399, "Vx_SystemSeStart(336)"},
                 {1, 1, 0, "Vx_SystemSeStart(337)"}};
    // The cases run in time order on one play state, from 23:59:00 through 23:59:50 and 23:59:59
    // to midnight, as each sound depends on what was shown before.
    for (const auto& c : cases) {
        date(c.month, c.day, c.s);
        fakes_.log.clear();
        env_new_year_countdown(play);
        EXPECT_EQ(fakes_.log.starting("Vx_SystemSeStart"), std::vector<std::string>{c.sound}) << c.s;
        fakes_.log.clear();
        env_new_year_countdown(play); // no change, no sound
        EXPECT_TRUE(fakes_.log.starting("Vx_SystemSeStart").empty());
    }
    // Reaching midnight adds bit 8 to the event flags, which started as 1.
    EXPECT_TRUE(fakes_.event_flags[64] & 8);
}

} // namespace
