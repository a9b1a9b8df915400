// The town evaluation and the morning items over a synthetic stored town layout (and a built
// town field for the drop-off window).
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_field_make.h"
#include "game/m_growth_place.h"
#include "game/m_morning_item.h"
#include "game/m_time.h"
#include "game/m_town_eval.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// Puts n codes into a block from unit `first` on.
void put(int column, int row, uint16_t code, int n, int first = 0) {
    // A block is a flat run of 256 units, with x in the low four bits of the index and z above
    // them. Nothing is checked here, so first + n must not pass 256. Code 0 empties units.
    for (int i = 0; i < n; i++) town_block(column, row)[first + i] = code;
}

class TownEval : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        // The streak has its own reset call; without it a count from an earlier test could carry
        // over.
        town_eval_reset_streak();
        game_clock().now = rtc_at(2001, 7, 10, 10);
    }
    // Releases the field that the drop-off test builds; the other tests run it as well.
    void TearDown() override { field_release(); }
    // Every block good (12 trees) or fair (9 trees).
    void all_blocks(int trees) {
        // The evaluated town is columns 1 to 5 by rows 1 to 6, 30 blocks in all. The trees fill
        // units 0 up, so the last unit of a block stays free for litter.
        for (int r = 1; r <= 6; r++)
            for (int c = 1; c <= 5; c++) put(c, r, 2052, trees);
    }
    FakeNeighbours fakes;
    ScriptedRandom random{13};
};

TEST_F(TownEval, BlocksRankAndTheScore) {
    // Twelve trees with three weeds and one flower still make a good block, worth one point. The
    // runs start at 0, 100 and 200 so that they do not overwrite each other.
    put(2, 2, 2052, 12);
    put(2, 2, 8, 3, 100);
    put(2, 2, 2110, 1, 200);
    town_eval_update();
    EXPECT_EQ(town_eval_score(), 1);
    EXPECT_EQ(town_eval_rank(), 1);
    put(2, 2, 9, 1, 150); // four weeds, one flower: nothing
    town_eval_update();
    EXPECT_EQ(town_eval_score(), 0);
    EXPECT_EQ(town_eval_rank(), 0);
    // With all 30 blocks alike, the score shows what one block is worth: 12 trees are good (30
    // points), 9 or 15 are fair at half a point each (15), and 8 or 18 give nothing.
    struct Row {
        int trees, score, rank;
    } rows[] = {{12, 30, 6}, {9, 15, 5}, {8, 0, 0}, {18, 0, 0}, {15, 15, 5}};
    for (const Row& row : rows) {
        common_block_clear();
        all_blocks(row.trees);
        town_eval_update();
        EXPECT_EQ(town_eval_score(), row.score) << row.trees;
        EXPECT_EQ(town_eval_rank(), row.rank) << row.trees;
    }
    // The steps sit on both sides of the rank limits: ranks 1 to 6 begin at scores 1, 3, 5, 8, 13
    // and 17.
    struct Step {
        int score, rank;
    } steps[] = {{0, 0}, {1, 1},  {2, 1},  {3, 2},  {4, 2},  {5, 3}, {7, 3},
                 {8, 4}, {12, 4}, {13, 5}, {16, 5}, {17, 6}, {30, 6}};
    for (const Step& s : steps) EXPECT_EQ(town_eval_rank_of(s.score), s.rank) << s.score;
    // Dead trees and variants count as trees.
    common_block_clear();
    // Six of each kind: neither alone reaches the 9 trees of a fair block, so the point proves
    // that both are counted together.
    put(1, 1, 2126, 6);
    put(1, 1, 105, 6, 50);
    town_eval_update();
    EXPECT_EQ(town_eval_score(), 1);
}

