// The game clock: own time and real time, the derived values, season terms, the new-day flags,
// the year clamp and the debug speed-up on the second pad.
#include "support/game/game_harness.h"

#include "game/debug_registers.h"
#include "game/m_field_near.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_time.h"
#include "game/save_bridge.h"
#include "port/save/game_services.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

class GameClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        common_block_clear();
        clock_module_reset();
        field_set_place_state(0);
        zazivuve_flag = 0;
        game_current_state = nullptr;
    }
    void TearDown() override {
        zazivuve_flag = 0;
        game_current_state = nullptr;
    }
    // Own time frozen at t.
    GameClock& own_time(const RtcDateTime& t, int32_t step = 0) {
        GameClock& clock = game_clock();
        clock.source = 0;
        clock.step = step;
        clock.now = t;
        return clock;
    }
    FixedClock console;
};

TEST_F(GameClockTest, DerivedValuesAtHalfPastSix) {
    GameClock& clock = own_time(rtc_at(2001, 6, 1, 18, 30, 0));
    clock_update();
    EXPECT_EQ(clock.day_seconds, 66600);
    EXPECT_EQ(clock.minute_hand, 32768);
    EXPECT_EQ(clock.hour_hand, 35498);
    EXPECT_EQ(clock.now.weekday, 5); // 2001-06-01 is a Friday
    // Noon and midnight both point the hour hand at 0.
    clock.now = rtc_at(2001, 6, 1, 12, 0, 0);
    clock_update();
    EXPECT_EQ(clock.hour_hand, 0);
    clock.now = rtc_at(2001, 6, 1, 0, 0, 0);
    clock_init();
    EXPECT_EQ(clock.hour_hand, 0);
    EXPECT_EQ(clock.day_seconds, 0);
}

TEST_F(GameClockTest, SeasonTerms) {
    struct Row {
        int month, day, term, season, profile;
    } rows[] = {
        {1, 1, 0, 3, 80},    {2, 3, 0, 3, 80},    {2, 4, 1, 3, 80},    {3, 31, 3, 0, 1},
        {4, 1, 4, 0, 79},    {4, 8, 4, 0, 79},    {4, 9, 5, 0, 1},     {12, 17, 15, 3, 81},
        {12, 25, 16, 3, 81}, {12, 26, 17, 3, 80}, {12, 31, 17, 3, 80},
    };
    for (const Row& row : rows) {
        GameClock& clock = own_time(rtc_at(2001, row.month, row.day));
        clock_update_term();
        EXPECT_EQ(clock.term, row.term) << row.month << "/" << row.day;
        EXPECT_EQ(clock.season, row.season) << row.month << "/" << row.day;
        EXPECT_EQ(clock.field_layer_profile, row.profile) << row.month << "/" << row.day;
    }
    field_set_place_state(1);
    own_time(rtc_at(2001, 12, 26));
    EXPECT_EQ(clock_season_term(), 7);
}

TEST_F(GameClockTest, OwnTimeStepsByWholeSecondsAndFreezesAtZero) {
    GameClock& clock = own_time(rtc_at(2001, 12, 31, 23, 59, 58), 240);
    clock.frame_fraction = 17;
    clock_update();
    EXPECT_EQ(clock.now.year, 2002);
    EXPECT_EQ(clock.now.sec, 2);
    EXPECT_EQ(clock.frame_fraction, 17);
    EXPECT_EQ(clock.now.weekday, 2); // 2002-01-01 is a Tuesday

    clock.step = 25;
    clock.frame_fraction = 0;
    clock_update();
    clock_update();
    EXPECT_EQ(clock.now.sec, 2);
    EXPECT_EQ(clock.frame_fraction, 50);
    clock_update();
    EXPECT_EQ(clock.now.sec, 3);
    EXPECT_EQ(clock.frame_fraction, 15);

    clock.step = 0;
    const RtcDateTime before = clock.now;
    clock_flags_clear();
    for (int i = 0; i < 5; i++) clock_update();
    EXPECT_EQ(rtc_equal_fields(&clock.now, &before, kRtcAll), 1);
    EXPECT_EQ(clock_flag_test(0), 0);
}

TEST_F(GameClockTest, NewDayFlagsOncePerSavedDay) {
    common_data.save.last_played = PackedDate{2001, 6, 1};
    GameClock& clock = own_time(rtc_at(2001, 6, 1, 23, 59, 59), 60);
    clock_update();
    for (int n = 0; n < 8; n++) EXPECT_EQ(clock_flag_test(n), 1) << n; // midnight passed
    EXPECT_EQ(common_data.save.last_played.day, 2);
    clock_flag_clear(0);
    clock_flag_clear(1);
    clock_update();
    EXPECT_EQ(clock_flag_test(0), 0);
    EXPECT_EQ(clock_flag_test(1), 0);
    EXPECT_EQ(clock_flag_test(2), 1);
    EXPECT_EQ(clock_flag_test(8), 0);
    // A year of 0 (no clock yet) never marks a day.
    clock_flags_clear();
    clock.now = RtcDateTime{};
    clock.step = 0;
    clock_update();
    EXPECT_EQ(clock_flag_test(0), 0);
    EXPECT_EQ(common_data.save.last_played.year, 2001);
}

