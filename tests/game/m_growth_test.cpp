// Daily town growth over a stored town whose units carry ground classes 0, 2 and 4.
#include "game/m_growth.h"

#include "game/common_block.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

namespace {

using orv::game_test::FakeNeighbours;
using orv::game_test::GrowthTown;
using orv::game_test::rtc_at;
using orv::game_test::ScriptedRandom;

constexpr RtcDateTime kEmptyDate{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFFFF};

int unit(int x, int z) { return z * 16 + x; }

uint16_t pocket(int player, int slot) {
    uint16_t v;
    std::memcpy(&v, common_data.save.players[player] + kPrPockets + 2 * slot, 2);
    return v;
}

class GrowthTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        town = std::make_unique<GrowthTown>();
    }
    // One pass at `now` after a last pass at `last`.
    void pass(const RtcDateTime& last, const RtcDateTime& now) {
        common_data.save.last_growth = last;
        uint8_t hide = 0;
        town_growth_update(&now, &hide);
    }
    FakeNeighbours fakes;
    ScriptedRandom random{7};
    std::unique_ptr<GrowthTown> town;
};

TEST_F(GrowthTest, GrowthDaysBeginAtSixInTheMorning) {
    struct Case {
        RtcDateTime last, now;
        int mode, days;
    };
    const Case cases[] = {
        {rtc_at(2026, 3, 2, 5, 59, 0, 1), rtc_at(2026, 3, 2, 6, 1, 0, 1), 1, 1},
        {rtc_at(2026, 3, 2, 6, 1, 0, 1), rtc_at(2026, 3, 3, 5, 59, 0, 2), -1, 0},
        {rtc_at(2026, 3, 2, 5, 59, 0, 1), rtc_at(2026, 3, 3, 5, 59, 0, 2), 1, 1},
        {rtc_at(2026, 3, 2, 6, 1, 0, 1), rtc_at(2026, 3, 3, 6, 0, 0, 2), 1, 0},
        {rtc_at(2026, 3, 2, 12, 0, 0, 1), rtc_at(2026, 3, 5, 7, 0, 0, 4), 1, 3},
        {rtc_at(2026, 3, 2, 12, 0, 0, 1), rtc_at(2026, 3, 12, 12, 0, 0, 4), 1, 6},
        {kEmptyDate, rtc_at(2026, 3, 2, 12, 0, 0, 1), 0, 0},
        {rtc_at(2026, 3, 3, 12, 0, 0, 2), rtc_at(2026, 3, 3, 11, 0, 0, 2), 2, 0},
        {rtc_at(2026, 3, 3, 12, 0, 0, 2), rtc_at(2026, 3, 2, 12, 0, 0, 1), 2, -1},
    };
    for (const Case& c : cases) {
        RtcDateTime boundary;
        int32_t days = 0;
        EXPECT_EQ(growth_mode(&c.last, &c.now, &boundary, &days), c.mode) << int(c.last.day) << " " << int(c.now.hour);
        EXPECT_EQ(days, c.days) << int(c.last.day) << " " << int(c.now.hour);
    }
}

TEST_F(GrowthTest, SaplingsGrowAsFarAsTheirGround) {
    // One sapling alone in a block of each ground class, ten days after the last pass.
    GrowthTown::items(1, 2)[unit(5, 5)] = 2048; // class 4
    GrowthTown::items(3, 2)[unit(5, 5)] = 2048; // class 2
    GrowthTown::items(5, 2)[unit(5, 5)] = 2048; // class 0
    pass(rtc_at(2026, 4, 1, 12, 0, 0, 3), rtc_at(2026, 4, 11, 12, 0, 0, 6));
    // The grown tree is its column's only one, so the bee quota takes it (2052 -> 94).
    EXPECT_EQ(GrowthTown::items(1, 2)[unit(5, 5)], 94);
    EXPECT_EQ(GrowthTown::items(3, 2)[unit(5, 5)], 2050);
    EXPECT_EQ(GrowthTown::items(5, 2)[unit(5, 5)], 2126);
    // The dead tree goes at the next pass.
    pass(rtc_at(2026, 4, 11, 12, 0, 0, 6), rtc_at(2026, 4, 12, 12, 0, 0, 0));
    EXPECT_EQ(GrowthTown::items(5, 2)[unit(5, 5)], 0);
    EXPECT_EQ(GrowthTown::items(1, 2)[unit(5, 5)], 94);
}