TEST_F(TownEval, FiveLitterItemsHoldTheRankAtZeroUntilAllAreGone) {
    all_blocks(12);
    for (int i = 0; i < 4; i++) town_unit(1 + i, 6, 15, 15) = 0x250E;
    town_eval_update();
    EXPECT_EQ(town_eval_score(), 26); // four littered blocks are not good, the score stands
    // The fifth item, of another litter code and in another block, brings the town total to the
    // limit. From here a flag holds the rank at 0.
    town_unit(5, 5, 15, 15) = 0x2510;
    town_eval_update();
    EXPECT_EQ(town_eval_rank(), 0);
    EXPECT_EQ(town_eval_litter_flag(), 1);
    // One item is left, well under five, but the flag is cleared only at a total of zero.
    for (int i = 0; i < 4; i++) town_unit(1 + i, 6, 15, 15) = 0;
    town_eval_update();
    EXPECT_EQ(town_eval_rank(), 0);
    int32_t rank = -1, column = -1, row = -1;
    // Answer 0 is the litter advice, and it points at the block that still holds an item.
    EXPECT_EQ(town_eval_advice(&rank, &column, &row), 0);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 5);
    town_unit(5, 5, 15, 15) = 0;
    town_eval_update();
    EXPECT_EQ(town_eval_rank(), 6);
    EXPECT_EQ(town_eval_litter_flag(), 0);
}

TEST_F(TownEval, LitterInTheDropOffWindowNeverCounts) {
    FieldFixture fix{fakes};
    fix.model(1, 0);
    fix.model(kFieldEmptyModel, 0);
    fix.layout(1, {});
    const uint16_t plain = fix.row(1, 1, 39);
    const uint16_t drop = fix.row(1, 1, 12); // kind 12 carries the drop-off flag
    // The grid index is column + 7 * row, so the drop-off row lands at column 3, row 4, the block
    // that drop_off_find must report.
    fix.town(plain, {{3 + 7 * 4, drop}});
    all_blocks(12);
    town_unit(3, 4, 9, 9) = 0x583B;
    // Five items are exactly enough to hold the rank at 0 if the window were not left out.
    for (int i = 0; i < 5; i++) town_unit(3, 4, 5 + i, 5 + i % 2) = 0x250F; // inside x 5-9, z 5-9
    // The field must be built before the evaluation, since the drop-off window is looked up in it.
    // The asserts stop the test if that setup fails, because the later checks would then mean
    // nothing.
    ASSERT_NE(fix.make(7), nullptr);
    DropOffArea area;
    drop_off_find(&area);
    ASSERT_EQ(area.column, 3);
    EXPECT_EQ(area.row, 4);
    EXPECT_EQ(area.x, 9);
    town_eval_update();
    EXPECT_EQ(town_eval_rank(), 6);
    EXPECT_EQ(town_eval_litter_flag(), 0);
    // Outside the window (x 4) they count.
    for (int i = 0; i < 5; i++) town_unit(3, 4, 5 + i, 5 + i % 2) = 0;
    // One unit left of the window, over the same z range of 5 to 9, the same five items bring the
    // rank down to 0.
    for (int i = 0; i < 5; i++) town_unit(3, 4, 4, 5 + i) = 0x250F;
    town_eval_update();
    EXPECT_EQ(town_eval_rank(), 0);
}

TEST_F(TownEval, TopRankStreak) {
    all_blocks(12);
    // The first day at rank 6 only dates the streak, so the count is the day less one: 0 on the
    // 1st and 15 on the 16th, when the streak is done. The 17th shows that the count stops at 15.
    for (int day = 1; day <= 17; day++) {
        game_clock().now = rtc_at(2001, 7, day, 10);
        town_eval_update();
        EXPECT_EQ(town_eval_streak_count(), day - 1 < 15 ? day - 1 : 15) << day;
        EXPECT_EQ(town_eval_streak_done(), day >= 16) << day;
    }
    // A second evaluation on the same day adds nothing; a day below rank 6 resets.
    town_eval_update();
    EXPECT_EQ(town_eval_streak_count(), 15);
    put(1, 1, 0, 12);
    game_clock().now = rtc_at(2001, 7, 18, 10);
    town_eval_update();
    EXPECT_EQ(town_eval_rank(), 6);                                // 29 good blocks
    // b = 0 would be block 1,1, already emptied above, so the loop starts at 1 and empties 13
    // more: 29 - 13 = 16, one short of rank 6. The count drops to 0 although the 18th has been
    // evaluated before.
    for (int b = 1; b < 14; b++) put(b % 5 + 1, b / 5 + 1, 0, 12); // 16 good blocks left
    town_eval_update();
    EXPECT_EQ(town_eval_rank(), 5);
    EXPECT_EQ(town_eval_streak_count(), 0);
    // A streak date after now (the clock was put back) starts again at 0.
    all_blocks(12);
    // Dates the streak on the 18th again, so that setting the clock back to the 12th leaves that
    // date in the future.
    town_eval_update();
    game_clock().now = rtc_at(2001, 7, 12, 10);
    town_eval_update();
    EXPECT_EQ(town_eval_streak_count(), 0);
}

