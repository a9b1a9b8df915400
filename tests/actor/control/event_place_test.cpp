// The event placement primitives over the 7 by 10 town of free units (five town columns, rows 2
// to 6 searched): the random search's candidates at strictness 3, 2 and 1 worked from the clock
// and the salt, the wander search and its fallback, the column-6 search off the landmark, the
// house pick with its backup copy, the relocation's three tries, the place procedures with the
// walk block and the wide view, the neighbour spot kept inside the block, and the return spot's
// table and rings.
#include "support/game/event_town.h"

#include "actor/control/ac_event_place.h"
#include "game/m_event_links.h"
#include "game/m_field_info.h"
#include "game/service_tables.h"
#include "port/core/globals.h"

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

bool operator==(const EventSpot& a, const EventSpot& b) {
    return a.column == b.column && a.row == b.row && a.unit_x == b.unit_x && a.unit_z == b.unit_z;
}
void PrintTo(const EventSpot& s, std::ostream* os) {
    *os << "(" << s.column << "," << s.row << " unit " << s.unit_x << "," << s.unit_z << ")";
}

namespace {

using namespace orv::game_test;

std::deque<std::pair<int, int>> g_ground;
std::vector<std::pair<int, int>> g_ground_blocks;

class EventPlaceTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    EventTown town{fakes};

    void SetUp() override {
        town.set_time(2003, 5, 10, 12, 0, 0);
        town.make_manager();
        event_manager_statics.seed = 0;
        g_ground.clear();
        g_ground_blocks.clear();
    }
    void TearDown() override { pc_wide_view = 0; }
    EventManagerActor* m() { return town.manager; }
    static event_type_record* row(int type) {
        for (event_type_record& r : event_type_table)
            if (event_record_type(&r) == type) return &r;
        return nullptr;
    }
    static EventSpot spot(const EventPlace* p) {
        return EventSpot{static_cast<int32_t>(p->block_x), static_cast<int32_t>(p->block_z),
                         static_cast<int32_t>(p->unit_x), static_cast<int32_t>(p->unit_z)};
    }
    // Another event's record in a block.
    static void take_block(int type, int column, int row) {
        EventPlace* p = event_slot_c_open(type, 81);
        ASSERT_NE(p, nullptr);
        p->block_x = static_cast<uint32_t>(column);
        p->block_z = static_cast<uint32_t>(row);
    }
    void exclude_all_but(std::initializer_list<std::pair<int, int>> kept) {
        for (int c = 1; c <= 5; c++)
            for (int r = 2; r <= 6; r++) town.excluded.insert({c, r});
        for (auto k : kept) town.excluded.erase(k);
    }
};

// Salt 1 at 12:00:00 on 10 May: v = |36 + 9 + 3r + 50| mod 25 for r = 25 down to 1 gives the
// blocks (1,6) (3,5) (5,4) (2,4) (4,3) (1,3) ... in that order.
TEST_F(EventPlaceTest, RandomSearchTakesTheFirstCandidateThatPassesTheStrictness) {
    EventSpot s{};
    // Strictness 3: a landmark, an excluded block and another event's block are passed over.
    town.delete_manager();
    town.landmark(1, 6, 4);
    town.make_manager();
    town.excluded.insert({3, 5});
    take_block(0x20, 5, 4);
    ASSERT_TRUE(event_search_random(m(), 0x4A, 1, 1, &s));
    EXPECT_EQ(s, (EventSpot{2, 4, 8, 8}));

    // Every block excluded but two taken ones: strictness 2 takes the first taken block.
    town.excluded.clear();
    take_block(0x21, 2, 4);
    take_block(0x22, 4, 3);
    exclude_all_but({{2, 4}, {4, 3}});
    ASSERT_TRUE(event_search_random(m(), 0x4A, 1, 1, &s));
    EXPECT_EQ(s, (EventSpot{2, 4, 8, 8}));

    // Every block excluded: strictness 1 takes the first non-landmark candidate.
    exclude_all_but({});
    ASSERT_TRUE(event_search_random(m(), 0x4A, 1, 1, &s));
    EXPECT_EQ(s, (EventSpot{3, 5, 8, 8}));

    // A margin the block's free unit does not keep rejects every block.
    EXPECT_FALSE(event_search_random(m(), 0x4A, 1, 9, &s));
}