TEST_F(GrowthTest, TreesOfEveryKindGrowDayByDayThroughTheProgramsTable) {
    // The program's own message table answers the tree kinds and the growth chain.
    install_message_services(message_program_table());
    struct Tree {
        int column, row;
        uint16_t code;
        uint16_t days[6]; // after each daily pass
    };
    const Tree trees[] = {
        {1, 2, 2053, {2054, 2055, 2056, 2060, 2060, 2060}}, // fruit: stage 3 jumps to the fruit
        {1, 6, 2132, {2133, 2134, 2135, 2139, 2139, 2139}}, // kind 1 on the bottom row
        {2, 3, 2147, {2148, 2149, 2150, 2151, 2151, 2151}}, // kind 3
        {3, 3, 2048, {2049, 2050, 2050, 2050, 2050, 2050}}, // ground class 2 stops it at stage 2
    };
    for (const Tree& t : trees) GrowthTown::items(t.column, t.row)[unit(5, 5)] = t.code;
    // Trees that wither on the first day take the dead code of their kind.
    GrowthTown::items(2, 2)[unit(5, 5)] = 2132; // kind 1 off the bottom row
    GrowthTown::items(1, 4)[unit(5, 5)] = 2141; // kind 2 on the lowest terrace
    GrowthTown::items(2, 4)[unit(8, 8)] = 2147; // kind 3 beside a grown tree
    GrowthTown::items(2, 4)[unit(9, 8)] = 2151;
    GrowthTown::items(5, 2)[unit(5, 5)] = 2048; // kind 0 on ground of class 0
    for (int day = 0; day < 6; day++) {
        pass(rtc_at(2026, 4, 1 + day, 12, 0, 0, (3 + day) % 7), rtc_at(2026, 4, 2 + day, 12, 0, 0, (4 + day) % 7));
        for (const Tree& t : trees)
            EXPECT_EQ(GrowthTown::items(t.column, t.row)[unit(5, 5)], t.days[day]) << t.code << " day " << day + 1;
        if (day == 0) {
            EXPECT_EQ(GrowthTown::items(2, 2)[unit(5, 5)], 2140);
            EXPECT_EQ(GrowthTown::items(1, 4)[unit(5, 5)], 2146);
            EXPECT_EQ(GrowthTown::items(2, 4)[unit(8, 8)], 2153);
            EXPECT_EQ(GrowthTown::items(5, 2)[unit(5, 5)], 2126);
        }
    }
}

TEST_F(GrowthTest, PickedFruitTreeBearsAgainOnlyOnTheBestGround) {
    for (const int native : {2058, 2066, 2137}) {
        GrowthTown::items(2, 6)[unit(4, 4)] = static_cast<uint16_t>(native);
        GrowthTown::items(4, 6)[unit(4, 4)] = static_cast<uint16_t>(native);
        pass(rtc_at(2026, 4, 1, 12, 0, 0, 3), rtc_at(2026, 4, 3, 12, 0, 0, 5));
        EXPECT_EQ(GrowthTown::items(2, 6)[unit(4, 4)], native + 2) << native;
        EXPECT_EQ(GrowthTown::items(4, 6)[unit(4, 4)], native) << native;
    }
    // One day brings it one code nearer.
    GrowthTown::items(2, 6)[unit(4, 4)] = 2058;
    pass(rtc_at(2026, 4, 1, 12, 0, 0, 3), rtc_at(2026, 4, 2, 12, 0, 0, 4));
    EXPECT_EQ(GrowthTown::items(2, 6)[unit(4, 4)], 2059);
}

TEST_F(GrowthTest, CrowdedSaplingOnTheOddUnitWithers) {
    uint16_t* items = GrowthTown::items(1, 3);
    items[unit(2, 3)] = 2048; // odd
    items[unit(3, 3)] = 2048; // even
    // A sapling beside a grown tree withers on either unit; across the block edge too.
    items[unit(8, 8)] = 2048;
    items[unit(9, 8)] = 2052;
    GrowthTown::items(1, 4)[unit(10, 0)] = 2048;
    items[unit(10, 15)] = 2052;
    pass(rtc_at(2026, 4, 1, 12, 0, 0, 3), rtc_at(2026, 4, 2, 12, 0, 0, 4));
    EXPECT_EQ(items[unit(2, 3)], 2126);
    EXPECT_EQ(items[unit(3, 3)], 2049);
    EXPECT_EQ(items[unit(8, 8)], 2126);
    EXPECT_EQ(GrowthTown::items(1, 4)[unit(10, 0)], 2126);
}