TEST_F(TownEval, AdvicePointsAtTheWorstBlock) {
    all_blocks(12);
    put(4, 3, 0, 12);     // too few trees
    put(2, 5, 9, 6, 100); // too many weeds
    put(3, 6, 0, 12);     // row 6: no tree advice
    int32_t rank = -1, column = 0, row = 0;
    // No update is called first, so the advice must judge the blocks itself. Missing trees (1) are
    // reported before weeds (3); once the trees at 4,3 are back, the weeds at 2,5 come up.
    EXPECT_EQ(town_eval_advice(&rank, &column, &row), 1);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(row, 3);
    put(4, 3, 2052, 12);
    EXPECT_EQ(town_eval_advice(&rank, &column, &row), 3);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(town_eval_streak_count(), 0);
    put(2, 5, 0, 6, 100);
    put(3, 6, 2052, 12);
    // Answer 4 means there is nothing to improve; the rank is still filled in, and column 0 names
    // no block.
    EXPECT_EQ(town_eval_advice(&rank, &column, &row), 4);
    EXPECT_EQ(rank, 6);
    EXPECT_EQ(column, 0);
}

class MorningItems : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        game_clock().now = rtc_at(2001, 12, 20, 8, 5);
    }
    int items_in(int column, int row) {
        int n = 0;
        for (int u = 0; u < 256; u++) n += town_block(column, row)[u] == 0x2805;
        return n;
    }
    int all_items() {
        int n = 0;
        for (int r = 1; r <= 6; r++)
            for (int c = 1; c <= 5; c++) n += items_in(c, r);
        return n;
    }
    FakeNeighbours fakes;
    ScriptedRandom random{17};
};

TEST_F(MorningItems, BatchSizeByTheFirstLookOfTheDay) {
    const RtcDateTime yesterday = rtc_at(2001, 12, 19, 20);
    // The batch shrinks by one each quarter hour from 8:00: five until 8:14, four from 8:15, one
    // at 9:10 and none by 9:20 or before 8:00. A last look earlier on the same day gives nothing
    // unless the new-day mark is set.
    struct Row {
        int hour, minute, mark, count;
        bool same_day;
    } rows[] = {
        {8, 5, 0, 5, false},  {8, 14, 0, 5, false}, {8, 15, 0, 4, false}, {8, 44, 0, 3, false}, {8, 50, 0, 2, false},
        {9, 10, 0, 1, false}, {9, 20, 0, 0, false}, {7, 59, 0, 0, false}, {8, 5, 0, 0, true},   {8, 5, 1, 5, true},
    };
    for (const Row& row : rows) {
        const RtcDateTime now = rtc_at(2001, 12, 20, row.hour, row.minute);
        const RtcDateTime last = row.same_day ? rtc_at(2001, 12, 20, 7) : yesterday;
        EXPECT_EQ(morning_item_count(last, now, row.mark), row.count) << row.hour << ":" << row.minute;
    }
    // Quarter borders are counted, not elapsed time. From 8:50 to 10:00 is 70 minutes, but it runs
    // from quarter 35 to quarter 40 of the day and gives 5; a single minute over midnight gives 1.
    struct Quarter {
        RtcDateTime now, last;
        int quarters;
    } quarters[] = {
        {rtc_at(2001, 12, 20, 8, 14), rtc_at(2001, 12, 20, 8, 0), 0},
        {rtc_at(2001, 12, 20, 10, 0), rtc_at(2001, 12, 20, 8, 50), 5},
        {rtc_at(2001, 12, 21, 0, 0), rtc_at(2001, 12, 20, 23, 59), 1},
        {rtc_at(2001, 12, 20, 8, 0), rtc_at(2001, 12, 20, 8, 0), 0},
    };
    for (const Quarter& q : quarters) EXPECT_EQ(morning_item_quarters(q.now, q.last), q.quarters);
    // The record packs to the quarter and keeps the mark.
    morning_item_set_new_day_mark(1);
    morning_item_record_set(rtc_at(2001, 12, 20, 9, 47, 12));
    const RtcDateTime back = morning_item_record();
    EXPECT_EQ(back.year, 2001);
    EXPECT_EQ(back.month, 12);
    EXPECT_EQ(back.day, 20);
    EXPECT_EQ(back.hour, 9);
    EXPECT_EQ(back.min, 45);
    // The time stored above carried no weekday, so this Thursday was worked out from the date when
    // the record was unpacked.
    EXPECT_EQ(back.weekday, 4);
    EXPECT_EQ(morning_item_new_day_mark(), 1);
}