TEST_F(EventPlaceTest, AFieldWithoutTownRowsOrColumnsFailsTheSearchesAndCancelsTheEvent) {
    town.activate(0x4A);
    for (auto [columns, rows] : {std::pair{2, 10}, std::pair{7, 5}}) {
        CollisionField narrow{columns, rows};
        EventSpot s{};
        EXPECT_FALSE(event_search_random(m(), 0x4A, 1, 1, &s));
        EXPECT_FALSE(event_search_wander(m(), 0x4A, 1, &s));
        EXPECT_FALSE(event_search_column(m(), 1, &s));
        EXPECT_EQ(event_place_random(m(), row(0x4A), 0xD000, 81, 1), nullptr);
        EXPECT_EQ(town.raw_flags(0x4A), 32);
    }
}

TEST_F(EventPlaceTest, WanderSearchSkipsTheBallAndFallsBackToTheKind0x880Block) {
    // Salt 9: v = |(r + 12) x 7 + 50 - 9| mod 25 gives (1,2), (4,5), (2,4), ...
    EventSpot s{};
    ASSERT_TRUE(event_search_wander(m(), 0x6C, 9, &s));
    EXPECT_EQ(s, (EventSpot{1, 2, 8, 8}));
    common_data.rt.ball_position = {1 * 640 + 100.0f, 0.0f, 2 * 640 + 100.0f};
    ASSERT_TRUE(event_search_wander(m(), 0x6C, 9, &s));
    EXPECT_EQ(s, (EventSpot{4, 5, 8, 8}));
    // Nothing in the town rows: the block of landmark kind 0x880 outside them.
    exclude_all_but({});
    EXPECT_FALSE(event_search_wander(m(), 0x6C, 9, &s));
    town.landmark(6, 8, 0x880);
    ASSERT_TRUE(event_search_wander(m(), 0x6C, 9, &s));
    EXPECT_EQ(s, (EventSpot{6, 8, 8, 8}));
}

TEST_F(EventPlaceTest, ColumnSearchMovesOffTheLandmarkAndPastAnExcludedBlock) {
    event_link_hooks.field_random_unit_of_ground = [](int32_t* ux, int32_t* uz, int32_t column,
                                                      int32_t row) -> int32_t {
        g_ground_blocks.push_back({column, row});
        if (g_ground.empty()) return 0;
        *ux = g_ground.front().first;
        *uz = g_ground.front().second;
        g_ground.pop_front();
        return 1;
    };
    // Salt 2 at second 2 on the 10th: c = (2 + 10 + 2) mod 5 + 1 = 5, right of the middle.
    town.set_time(2003, 5, 10, 12, 0, 2);
    town.delete_manager();
    town.landmark(5, 6, 0x40000000);
    town.make_manager();
    g_ground = {{0, 5}, {3, 15}, {3, 4}};
    EventSpot s{};
    ASSERT_TRUE(event_search_column(m(), 2, &s));
    EXPECT_EQ(s, (EventSpot{4, 6, 3, 4}));
    EXPECT_EQ(g_ground_blocks, (std::vector<std::pair<int, int>>{{4, 6}, {4, 6}, {4, 6}}));

    // Column 4 excluded: two columns further the same way.
    town.excluded.insert({4, 6});
    g_ground_blocks.clear();
    g_ground = {{7, 7}};
    ASSERT_TRUE(event_search_column(m(), 2, &s));
    EXPECT_EQ(s, (EventSpot{2, 6, 7, 7}));

    // No unit there in five draws: c = (n + 2) mod 5 + 1 for n = 6 down to 1, excluded skipped.
    g_ground_blocks.clear();
    g_ground = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {9, 9}};
    // Five draws in column 2, column 4 skipped (excluded), five in column 3, then column 2.
    ASSERT_TRUE(event_search_column(m(), 2, &s));
    EXPECT_EQ(s, (EventSpot{2, 6, 9, 9}));
    ASSERT_EQ(g_ground_blocks.size(), 11u);
    EXPECT_EQ(g_ground_blocks[4], (std::pair<int, int>{2, 6}));
    EXPECT_EQ(g_ground_blocks[5], (std::pair<int, int>{3, 6}));
    EXPECT_EQ(g_ground_blocks[10], (std::pair<int, int>{2, 6}));
}

