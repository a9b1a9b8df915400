// The festival tables: each kind's unit heights, the kind-2 table's festival item and the record it
// publishes for the player's pick-up, the unit closed after the pick-up, the look ahead of the
// player and the draw, with the lists a game data file gives.
#include "structure_test_support.h"

#include "actor/structure/ac_festival_table.h"
#include "game/m_field_info.h"
#include "game/m_player_neighbours.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

constexpr uint16_t kGift = 9520;

class FestivalTable : public BuildingTest {
protected:
    void SetUp() override {
        use_fresh_player(0);
        BuildingTest::SetUp();
    }
    FestivalTableActor* table(int kind, int ux = 8, int uz = 8) {
        return reinterpret_cast<FestivalTableActor*>(make(static_cast<uint16_t>(kFestivalTableItem + kind), ux, uz));
    }
    uint16_t item_at(int ux, int uz) {
        const Vec3f at = at_unit(ux, uz);
        const uint16_t* p = field_item_ptr_at_pos(&at);
        return p != nullptr ? *p : 0;
    }
    void set_item(int ux, int uz, uint16_t code) { field_set_item_at_unit(code, ux, uz, 0); }
    // The five heights of a unit word added up, and its flag bit.
    int height_sum(int ux, int uz) {
        const uint32_t w = world.field().at(ux, uz);
        int sum = 0;
        for (int k = 0; k < 5; k++) sum += static_cast<int>((w >> (1 + 5 * k)) & 31u);
        return sum;
    }
    int flag(int ux, int uz) { return static_cast<int>(world.field().at(ux, uz) & 1u); }
    void destroy(FestivalTableActor* t) { festival_table_dt(&t->structure.actor, world.play()); }
};

TEST_F(FestivalTable, EachKindRaisesItsFootprint) {
    // Per kind, rows z - 1, 0, + 1 and columns x - 1, 0, + 1: the heights' sum (each raised corner
    // 2) and the unit's flag. Kind 2 leaves the row behind it as it was (-1).
    const struct {
        int kind;
        int sum[3][3];
        int flag[3][3];
    } kinds[] = {
        {0, {{8, 8, 0}, {8, 10, 8}, {0, 8, 8}}, {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}}},
        {1, {{0, 8, 8}, {8, 10, 8}, {8, 8, 0}}, {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}},
        {2, {{-1, -1, -1}, {10, 10, 10}, {10, 10, 10}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const int ux = 8 + 4 * k.kind, uz = 8;
        FestivalTableActor* t = table(k.kind, ux, uz);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->kind, k.kind);
        for (int row = 0; row < 3; row++)
            for (int column = 0; column < 3; column++) {
                const int x = ux - 1 + column, z = uz - 1 + row;
                if (k.sum[row][column] < 0) {
                    EXPECT_EQ(height_sum(x, z), 0) << x << "," << z;
                    continue;
                }
                EXPECT_EQ(height_sum(x, z), k.sum[row][column]) << x << "," << z;
                EXPECT_EQ(flag(x, z), k.flag[row][column]) << x << "," << z;
            }
        destroy(t);
    }
}

TEST_F(FestivalTable, TheStraightTablePutsOutTheItemUnlessThePlayerCarriesOne) {
    for (bool carried : {false, true}) {
        SCOPED_TRACE(carried);
        player_pocket_set(player_current(), 3, carried ? kGift : 0, 0);
        const int ux = carried ? 20 : 8;
        FestivalTableActor* t = table(2, ux, 8);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(item_at(ux + 1, 9), carried ? 0 : kGift);
        // Published either way, at the corner of the table's unit, and the table drawn 20 further.
        const festival_table_item_record* r = service_table_pointers().festival_table_service;
        ASSERT_NE(r, nullptr);
        EXPECT_FLOAT_EQ(r->x, ux * 40 + 20 + 40.0f);
        EXPECT_FLOAT_EQ(r->z, 8 * 40 + 20 + 40.0f);
        EXPECT_EQ(r->countdown, 0);
        EXPECT_FLOAT_EQ(t->structure.actor.world.pos.z, t->structure.actor.home.pos.z + 20.0f);
        destroy(t);
        EXPECT_EQ(service_table_pointers().festival_table_service, nullptr);
    }
}

TEST_F(FestivalTable, OnlyTheTableThatPublishedTheRecordGivesItBack) {
    FestivalTableActor* first = table(2, 8, 8);
    ASSERT_NE(first, nullptr);
    festival_table_item_record* record = service_table_pointers().festival_table_service;
    FestivalTableActor* second = table(2, 20, 8);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(service_table_pointers().festival_table_service, record);
    destroy(second);
    EXPECT_EQ(service_table_pointers().festival_table_service, record);
    EXPECT_FLOAT_EQ(record->x, 8 * 40 + 20 + 40.0f);
    destroy(first);
    EXPECT_EQ(service_table_pointers().festival_table_service, nullptr);
}