TEST_F(MorningItems, PlacingSkipsThePlayersColumnAndRow) {
    for (int r = 1; r <= 6; r++)
        for (int c = 1; c <= 5; c++) town_unit(c, r, 5, 5) = 2060;
    // The arguments are the number of items and the player's column and row. Ten rounds give the
    // random choice many chances to land in column 3 or row 4 if they were not skipped.
    for (int round = 0; round < 10; round++) morning_item_place(5, 3, 4);
    EXPECT_GT(all_items(), 0);
    for (int r = 1; r <= 6; r++) EXPECT_EQ(items_in(3, r), 0);
    for (int c = 1; c <= 5; c++) EXPECT_EQ(items_in(c, 4), 0);
    for (int r = 1; r <= 6; r++)
        for (int c = 1; c <= 5; c++)
            for (int u = 0; u < 256; u++) {
                if (town_block(c, r)[u] != 0x2805) continue;
                const int x = u & 15, z = u >> 4;
                // Only the units to the left and right of the tree at 5,5 and the three below it
                // may receive an item, never the row above.
                EXPECT_TRUE((z == 5 && (x == 4 || x == 6)) || (z == 6 && x >= 4 && x <= 6)) << x << "," << z;
            }
}

TEST_F(MorningItems, ColumnZeroTreesGetNothingOnTheirLeft) {
    town_unit(2, 2, 0, 5) = 2052;
    town_unit(2, 2, 15, 15) = 2052; // the bottom-right unit is never a candidate
    for (int round = 0; round < 40; round++) morning_item_place(1, 0, 0);
    // These two units sit just before the tree's own row and the row below it in the flat block,
    // at indexes 79 and 95. An x of -1 without a check would wrap into them.
    EXPECT_EQ(town_unit(2, 2, 15, 4), 0);
    EXPECT_EQ(town_unit(2, 2, 15, 5), 0);
    // The sum equals three items only if all three allowed units are filled. Forty single
    // placements are far more than needed, and the surplus must place nothing.
    EXPECT_EQ(town_unit(2, 2, 1, 5) + town_unit(2, 2, 0, 6) + town_unit(2, 2, 1, 6), 3 * 0x2805);
    EXPECT_EQ(items_in(2, 2), 3);
}

