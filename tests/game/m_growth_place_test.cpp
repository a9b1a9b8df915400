// Daily town placements over a synthetic stored town layout.
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_growth.h"
#include "game/m_growth_place.h"
#include "game/m_snowman.h"
#include "game/m_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

using namespace orv::game_test;

int count_codes(uint16_t lo, uint16_t hi) {
    int n = 0;
    for (auto& b : common_data.save.town_items)
        for (uint16_t c : b) n += c >= lo && c <= hi;
    return n;
}
int count_in_block(int column, int row, uint16_t lo, uint16_t hi) {
    int n = 0;
    for (int u = 0; u < 256; u++) n += town_block(column, row)[u] >= lo && town_block(column, row)[u] <= hi;
    return n;
}

class Placements : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        game_clock().now = rtc_at(2001, 7, 10, 10);
    }
    FakeNeighbours fakes;
    ScriptedRandom random{11};
    GoodsFixture goods;
    GrowthZoneMap map{};
};

TEST_F(Placements, WeedsFivePerSixOClockOnlyOffTheNoPlantingMap) {
    struct Row {
        RtcDateTime boundary, now;
        int weeds;
    } rows[] = {
        // Last pass July 10 10:00: the boundary is the next 06:00, July 11.
        {rtc_at(2001, 7, 11, 6), rtc_at(2001, 7, 13, 7), 15},
        {rtc_at(2001, 7, 11, 6), rtc_at(2001, 7, 13, 5), 10},
        {rtc_at(2001, 7, 11, 6), rtc_at(2001, 7, 11, 9), 5},
        {rtc_at(2001, 7, 11, 6), rtc_at(2001, 7, 12, 6), 10},
    };
    for (const Row& row : rows) EXPECT_EQ(growth_weeds_due(row.now, row.boundary), row.weeds);
    // A town hall (kind 4) and a big tree: their rectangles stay free of weeds.
    town_unit(3, 3, 8, 8) = 0x5800;
    town_unit(1, 1, 0, 0) = 2052;
    growth_zone_map_build(map);
    growth_weeds_place(rows[0].now, rows[0].boundary, map);
    EXPECT_EQ(count_codes(8, 10), 15);
    for (int z = 6; z <= 10; z++)
        for (int x = 7; x <= 10; x++) EXPECT_EQ(town_unit(3, 3, x, z), z == 8 && x == 8 ? 0x5800 : 0) << x << "," << z;
    // The tree's own unit; its rectangle lies north of it, outside the town.
    EXPECT_EQ(map[0][0], 1);
    // Rectangles reach into neighbouring blocks but not past the town's edge.
    std::memset(map, 0, sizeof map);
    common_block_clear();
    town_unit(2, 2, 0, 0) = 0x5805; // kind 8: dx -3..1, dz -4..2
    growth_zone_map_build(map);
    EXPECT_TRUE(map[0][12] & (1 << 13)); // block (1, 1), unit (13, 12)
    EXPECT_TRUE(map[6][2] & (1 << 1));   // block (2, 2), unit (1, 2)
    EXPECT_FALSE(map[6][3] & (1 << 0));
}

TEST_F(Placements, RocksAndMoneyItemsFollowTheirRecords) {
    GrowthSpot* spots = growth_spots();
    rocks_choose(spots);
    for (int i = 5; i < 10; i++) EXPECT_FALSE(growth_spot_valid(spots[i]));
    rock_pick_apply(spots, 0);
    EXPECT_EQ(count_codes(106, 111), 0);
    town_unit(4, 2, 5, 6) = 101;
    rocks_choose(spots);
    for (int i = 5; i < 10; i++) {
        EXPECT_EQ(spots[i].column, 4);
        EXPECT_EQ(spots[i].row, 2);
        EXPECT_EQ(spots[i].x, 5);
        EXPECT_EQ(spots[i].z, 6);
    }
    rock_pick_apply(spots, 1);
    EXPECT_EQ(town_unit(4, 2, 5, 6), 108);
    rock_pick_apply(spots, 1); // stays picked
    EXPECT_EQ(town_unit(4, 2, 5, 6), 108);
    spots[2] = {2, 3, 4, 4};
    money_item_place(spots, 2);
    EXPECT_EQ(town_unit(2, 3, 4, 4), 92);
    spots[3] = {9, 3, 4, 4}; // invalid: emptied
    money_item_place(spots, 3);
    EXPECT_EQ(spots[3].column, 0);
    rocks_and_money_revert_all();
    EXPECT_EQ(town_unit(4, 2, 5, 6), 101);
    EXPECT_EQ(town_unit(2, 3, 4, 4), 0);
    // Saving with nothing applied empties the current player's two records.
    common_data.rt.player_no = 1;
    rocks_and_money_revert_for_save();
    EXPECT_EQ(spots[6].column, 0);
    EXPECT_EQ(spots[1].column, 0);
    EXPECT_EQ(spots[5].column, 4);
}