TEST_F(FestivalTable, TheItemUnitClosesOnTheSecondMoveAfterThePickUpBegins) {
    FestivalTableActor* t = table(2, 8, 8);
    ASSERT_NE(t, nullptr);
    world.frame(); // the first move: the marker, then the regular move
    ASSERT_EQ(item_at(9, 9), kGift);
    player_neighbours.festival_set_state(2);
    festival_table_move(&t->structure.actor, world.play());
    EXPECT_EQ(item_at(9, 9), kGift);
    EXPECT_EQ(service_table_pointers().festival_table_service->countdown, 1);
    festival_table_move(&t->structure.actor, world.play());
    EXPECT_EQ(item_at(9, 9), 0xFFFF);
    EXPECT_EQ(service_table_pointers().festival_table_service->countdown, 0);
    festival_table_move(&t->structure.actor, world.play());
    EXPECT_EQ(service_table_pointers().festival_table_service->countdown, 0);
    destroy(t);
}

TEST_F(FestivalTable, ThePlayerFindsTheItemStraightAheadOrASixteenthEitherWay) {
    // The player in unit (12, 12), moved by (dx, dz) from its centre; the item one unit away.
    const struct {
        int16_t yaw;
        int item_dx, item_dz;
        float dx, dz;
        uint16_t found;
    } cases[] = {
        {0x7000, 0, -1, 0.0f, 0.0f, kGift},      // entry 7: straight
        {0x7000, -1, -1, -10.0f, -10.0f, kGift}, // entry 9
        {0x7000, 1, -1, 10.0f, -10.0f, kGift},   // entry 5
        {0x7000, -1, -1, 0.0f, 0.0f, 0},         // 3,200 from the centre: out of reach
        {0x7000, 1, 0, 0.0f, 0.0f, 0},           // not one of the three looks
        {0x0000, 0, 1, 0.0f, 0.0f, kGift},       {0x0000, 0, -1, 0.0f, 0.0f, 0},
    };
    FestivalTableActor* t = table(2, 4, 4);
    ASSERT_NE(t, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.item_dx << "," << c.item_dz);
        set_item(12 + c.item_dx, 12 + c.item_dz, kGift);
        const Vec3f at = at_unit(12, 12, c.dx, c.dz);
        world.place_player(at.x, at.z, c.yaw);
        Vec3f position{};
        EXPECT_EQ(player_neighbours.festival_table_item(world.play(), &position), c.found);
        EXPECT_FLOAT_EQ(position.x, 4 * 40 + 20 + 40.0f);
        set_item(12 + c.item_dx, 12 + c.item_dz, 0);
    }
    destroy(t);
    Vec3f position{};
    EXPECT_EQ(player_neighbours.festival_table_item(world.play(), &position), 0);
    player_neighbours.festival_set_state(2); // no record: nothing to set
}

TEST_F(FestivalTable, TheDrawGivesTheKindsListsAndItsShadow) {
    GfxCommand opaque[1]{}, translucent[1]{};
    structure_shadow_record shadow{};
    festival_table_models[1] = {opaque, translucent, &shadow};
    FestivalTableActor* t = table(1, 8, 8);
    ASSERT_NE(t, nullptr);
    fakes.log.clear();
    world.draw(&t->structure.actor);
    EXPECT_EQ(fakes.log.count("draw_shadow(1)"), 1);
    festival_table_models[1] = {};
    destroy(t);
}

TEST_F(FestivalTable, TheListsAGameDataFileGivesAreTheOnesDrawn) {
    // Kind 1's opaque list marked 1 and translucent list marked 2; no shadow.
    GameDataFile file(R"(orvelan-game-data 1
record lists GfxCommand 2
  0xDF000000 1 -   0xDF000000 2 -
end
table festival_table_models 1 1
  @lists[0] @lists[1] -
end
)");
    ASSERT_TRUE(file.applied());
    FestivalTableActor* t = table(1, 8, 8);
    ASSERT_NE(t, nullptr);
    fakes.log.clear();
    world.draw(&t->structure.actor);
    GraphContext* graph = world.play()->state.graph;
    EXPECT_EQ(called_marks(graph_list(graph, kListOpaque)), std::vector<uint32_t>{1});
    EXPECT_EQ(called_marks(graph_list(graph, kListTranslucent)), std::vector<uint32_t>{2});
    EXPECT_EQ(fakes.log.count("draw_shadow(1)"), 0);
    destroy(t);
}

} // namespace