TEST_F(MorningItems, QuartersRemoveItemsOutsideThePlayersBlock) {
    for (int i = 0; i < 20; i++) town_unit(1 + i % 5, 1 + i / 5, i, 2) = 0x2805;
    for (int i = 0; i < 3; i++) town_unit(3, 5, i, 9) = 0x2805;
    town_unit(4, 6, 1, 1) = 0x2805;
    // Flags are indexed by block, (row - 1) * 5 + column - 1, then by z, with one bit for each x:
    // here block 4,6 and unit 1,1.
    common_data.save.unit_flags[5 * 5 + 3][1] = 1 << 1; // a flagged one stays
    // The request for 30 exceeds the 20 items that may go, so the removal must also end when
    // nothing is left to take. The three in the player's block 3,5 and the flagged one remain.
    morning_item_decay(30, 3, 5);
    EXPECT_EQ(all_items(), 4);
    EXPECT_EQ(items_in(3, 5), 3);
    EXPECT_EQ(town_unit(4, 6, 1, 1), 0x2805);
    // Spread: five removals over blocks of 4, 1 and 1 items: one pass takes one from each, then
    // the big block alone is left for the other two.
    common_block_clear();
    for (int i = 0; i < 4; i++) town_unit(1, 1, i, 0) = 0x2805;
    town_unit(2, 1, 0, 0) = 0x2805;
    town_unit(3, 1, 0, 0) = 0x2805;
    morning_item_decay(5, 0, 0);
    EXPECT_EQ(all_items(), 1);
    EXPECT_EQ(items_in(1, 1), 1);
    // The day start removes by the quarters passed, for every block.
    common_block_clear();
    put(1, 1, 0x2805, 4);
    morning_item_record_set(rtc_at(2001, 12, 20, 7, 0));
    // 7:00 to 7:31 crosses two quarter borders, so two of the four items go. The day is unchanged,
    // so the mark stays 0; the next call falls on a new day, which clears the rest and sets the
    // mark.
    game_clock().now = rtc_at(2001, 12, 20, 7, 31);
    morning_item_catch_up();
    EXPECT_EQ(items_in(1, 1), 2);
    EXPECT_EQ(morning_item_new_day_mark(), 0);
    game_clock().now = rtc_at(2001, 12, 21, 7, 0);
    morning_item_catch_up();
    EXPECT_EQ(items_in(1, 1), 0);
    EXPECT_EQ(morning_item_new_day_mark(), 1);
    // Without the town event the frame step does nothing.
    put(1, 1, 0x2805, 4);
    const Vec3f p{700.0f, 0.0f, 700.0f};
    // A new day with many quarters passed: had the step acted, the four items would not all be
    // there.
    game_clock().now = rtc_at(2001, 12, 22, 12, 0);
    morning_item_step(&p);
    EXPECT_EQ(items_in(1, 1), 4);
}

} // namespace

namespace {

TEST_F(TownEval, DebugLinesShowTheTotalsAndHiddenItems) {
    put(1, 1, 2052, 12);
    put(1, 1, 2110, 2, 50);
    put(2, 1, 2052, 9);
    put(3, 1, 8, 4);
    town_eval_update();
    RecordingPrinter printer;
    town_eval_debug_print(printer.get());
    // Asserted, not expected, because the lines are indexed next.
    ASSERT_EQ(printer.lines.size(), 3u);
    // Totals of trees (12 + 9), flowers and weeds. The next line counts good, fair and other
    // blocks, which add up to 30, and the last one shows the rank.
    EXPECT_EQ(printer.lines[0], "3,14,f03296ff:0021 0002 0004");
    EXPECT_EQ(printer.lines[1], "3,15,f03296ff: 01 01 28");
    EXPECT_EQ(printer.lines[2], "3,16,f03296ff: 01");
    // Hidden items: flagged fossils and furniture by block.
    town_unit(2, 3, 4, 4) = 0x2511;
    town_unit(2, 3, 5, 4) = 0x2511;
    town_unit(4, 1, 0, 0) = 0x15B4;
    town_unit(4, 1, 1, 0) = 0x2511; // not flagged
    // Bits 4 and 5 at z 4 flag the two fossils in block 2,3; the next line flags only x 0 in block
    // 4,1, so the fossil beside the furniture stays uncounted and the total is 3.
    common_data.save.unit_flags[2 * 5 + 1][4] = (1 << 4) | (1 << 5);
    common_data.save.unit_flags[3][0] = 1;
    EXPECT_EQ(growth_debug_count_hidden(), 3);
    RecordingPrinter hidden;
    growth_debug_print_hidden(hidden.get());
    // The second part starts at cell 20, right where the first ends: one recorded line.
    ASSERT_EQ(hidden.lines.size(), 1u);
    // Each part gives a count and then the blocks as column and row digits: two fossils in 23, one
    // piece of furniture in 41. Unused places show 00.
    EXPECT_EQ(hidden.lines[0], "3,17,f03232ff:   2 23 00 00 00 00    1 41 00 00");
}

} // namespace
