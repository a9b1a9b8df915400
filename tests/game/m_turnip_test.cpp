// Turnip prices: the three patterns with scripted draws, the week update by the clock and the
// price of the day.
#include "support/game/game_harness.h"

#include "game/m_turnip.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace orv::game_test;

class TurnipTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        set_game_now(rtc_at(2001, 5, 13, 9, 0, 0, 0)); // a Sunday
    }
    std::array<int, 6> selling() const {
        std::array<int, 6> p{};
        for (int d = 1; d <= 6; d++) p[d - 1] = turnip_record().price[d];
        return p;
    }
    ScriptedRandom random{7};
};

TEST_F(TurnipTest, FallingWeekTakesEightyToNinetyFivePercentOfTheDayBefore) {
    turnip_record().price[0] = 100;
    turnip_record().pattern = 0;
    // Pattern draw 0.95 (0.5 + 0.3 passed: pattern 2), then the lowest factor every day.
    random.queue({0.95f, 0, 0, 0, 0, 0, 0});
    turnip_new_prices();
    EXPECT_EQ(turnip_record().pattern, 2);
    EXPECT_EQ(selling(), (std::array<int, 6>{80, 64, 51, 40, 32, 26}));
    // The highest factor (just below 0.95): 95, 90.25, 85.74, 81.45, 77.38, 73.51 truncated, a hair lower.
    random.queue({0.95f, 0.99999f, 0.99999f, 0.99999f, 0.99999f, 0.99999f, 0.99999f});
    turnip_new_prices();
    EXPECT_EQ(selling(), (std::array<int, 6>{94, 90, 85, 81, 77, 73}));
    // Any draws: each day between 80 % and 95 % of the day before (truncation loses under one).
    for (int week = 0; week < 200; week++) {
        turnip_record().pattern = 1;
        random.queue({0.99f});
        turnip_new_prices();
        int before = 100;
        for (int p : selling()) {
            EXPECT_GE(p, static_cast<int>(0.8 * before) - 1);
            EXPECT_LE(p, static_cast<int>(0.95 * (before + 1)));
            before = p;
        }
    }
}

TEST_F(TurnipTest, RisingWeekGrowsWithoutSlumpsAndSlumpsStayUnderTheFloor) {
    turnip_record().price[0] = 100;
    turnip_record().pattern = 2;
    // Pattern draw 0.7 (0.6 passed, 0.1 below 0.3: pattern 1); no slump at any test.
    random.queue({0.7f, 0.5f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f});
    turnip_new_prices();
    EXPECT_EQ(turnip_record().pattern, 1);
    // Single precision: 1.05 x 100 is 104.99999, then x 1.06, 1.07 ... 1.10, each truncated.
    float x = 1.05f * 100.0f;
    std::array<int, 6> want{};
    want[0] = static_cast<int>(x);
    float g = 1.06f;
    for (int d = 1; d < 6; d++) {
        x = g * x;
        g = g + 0.01f;
        want[d] = static_cast<int>(x);
    }
    EXPECT_EQ(want[0], 104);
    EXPECT_EQ(selling(), want);
    // An early slump (below 0.1) starts at 70 % of the base; a slump later falls to 70 % of the day
    // before; every slump day is at most 80 % of the base.
    random.queue({0.7f, 0.05f, 0.01f, 0.99f, 0.99f, 0.99f, 0.99f});
    turnip_new_prices();
    EXPECT_EQ(turnip_record().price[1], 70);
    EXPECT_EQ(turnip_record().price[2], 49);
    EXPECT_LE(turnip_record().price[2], 80);
    EXPECT_EQ(turnip_record().price[3], 51); // 49 x 1.05 = 51.45 after a slump grows by 1.05 first
}

TEST_F(TurnipTest, SpikeWeekShowsEightTimesTheBaseOnAWeekday) {
    turnip_record().price[0] = 100;
    for (int day = 1; day <= 5; day++) {
        turnip_record().pattern = 0;
        // Pattern 0, the pattern-1 draws without slumps, then the spike day 1 + int(5 r).
        random.queue({0.1f, 0.5f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f, (day - 1) / 5.0f + 0.01f});
        turnip_new_prices();
        EXPECT_EQ(turnip_record().pattern, 0);
        for (int d = 1; d <= 6; d++) EXPECT_EQ(turnip_record().price[d] == 800, d == day) << day << " " << d;
    }
    for (int week = 0; week < 300; week++) {
        turnip_record().pattern = 1;
        random.queue({0.3f});
        turnip_new_prices();
        EXPECT_NE(turnip_record().price[6], 800);
    }
}

TEST_F(TurnipTest, WeekUpdateFollowsTheClock) {
    random.queue({0.5f, 0.95f});
    turnip_new_week(); // Sunday 13 May 2001: base 100, a falling week
    const TurnipRecord first = turnip_record();
    EXPECT_EQ(first.price[0], 100);
    EXPECT_EQ(first.week.day, 13);
    EXPECT_EQ(first.week.hour, 0);
    EXPECT_EQ(first.week.weekday, 0);
    EXPECT_EQ(turnip_price_today(), 100); // Sunday's price is the base
    // Wednesday: nothing changes.
    set_game_now(rtc_at(2001, 5, 16, 20, 0, 0, 3));
    turnip_week_update();
    EXPECT_EQ(std::memcmp(&turnip_record(), &first, sizeof first), 0);
    EXPECT_EQ(turnip_price_today(), first.price[3]);
    // The next Sunday: a new week with a new base price.
    set_game_now(rtc_at(2001, 5, 20, 0, 0, 0, 0));
    random.queue({0.9f, 0.2f});
    turnip_week_update();
    EXPECT_EQ(turnip_record().price[0], 124); // (0.4 x 0.6 + 1) x 100
    EXPECT_EQ(turnip_record().week.day, 20);
    // The same Sunday again: the same base, the week's prices drawn again.
    random.queue({0.95f});
    turnip_week_update();
    EXPECT_EQ(turnip_record().price[0], 124);
    EXPECT_EQ(turnip_record().pattern, 2);
    // Clock back a few days keeps the week; more than a week starts a new one.
    const TurnipRecord kept = turnip_record();
    set_game_now(rtc_at(2001, 5, 15, 12, 0, 0, 2));
    turnip_week_update();
    EXPECT_EQ(std::memcmp(&turnip_record(), &kept, sizeof kept), 0);
    set_game_now(rtc_at(2001, 5, 12, 12, 0, 0, 6));
    random.queue({0.5f, 0.95f});
    turnip_week_update();
    EXPECT_EQ(turnip_record().week.day, 6);
    EXPECT_EQ(turnip_price_today(), turnip_record().price[6]);
}

} // namespace