TEST_F(EventPlaceTest, HousePickTakesAPlotByTheFormulaAndTheBackupCopyBringsItBack) {
    // Plots in (1,2) unit (4,5), (3,4) unit (10,2) and (5,5) unit (6,6): listed row by row.
    town.delete_manager();
    town.field.item(1 * 16 + 4, 2 * 16 + 5, 0x5810);
    town.field.item(3 * 16 + 10, 4 * 16 + 2, 0x5812);
    town.field.item(5 * 16 + 6, 5 * 16 + 6, 0x5824);
    town.make_manager();
    ASSERT_EQ(m()->house_count, 3u);
    // Salt 1: |3 + 5 x 12 + 10 + 0 + 3 - k| mod 3 for k = 3: 73 mod 3 = 1.
    EXPECT_EQ(event_search_house(m(), 1), 1);
    // A plot built over is passed: k = 2 gives 74 mod 3 = 2.
    town.field.item(3 * 16 + 10, 4 * 16 + 2, 0);
    EXPECT_EQ(event_search_house(m(), 1), 2);
    town.field.item(3 * 16 + 10, 4 * 16 + 2, 0x5812);

    // The stall of 0x4D: salt 0x5827 + 81 + 0x4D = 22725; |68175 + 70 + 3 - 3| mod 3 = 1.
    town.activate(0x4D);
    EventPlace* p = event_place_at_house(m(), row(0x4D), 0x5827, 81);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(spot(p), (EventSpot{3, 4, 10, 2}));
    const EventPlace* backup = reinterpret_cast<const EventPlace*>(event_slot_data(0x4D, 119));
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(spot(backup), (EventSpot{3, 4, 10, 2}));
    // The record is lost (a new scene) and a second later the pick would give entry 2: the
    // backup copy's plot is taken again.
    event_slot_c_release(0x4D, 81);
    town.field.item(3 * 16 + 10, 4 * 16 + 2, 0x5812);
    town.set_time(2003, 5, 10, 12, 0, 1);
    p = event_place_at_house(m(), row(0x4D), 0x5827, 81);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(spot(p), (EventSpot{3, 4, 10, 2}));
    // A backup whose plot is gone is dropped and a house is picked anew.
    event_slot_c_release(0x4D, 81);
    town.field.item(3 * 16 + 10, 4 * 16 + 2, 0);
    p = event_place_at_house(m(), row(0x4D), 0x5827, 81);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(spot(p), (EventSpot{5, 5, 6, 6}));
    EXPECT_EQ(spot(reinterpret_cast<const EventPlace*>(event_slot_data(0x4D, 119))), (EventSpot{5, 5, 6, 6}));
}

TEST_F(EventPlaceTest, RelocationWantsAnotherBlockFirstThenAnotherUnitThenAnything) {
    // Slot 81, id 0xD000, type 0x4A, seed 0: salt 53403 + n; the first candidates are (1,5) for
    // n = 3, (2,3) for n = 2 and (3,6) for n = 1.
    town.activate(0x4A, 1 | 16 | 64);
    EventPlace* p = event_slot_c_open(0x4A, 81);
    *p = EventPlace{5, 1, 3, 3, static_cast<int16_t>(0xD000), 1, 0};
    ASSERT_EQ(event_relocate_random(m(), row(0x4A), 81), 1);
    EXPECT_EQ(spot(p), (EventSpot{2, 3, 8, 8}));
    EXPECT_EQ(town.raw_flags(0x4A), 1 | 16);
    // Flag 64 consumed: nothing more happens.
    ASSERT_EQ(event_relocate_random(m(), row(0x4A), 81), 1);
    EXPECT_EQ(spot(p), (EventSpot{2, 3, 8, 8}));
    // From another block the first try is taken.
    event_set_flags(0x4A, 64);
    ASSERT_EQ(event_relocate_random(m(), row(0x4A), 81), 1);
    EXPECT_EQ(spot(p), (EventSpot{1, 5, 8, 8}));
    // No block at all: cancelled.
    event_set_flags(0x4A, 64);
    exclude_all_but({});
    for (int c = 1; c <= 5; c++)
        for (int r = 2; r <= 6; r++)
            for (int x = 0; x < 16; x++)
                for (int z = 0; z < 16; z++) town.field.item(c * 16 + x, r * 16 + z, 0x9010);
    EXPECT_EQ(event_relocate_random(m(), row(0x4A), 81), 0);
    EXPECT_EQ(town.raw_flags(0x4A), 32);
}