TEST_F(GrowthTest, NewTreesAboveTheBlockCapWither) {
    ScriptedRandom pick(3);
    pick.queue({0.0f});
    uint16_t* items = GrowthTown::items(2, 2);
    // 31 grown trees in rows 0 and 1, two lone saplings further down: 33 trees.
    for (int u = 0; u < 31; u++) items[u] = 2052;
    items[unit(4, 8)] = 2048;
    items[unit(10, 12)] = 2048;
    pass(rtc_at(2026, 4, 1, 12, 0, 0, 3), rtc_at(2026, 4, 2, 12, 0, 0, 4));
    EXPECT_EQ(items[unit(4, 8)], 2126);
    EXPECT_EQ(items[unit(10, 12)], 2049);
    // The grown trees stay: as grown trees or as the quotas' bee, furniture or money variants.
    for (int u = 0; u < 31; u++)
        EXPECT_TRUE(items[u] == 2052 || items[u] == 94 || items[u] == 95 || items[u] == 105) << u;
}

TEST_F(GrowthTest, ClockSetBackGrowsNothingAndSpoilsTurnipsBeforeTheSavedDate) {
    GrowthTown::items(1, 1)[unit(4, 4)] = 2048;
    GrowthTown::items(1, 1)[unit(6, 6)] = 0x2F01;
    common_data.save.save_written = 1;
    common_data.save.header.save_time = rtc_at(2026, 4, 10, 9, 0, 0, 5);
    pass(rtc_at(2026, 4, 10, 12, 0, 0, 5), rtc_at(2026, 4, 11, 8, 0, 0, 6)); // later than the save: daily
    EXPECT_EQ(GrowthTown::items(1, 1)[unit(6, 6)], 0x2F01);
    GrowthTown::items(1, 1)[unit(4, 4)] = 2048;
    const RtcDateTime back = rtc_at(2026, 4, 9, 12, 0, 0, 4);
    pass(rtc_at(2026, 4, 10, 12, 0, 0, 5), back);
    EXPECT_EQ(GrowthTown::items(1, 1)[unit(4, 4)], 2048);
    EXPECT_EQ(GrowthTown::items(1, 1)[unit(6, 6)], 0x2F03);
    EXPECT_TRUE(rtc_equal_fields(&common_data.save.last_growth, &back, 127));
}

TEST_F(GrowthTest, SundayMorningSpoilsEveryTurnip) {
    const auto place = [] {
        GrowthTown::items(3, 4)[unit(1, 1)] = 0x2F00;
        GrowthTown::island(1)[unit(2, 2)] = 0x2F02;
        const uint16_t turnip = 0x2F01;
        std::memcpy(common_data.save.players[2] + kPrPockets + 2 * 3, &turnip, 2);
        std::memcpy(common_data.save.houses[1] + 0x38 + 2216 + 552 * 2 + 2 * 40, &turnip, 2);
    };
    place();
    // Saturday noon to Monday noon: no Sunday 06:00 in between is missed.
    pass(rtc_at(2026, 3, 7, 12, 0, 0, 6), rtc_at(2026, 3, 8, 5, 0, 0, 0));
    EXPECT_EQ(GrowthTown::items(3, 4)[unit(1, 1)], 0x2F00);
    pass(rtc_at(2026, 3, 7, 12, 0, 0, 6), rtc_at(2026, 3, 8, 6, 0, 0, 0));
    EXPECT_EQ(GrowthTown::items(3, 4)[unit(1, 1)], 0x2F03);
    EXPECT_EQ(GrowthTown::island(1)[unit(2, 2)], 0x2F03);
    EXPECT_EQ(pocket(2, 3), 0x2F03);
    uint16_t in_house;
    std::memcpy(&in_house, common_data.save.houses[1] + 0x38 + 2216 + 552 * 2 + 2 * 40, 2);
    EXPECT_EQ(in_house, 0x2F03);
    // The spoiled one lying in the town disappears at the next daily pass; after a Monday no
    // Sunday has passed.
    GrowthTown::items(3, 4)[unit(2, 2)] = 0x2F00;
    pass(rtc_at(2026, 3, 8, 12, 0, 0, 0), rtc_at(2026, 3, 9, 12, 0, 0, 1));
    EXPECT_EQ(GrowthTown::items(3, 4)[unit(1, 1)], 0);
    EXPECT_EQ(GrowthTown::items(3, 4)[unit(2, 2)], 0x2F00);
}