TEST_F(Placements, MoneySpotsAndHiddenFurnitureAvoidTakenUnits) {
    growth_zone_map_build(map);
    int32_t hide = 1;
    growth_money_spots_choose(growth_spots(), &hide, map);
    EXPECT_EQ(hide, 0);
    std::set<int> hidden_blocks;
    for (int b = 0; b < 30; b++)
        for (int u = 0; u < 256; u++) {
            const uint16_t c = common_data.save.town_items[b][u];
            if (c == 0) continue;
            EXPECT_TRUE(c >= 0x15B0 && c <= 0x17AB && (c - 0x15B0) % 4 == 0) << c;
            EXPECT_TRUE(common_data.save.unit_flags[b][u >> 4] & (1 << (u & 15)));
            hidden_blocks.insert(b);
        }
    EXPECT_EQ(hidden_blocks.size(), 3u);
    for (int i = 0; i < 5; i++) {
        const GrowthSpot& s = growth_spots()[i];
        ASSERT_TRUE(growth_spot_valid(s));
        EXPECT_EQ(town_unit(s.column, s.row, s.x, s.z), 0);
        EXPECT_TRUE(map[(s.row - 1) * 5 + s.column - 1][s.z] & (1 << s.x));
    }
    // One block with six free units: five spots, then one hidden item in the last unit; the block
    // leaves the choice once its free units are gone and the other codes are not placed.
    common_block_clear();
    std::memset(map, 0, sizeof map);
    for (auto& b : common_data.save.town_items)
        for (uint16_t& c : b) c = 0x2200;
    for (int x = 0; x < 6; x++) town_unit(2, 5, x, 9) = 0;
    hide = 1;
    growth_money_spots_choose(growth_spots(), &hide, map);
    EXPECT_EQ(hide, 0);
    EXPECT_EQ(count_in_block(2, 5, 0x15B0, 0x17AB), 1);
    EXPECT_EQ(count_in_block(2, 5, 0, 0), 5); // the spots are records, their units stay empty
}

TEST_F(Placements, VariantQuotas) {
    // Columns 1-4 have grown trees, column 5 none.
    for (int c = 1; c <= 4; c++) town_unit(c, 2, 3, 3) = 2052, town_unit(c, 5, 7, 7) = 2145;
    variant_quotas(0, 0x1F, 30);
    for (int c = 1; c <= 4; c++) EXPECT_EQ(count_in_block(c, 2, 94, 94) + count_in_block(c, 5, 122, 122), 1) << c;
    EXPECT_EQ(count_codes(94, 130), 4);
    // Money variants: 40 already, nothing; 25 with 3 grown trees, all 3.
    common_block_clear();
    town_unit(1, 1, 1, 1) = 2052, town_unit(2, 2, 2, 2) = 2145, town_unit(3, 3, 3, 3) = 2152;
    variant_quotas(0x1F, 0x1F, 40);
    EXPECT_EQ(count_codes(2052, 2152), 3 + 0 * count_codes(2053, 2144));
    variant_quotas(0x1F, 0x1F, 25);
    EXPECT_EQ(town_unit(1, 1, 1, 1), 105);
    EXPECT_EQ(town_unit(2, 2, 2, 2), 120);
    EXPECT_EQ(town_unit(3, 3, 3, 3), 127);
    // Furniture variants: two columns when none holds one.
    common_block_clear();
    for (int c = 1; c <= 5; c++) town_unit(c, 1, 4, 4) = 2052;
    variant_quotas(0x1F, 0, 30);
    EXPECT_EQ(count_codes(95, 95), 2);
}