TEST_F(EventPlaceTest, TheSearchSumsWrapAsSigned32BitValues) {
    // Seed 0x80000000: salt 81 + 0xD000 + 0x4A - 2^31 + 3 = -2147430242; 9 x salt + 86 + 3r wraps
    // to a 32-bit value whose magnitude mod 25 starts the candidates at (4,3).
    town.activate(0x4A, 1 | 16 | 64);
    event_manager_statics.seed = 0x80000000u;
    EventPlace* p = event_slot_c_open(0x4A, 81);
    *p = EventPlace{5, 1, 3, 3, static_cast<int16_t>(0xD000), 1, 0};
    ASSERT_EQ(event_relocate_random(m(), row(0x4A), 81), 1);
    EXPECT_EQ(spot(p), (EventSpot{4, 3, 8, 8}));
}

TEST_F(EventPlaceTest, ACharacterIsMadeWhenThePlayerEntersItsBlock) {
    town.activate(0x44, 1 | 16);
    ASSERT_NE(event_place_fixed(m(), row(0x44), 4, 3, 4, 4, 0xD064, 81), nullptr);
    // Player in (3,3): not here.
    town.frame();
    m()->walk_row = m()->walk_column = -1;
    EXPECT_EQ(event_place_npc_exact(m(), row(0x44), 81), -1);
    EXPECT_EQ(row(0x44)->last_column, 3);
    EXPECT_TRUE(town.log.empty() || town.log.back() != "make(53348,4,3,4,4)");
    // Wide view, the east half of the block: the block east of the player matches.
    pc_wide_view = 1;
    town.put_player(3, 3, 12, 4);
    town.frame();
    m()->walk_row = m()->walk_column = -1;
    EXPECT_EQ(event_place_npc_exact(m(), row(0x44), 81), 1);
    EXPECT_EQ(town.log.back(), "make(53348,4,3,4,4)");
    pc_wide_view = 0;
    // In the block itself, unless it is the block of the last walk.
    town.put_player(4, 3, 8, 8);
    town.frame();
    m()->walk_row = 3;
    m()->walk_column = 4;
    EXPECT_EQ(event_place_npc_exact(m(), row(0x44), 81), -1);
    m()->walk_row = m()->walk_column = -1;
    town.make_result = 0;
    EXPECT_EQ(event_place_npc_exact(m(), row(0x44), 81), 0);
}

TEST_F(EventPlaceTest, SearchAndNearPlacementsMoveOffABlockedUnit) {
    town.activate(0x4A, 1 | 16);
    ASSERT_NE(event_place_fixed(m(), row(0x4A), 3, 3, 4, 4, 0xD000, 81), nullptr);
    town.block_unit(3, 3, 4, 4);
    town.frame();
    m()->walk_row = m()->walk_column = -1;
    EXPECT_EQ(event_place_npc_near(m(), row(0x4A), 81), 1);
    EXPECT_EQ(town.log.back(), "make(53248,3,3,5,4)");
    // The search takes the block's free unit nearest the centre (the villagers' spot query walks
    // toward it diagonally and stops at (8,7) past the blocked unit) and keeps it in the record.
    EXPECT_EQ(event_place_npc_search(m(), row(0x4A), 81), 1);
    EXPECT_EQ(town.log.back(), "make(53248,3,3,8,7)");
    EXPECT_EQ(spot(event_slot_c_data(0x4A, 81)), (EventSpot{3, 3, 8, 7}));
}