TEST_F(GrowthTest, HoldValueOneOnlyClearsWeedsAndSnowmen) {
    common_data.rt.growth_hold = 1;
    reinterpret_cast<uint8_t*>(&common_data.save)[0x21395] = 1;
    uint16_t* items = GrowthTown::items(1, 1);
    items[0] = 8;
    items[1] = 0xA009;
    items[unit(5, 5)] = 2048;
    const RtcDateTime last = rtc_at(2026, 4, 1, 12, 0, 0, 3);
    pass(last, rtc_at(2026, 4, 5, 12, 0, 0, 0));
    EXPECT_EQ(items[0], 0);
    EXPECT_EQ(items[1], 0);
    EXPECT_EQ(items[unit(5, 5)], 2048);
    EXPECT_TRUE(rtc_equal_fields(&common_data.save.last_growth, &last, 127));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&common_data.save)[0x21395], 1);
    // Snowmen stay in the snow season.
    items[1] = 0xA009;
    pass(last, rtc_at(2026, 12, 20, 12, 0, 0, 0));
    EXPECT_EQ(items[1], 0xA009);
}

TEST_F(GrowthTest, FirstPassAsksForHiddenItemsAndGrowsNothing) {
    GrowthTown::items(1, 1)[unit(5, 5)] = 2048;
    GrowthTown::items(1, 1)[unit(7, 7)] = 2110;
    common_data.save.last_growth = kEmptyDate;
    const RtcDateTime now = rtc_at(2026, 4, 1, 12, 0, 0, 3);
    uint8_t hide = 0;
    town_growth_update(&now, &hide);
    EXPECT_EQ(hide, 0); // raised by the first pass, then used by the placements
    EXPECT_EQ(GrowthTown::items(1, 1)[unit(5, 5)], 2048);
    EXPECT_EQ(GrowthTown::items(1, 1)[unit(7, 7)], 2119); // flowers recover in every mode
    EXPECT_TRUE(rtc_equal_fields(&common_data.save.last_growth, &now, 127));
}

TEST_F(GrowthTest, IslandRowsKeepThreeTrees) {
    ScriptedRandom pick(5);
    pick.queue({0.0f});
    // Row 4: two saplings, two stage-2 trees and one grown tree across both blocks.
    GrowthTown::island(0)[unit(1, 4)] = 2048;
    GrowthTown::island(1)[unit(9, 4)] = 2048;
    GrowthTown::island(0)[unit(5, 4)] = 2050;
    GrowthTown::island(1)[unit(3, 4)] = 2050;
    GrowthTown::island(1)[unit(13, 4)] = 2052;
    const RtcDateTime now = rtc_at(2026, 4, 10, 11, 0, 0, 5);
    pass(rtc_at(2026, 4, 10, 12, 0, 0, 5), now); // set back: nothing grows
    EXPECT_EQ(GrowthTown::island(0)[unit(1, 4)], 2126);
    EXPECT_EQ(GrowthTown::island(1)[unit(9, 4)], 2126);
    EXPECT_EQ(GrowthTown::island(0)[unit(5, 4)], 2050);
    EXPECT_EQ(GrowthTown::island(1)[unit(3, 4)], 2050);
    EXPECT_EQ(GrowthTown::island(1)[unit(13, 4)], 2052);
}

TEST_F(GrowthTest, WeekAndSeasonHelpers) {
    const RtcDateTime sunday = rtc_at(2026, 3, 8, 6, 0, 0, 0), wednesday = rtc_at(2026, 3, 4, 6, 0, 0, 3);
    const RtcDateTime sunday_noon = rtc_at(2026, 3, 8, 12, 0, 0, 0), saturday = rtc_at(2026, 3, 7, 23, 0, 0, 6);
    EXPECT_EQ(growth_week_passed(&sunday, &sunday), 1);
    EXPECT_EQ(growth_week_passed(&wednesday, &saturday), 0);
    EXPECT_EQ(growth_week_passed(&wednesday, &sunday_noon), 1);
    for (const auto& c :
         {std::pair{rtc_at(2026, 12, 9), 0}, std::pair{rtc_at(2026, 12, 10), 1}, std::pair{rtc_at(2027, 1, 15), 1},
          std::pair{rtc_at(2027, 2, 24), 1}, std::pair{rtc_at(2027, 2, 25), 0}})
        EXPECT_EQ(growth_is_snow_season(&c.first), c.second) << int(c.first.month) << "/" << int(c.first.day);
}

} // namespace