TEST_F(Placements, MayMarkersKeepThreeAndMarkTheRest) {
    game_clock().now = rtc_at(2001, 5, 3, 10);
    const int blocks[6][2] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {1, 5}};
    for (int i = 0; i < 6; i++) town_unit(blocks[i][0], blocks[i][1], 4, 4) = static_cast<uint16_t>(0x5810 + i % 3);
    may_markers_step(rtc_at(2001, 4, 30, 10));
    EXPECT_EQ(count_codes(0x583A, 0x583A), 3);
    EXPECT_EQ(count_codes(0x5810, 0x5824), 3);
    // After the window every May marker becomes a numbered marker again.
    game_clock().now = rtc_at(2001, 5, 6, 10);
    may_markers_step(rtc_at(2001, 5, 5, 10));
    EXPECT_EQ(count_codes(0x583A, 0x583A), 0);
    EXPECT_EQ(count_codes(0x5810, 0x5824), 6);
}

TEST_F(Placements, DecemberVariantsComeAndGo) {
    for (int x = 0; x < 5; x++) town_unit(2, 2, x, 0) = 2052;
    town_unit(3, 3, 0, 0) = 2145;
    december_variants_step(rtc_at(2001, 12, 12, 10));
    EXPECT_EQ(count_in_block(2, 2, 96, 96), 3);
    EXPECT_EQ(town_unit(3, 3, 0, 0), 130);
    december_variants_step(rtc_at(2001, 12, 13, 10));
    EXPECT_EQ(count_in_block(2, 2, 96, 96), 3);
    december_variants_step(rtc_at(2001, 12, 26, 10));
    EXPECT_EQ(count_codes(96, 96) + count_codes(130, 130), 0);
    EXPECT_EQ(count_in_block(2, 2, 2052, 2052), 5);
    EXPECT_EQ(town_unit(3, 3, 0, 0), 2145);
}

TEST_F(Placements, DropOffAreaEmptiesOnMondayOrThursdayMorning) {
    uint16_t items[256] = {};
    const DropOffArea area{2, 3, 8, 8, items};
    for (int z = 4; z < 8; z++)
        for (int x = 4; x < 8; x++) items[z * 16 + x] = 0x2200;
    common_data.save.unit_flags[(3 - 1) * 5 + 1][5] = 0x00F0;
    // 2001-07-10 is a Tuesday.
    const RtcDateTime boundary = rtc_at(2001, 7, 10, 6);
    drop_off_refill(&area);
    EXPECT_EQ(items[4 * 16 + 4], 0x2200);
    for (const RtcDateTime& t : {rtc_at(2001, 7, 11, 12), rtc_at(2001, 7, 12, 5, 59)}) {
        drop_off_clear_if_due(&area, boundary, t);
        EXPECT_EQ(items[5 * 16 + 5], 0x2200);
    }
    drop_off_clear_if_due(&area, boundary, rtc_at(2001, 7, 12, 6));
    for (int z = 4; z < 8; z++)
        for (int x = 4; x < 8; x++) EXPECT_EQ(items[z * 16 + x], 0);
    EXPECT_EQ(common_data.save.unit_flags[(3 - 1) * 5 + 1][5], 0);
    EXPECT_EQ(items[8 * 16 + 8], 0);
    // An empty area gets two items inside it.
    drop_off_refill(&area);
    int placed = 0;
    for (int u = 0; u < 256; u++) {
        if (items[u] == 0) continue;
        placed++;
        EXPECT_TRUE((u & 15) >= 4 && (u & 15) < 8 && (u >> 4) >= 4 && (u >> 4) < 8);
    }
    EXPECT_EQ(placed, 2);
    // From a Friday boundary the next is Monday 06:00.
    for (auto& c : items) c = 0;
    items[4 * 16 + 4] = 0x2200;
    drop_off_clear_if_due(&area, rtc_at(2001, 7, 13, 6), rtc_at(2001, 7, 15, 23));
    EXPECT_EQ(items[4 * 16 + 4], 0x2200);
    drop_off_clear_if_due(&area, rtc_at(2001, 7, 13, 6), rtc_at(2001, 7, 16, 6));
    EXPECT_EQ(items[4 * 16 + 4], 0);
}