TEST_F(EventPlaceTest, TheNeighbourSpotStaysInsideTheBlock) {
    // Seed 0: D[0] = (dz 0, dx 1) from unit 15 clamps x to 15.
    int32_t ux = 15, uz = 5;
    ASSERT_TRUE(event_spot_beside(3, 3, &ux, &uz));
    EXPECT_EQ(ux, 15);
    EXPECT_EQ(uz, 5);
    // Blocked there: the frame's entry, then the table in order, all clamped.
    event_manager_statics.seed = 2;       // D[2] = (dz -1, dx 0)
    town.play()->state.frame_counter = 3; // D[3] = (dz 1, dx 0)
    ux = 15;
    uz = 0;
    town.block_unit(3, 3, 15, 0);
    ASSERT_TRUE(event_spot_beside(3, 3, &ux, &uz));
    EXPECT_EQ(ux, 15);
    EXPECT_EQ(uz, 1);
}

TEST_F(EventPlaceTest, TheReturnSpotLeavesTheEntryUnitByTableCThenByTheRings) {
    town.delete_manager();
    town.landmark(2, 4, 0x8000);
    town.make_manager();
    int16_t pos[3];
    // Away from the landmark block: the player's own position.
    town.put_player(3, 3, 5, 5);
    EXPECT_EQ(event_return_spot(m(), 0x1D, 0x8000, pos), 0);
    EXPECT_EQ(pos[0], 3 * 640 + 5 * 40 + 20);
    // In it but on no special unit: the same.
    town.put_player(2, 4, 5, 5);
    EXPECT_EQ(event_return_spot(m(), 0x1D, 0x8000, pos), 0);
    // On the field's entry unit: table C from (0,1).
    event_link_hooks.field_is_entry_unit = [](int32_t c, int32_t r, int32_t x, int32_t z) -> int32_t {
        return c == 2 && r == 4 && x == 5 && z == 5;
    };
    EXPECT_EQ(event_return_spot(m(), 0x1D, 0x8000, pos), 1);
    EXPECT_EQ(pos[0], 2 * 640 + 5 * 40 + 20);
    EXPECT_EQ(pos[2], 4 * 640 + 6 * 40 + 20);
    town.block_unit(2, 4, 5, 6);
    EXPECT_EQ(event_return_spot(m(), 0x1D, 0x8000, pos), 1);
    EXPECT_EQ(pos[0], 2 * 640 + 6 * 40 + 20);
    EXPECT_EQ(pos[2], 4 * 640 + 6 * 40 + 20);
    // Table C all blocked: the ring of radius 1, the row above from the left with the row below
    // as the alternative at each column.
    for (auto [dx, dz] :
         {std::pair{0, 1}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {2, -1}, {1, -1}, {-1, 1}, {0, 2}, {-1, 2}, {1, 2}, {2, 2}})
        town.block_unit(2, 4, 5 + dx, 5 + dz);
    EXPECT_EQ(event_return_spot(m(), 0x1D, 0x8000, pos), 1);
    EXPECT_EQ(pos[0], 2 * 640 + 4 * 40 + 20);
    EXPECT_EQ(pos[2], 4 * 640 + 4 * 40 + 20);
    town.block_unit(2, 4, 4, 4);
    EXPECT_EQ(event_return_spot(m(), 0x1D, 0x8000, pos), 1);
    EXPECT_EQ(pos[0], 2 * 640 + 5 * 40 + 20);
    EXPECT_EQ(pos[2], 4 * 640 + 4 * 40 + 20);
    // The town's own entry unit (block (3,1), unit (7,7)) needs no landmark.
    event_link_hooks.field_is_entry_unit = event_link_program_hooks().field_is_entry_unit;
    town.put_player(3, 1, 7, 7);
    EXPECT_EQ(event_return_spot(m(), 0x20, 0x8000, pos), 1);
    EXPECT_EQ(pos[0], 3 * 640 + 7 * 40 + 20);
    EXPECT_EQ(pos[2], 1 * 640 + 8 * 40 + 20);
}

TEST_F(EventPlaceTest, AStructureFromTheTableGoesIntoTheLayoutAndComesOutAgain) {
    town.activate(0x1D, 1);
    event_type_record* r = row(0x1D);
    // No pool block: cancelled.
    EXPECT_EQ(event_place_from_table(m(), r, 6, 0x8000, 6), nullptr);
    EXPECT_EQ(town.raw_flags(0x1D), 32);
}

} // namespace