TEST_F(GameClockTest, RealTimeFollowsTheConsoleAndTheYearClamps) {
    GameClock& clock = game_clock();
    clock.source = 1;
    const RtcDateTime set = rtc_at(2000, 3, 4, 5, 6, 7);
    rtc_set_now(&set);
    clock_clamp_rtc_year();
    RtcDateTime t;
    rtc_now(&t);
    EXPECT_EQ(t.year, 2001);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 4);
    EXPECT_EQ(t.hour, 5);
    EXPECT_EQ(t.min, 6);
    EXPECT_EQ(t.sec, 7);
    const RtcDateTime late = rtc_at(3001, 1, 1);
    rtc_set_now(&late);
    clock_clamp_rtc_year();
    rtc_now(&t);
    EXPECT_EQ(t.year, 2999);

    // The save layer sees the same clock through its service table.
    install_save_bridge();
    auto& g = hmts::save::game();
    rtc_set_now(&set);
    console.advance_ns(2'000'000'000);
    clock_update();
    EXPECT_EQ(clock.now.sec, 9);
    EXPECT_EQ(g.clock_now_record(), &clock.now);
    EXPECT_EQ(g.clock_flag(), 1);
    g.set_clock_flag(0);
    EXPECT_EQ(clock.source, 0);
    hmts::save::set_game_services(nullptr);
}

// The interface's theme follows the game's time (the town's clock setting included) once the
// clock holds a time and reads the real-time clock; otherwise it has none from the game.
TEST_F(GameClockTest, InterfaceMinutesFollowTheRunningRealTimeClockOnly) {
    GameClock& clock = game_clock();
    EXPECT_EQ(clock_interface_minutes(), -1); // nothing read yet
    clock.source = 1;
    const RtcDateTime set = rtc_at(2003, 12, 24, 21, 15, 0); // the town's clock, offset from the console's
    rtc_set_now(&set);
    clock_update();
    EXPECT_EQ(clock_interface_minutes(), 21 * 60 + 15);
    clock.stepping = 1; // the debug speed-up runs its own time
    EXPECT_EQ(clock_interface_minutes(), -1);
    clock.stepping = 0;
    own_time(rtc_at(2001, 6, 1, 18, 30, 0)); // the title demo's frozen clock
    EXPECT_EQ(clock_interface_minutes(), -1);
}

TEST_F(GameClockTest, DebugSpeedUpOnTheSecondPad) {
    StateShell shell;
    game_current_state = shell.state();
    graph_setup_lists(shell.state()->graph);
    TwoEndArena* opaque = graph_list(shell.state()->graph, kListOpaque);
    GamePad& pad2 = shell.state()->pads[1];
    GameClock& clock = game_clock();
    clock.source = 1;
    const RtcDateTime start = rtc_at(2001, 6, 1, 10, 0, 0);
    rtc_set_now(&start);
    clock_update();

    // R alone does nothing until A has switched the debug clock on.
    zazivuve_flag = 2;
    pad2.on.buttons = 0x0010;
    clock_update();
    EXPECT_EQ(clock.stepping, 0);
    pad2.on.buttons = 0x8000;
    uint8_t* head = opaque->head;
    clock_update();
    // The same press shows the date-time line, printed into the opaque list.
    EXPECT_EQ(clock.debug_line_shown, 1);
    EXPECT_GT(opaque->head, head);
    const int32_t expected_steps[] = {2, 4, 120, 240};
    const int16_t expected_skip[] = {1, 3, 10, 10};
    for (int i = 0; i < 4; i++) {
        pad2.on.buttons = 0x0010;
        clock_update();
        EXPECT_EQ(clock.stepping, 1);
        EXPECT_EQ(clock.step, expected_steps[i]);
        EXPECT_EQ(debug_reg(1, 3), expected_skip[i]);
    }
    pad2.on.buttons = 0;
    for (int i = 0; i < 15; i++) clock_update(); // 15 x 4 s
    const RtcDateTime reached = clock.now;
    EXPECT_EQ(reached.min, 1);
    // The fifth press hands the reached time to the real-time clock's offset.
    pad2.on.buttons = 0x0010;
    clock_update();
    EXPECT_EQ(clock.stepping, 0);
    EXPECT_EQ(debug_reg(1, 3), 0);
    EXPECT_EQ(rtc_equal_fields(&clock.now, &reached, kRtcAll & ~kRtcWeekday), 1);
    // Level 1 cannot speed up.
    zazivuve_flag = 1;
    clock_update();
    EXPECT_EQ(clock.stepping, 0);
}

} // namespace
