// The command line's --time and --date set where the game's clock starts, and --fixed-step makes
// each frame 1/60 s of it: the program's command line and fixed frame clock under the game's clock
// and the town's daily pass, frame by frame as the frame loop runs them.
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_field_make.h"
#include "game/m_growth.h"
#include "game/m_time.h"
#include "port/core/globals.h"
#include "port/main/command_line.h"
#include "port/main/fixed_step.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

void expect_at(const RtcDateTime& t, const RtcDateTime& want, const char* what) {
    EXPECT_TRUE(rtc_equal_fields(&t, &want, kRtcAll))
        << what << ": " << t.year << "-" << +t.month << "-" << +t.day << " " << +t.hour << ":" << +t.min << ":"
        << +t.sec << " weekday " << +t.weekday;
}

// n frames: the frame clock steps at each frame's end and the game clock reads it at the next.
void frames(int n) {
    for (int i = 0; i < n; i++) {
        hmts::fixed_step_advance();
        clock_update();
    }
}

// A run with --time 10:00 and --date 6/10/2003 on the fixed frame clock: its clock starts at
// 10:00:00 and reaches 10:01 after 3,600 frames; the town's pass of a field built half a minute
// in does not see the clock set back when a later field is built, so the day's placements are
// not made again.
TEST(ClockOverride, AFixedStepRunStartsAtTheGivenTimeAndItsClockRunsOn) {
    hmts::reset_globals();
    std::vector<std::string> args{"orvelan", "--time", "10:00", "--date", "6/10/2003", "--fixed-step"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    hmts::LaunchOptions launch;
    ASSERT_EQ(hmts::parse_command_line(static_cast<int>(argv.size()), argv.data(), launch), 0);
    ASSERT_TRUE(pc_fixed_step);
    hmts::fixed_step_install();

    FakeNeighbours fakes;
    ScriptedRandom random{7};
    town_with_players(1);
    common_data.save.header.scene = kFieldTownScene;
    common_data.save.last_growth = kRtcEmpty;
    game_clock().source = 1;
    clock_init();
    expect_at(game_clock().now, rtc_at(2003, 6, 10, 10, 0, 0, 2), "the start");

    frames(1800);
    expect_at(game_clock().now, rtc_at(2003, 6, 10, 10, 0, 30, 2), "half a minute in");
    town_daily_update();
    const RtcDateTime first = common_data.save.last_growth;
    expect_at(first, rtc_at(2003, 6, 10, 10, 0, 30, 2), "the first pass");

    frames(1800);
    expect_at(game_clock().now, rtc_at(2003, 6, 10, 10, 1, 0, 2), "after 3,600 frames");
    frames(100);
    town_daily_update();
    expect_at(common_data.save.last_growth, first, "a later field's pass: nothing to do, the clock did not go back");
    // An hour on the clock runs past the given hour.
    frames(216'000);
    expect_at(game_clock().now, rtc_at(2003, 6, 10, 11, 1, 1, 2), "an hour later");
    hmts::reset_globals();
}

} // namespace