// A snowman standing in the drop-off area when the Monday morning pass empties it gives its
// record back, so three such snowmen do not use up the town's snowman records.
TEST_F(Placements, EmptyingTheDropOffAreaFreesASnowmansRecord) {
    GrowthTown town;
    town.drop_off_block(2, 3);
    uint16_t* items = GrowthTown::items(2, 3);
    items[8 * 16 + 8] = 0x583B; // the marker: the area is units 4-7 of rows 4-7
    items[5 * 16 + 5] = 0xA008; // the snowman of record 0, stage 0
    const uint8_t record[4] = {1, 200, 150, 3};
    std::memcpy(common_data.save.snowmen[0], record, 4);
    // Winter; the last pass on Sunday 14 January 2001, this one on Monday morning.
    game_clock().season = 3;
    game_clock().now = rtc_at(2001, 1, 15, 7);
    common_data.save.last_growth = rtc_at(2001, 1, 14, 10);
    uint8_t hide = 0;
    town_growth_update(&game_clock().now, &hide);
    EXPECT_EQ(count_in_block(2, 3, 0xA008, 0xA010), 0); // the refill after it puts goods only
    EXPECT_EQ(common_data.save.snowmen[0][0], 0);
    EXPECT_EQ(snowman_free_record(), 0);
}

TEST_F(Placements, NewTownTreesAndTheSundayTest) {
    common_data.save.native_fruit = 0x2803;
    for (int r = 1; r <= 6; r++)
        for (int c = 1; c <= 5; c++)
            for (int x = 0; x < 8; x++) town_unit(c, r, x, 0) = 2052;
    town_plant_native_trees();
    EXPECT_EQ(count_codes(2076, 2076), 12);
    for (int r = 1; r <= 6; r++) {
        int n = 0;
        for (int c = 1; c <= 5; c++) n += count_in_block(c, r, 2076, 2076);
        EXPECT_EQ(n, 2) << r;
    }
    town_set_upland_trees();
    EXPECT_EQ(count_in_block(1, 1, 2145, 2145), 6);
    EXPECT_EQ(count_in_block(1, 2, 2145, 2145), 4);
    EXPECT_EQ(count_in_block(1, 3, 2145, 2145), 2);
    EXPECT_EQ(count_in_block(1, 4, 2145, 2145), 0);
    // 2001-07-15 is a Sunday.
    game_clock().now = rtc_at(2001, 7, 15, 9);
    common_data.save.last_growth = kRtcEmpty;
    EXPECT_EQ(growth_sunday_done(), 1);
    common_data.save.last_growth = rtc_at(2001, 7, 15, 5);
    EXPECT_EQ(growth_sunday_done(), 0);
    common_data.save.last_growth = rtc_at(2001, 7, 15, 6);
    EXPECT_EQ(growth_sunday_done(), 1);
    game_clock().now = rtc_at(2001, 7, 16, 9);
    EXPECT_EQ(growth_sunday_done(), 0);
    uint16_t reserved[16] = {};
    uint16_t items[256] = {};
    items[5 * 16 + 0] = 0x5806; // kind 9: (-3, -2) falls outside, (2, -2) lands
    items[0] = 2052;            // kind 1: (0, -1) falls outside
    growth_mark_reserved_units(reserved, items);
    EXPECT_EQ(reserved[3], 1 << 2);
    int bits = 0;
    for (uint16_t r : reserved) bits += __builtin_popcount(r);
    EXPECT_EQ(bits, 1);
}

} // namespace
