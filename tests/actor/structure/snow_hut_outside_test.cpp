// The snow hut on the field: staying within a block of the player, the entrance facing and
// distance, the walk-in into the interior with the return exit, the night glow's hours, the unit
// heights and the entrance unit.
#include "structure_test_support.h"

#include "actor/structure/ac_snow_hut_outside.h"
#include "game/common_block.h"
#include "game/m_field_info.h"
#include "game/m_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

class SnowHutOutside : public BuildingTest {
protected:
    StructureActor* hut(int ux = 24, int uz = 24) { return make(kSnowHutOutsideItem, ux, uz); }
};

TEST_F(SnowHutOutside, ItStaysWhileThePlayerIsWithinOneBlock) {
    StructureActor* h = hut(24, 24); // block (1, 1)
    ASSERT_NE(h, nullptr);
    const struct {
        int ux, uz;
        int demo;
        bool kept;
    } places[] = {
        {24, 40, 0, true}, // one block down
        {8, 8, 0, true},   // one block diagonally
        {40, 40, 0, true}, // one block the other way
        {24, 26, 0, true}, // its own block
    };
    for (const auto& p : places) {
        const Vec3f at = at_unit(p.ux, p.uz);
        world.place_player(at.x, at.z);
        world.frame();
        EXPECT_EQ(world.find(kSnowHutOutsideItem), &h->actor) << p.ux << "," << p.uz;
    }
}

TEST_F(SnowHutOutside, ItGoesWhenThePlayerIsTwoBlocksAwayUnlessAScenePlays) {
    StructureActor* h = make(kSnowHutOutsideItem, 8, 24); // block (0, 1) of a 3 x 3 field
    ASSERT_NE(h, nullptr);
    const Vec3f away = at_unit(40, 24); // block (2, 1)
    world.place_player(away.x, away.z);
    fakes.demo_running_types = {16};
    world.frame();
    EXPECT_EQ(world.find(kSnowHutOutsideItem), &h->actor);
    fakes.demo_running_types.clear();
    world.frames(2);
    EXPECT_EQ(world.find(kSnowHutOutsideItem), nullptr);
}

TEST_F(SnowHutOutside, ThePlayerFacingTheEntranceNearItIsSentIn) {
    StructureActor* h = hut();
    ASSERT_NE(h, nullptr);
    // The point 40 in front of the hut; the distance must stay below 40 and the facing north-ish.
    const struct {
        float dx, dz;
        uint16_t facing;
        bool in;
    } cases[] = {
        {0.0f, 60.0f, 0x8000, true},                                // 20 from the point
        {0.0f, 79.0f, 0x8000, true},                                // 39
        {0.0f, 80.0f, 0x8000, false},                               // 40
        {30.0f, 60.0f, 0x6001, true},                               // 36.06, the first facing in range
        {0.0f, 60.0f, 0x6000, false},                               // one short of the range
        {0.0f, 60.0f, 0x9FFF, true},                                // the last facing in range
        {0.0f, 60.0f, 0xA000, false}, {0.0f, 60.0f, 0x4000, false}, // east
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dz << " " << std::hex << c.facing);
        near(h, c.dx, c.dz, static_cast<int16_t>(c.facing));
        EXPECT_EQ(snow_hut_outside_door_test(h, world.play()), c.in);
        player_fakes.log.clear();
        world.frame();
        const Vec3f at = h->actor.world.pos;
        const std::vector<std::string> expected =
            c.in ? std::vector<std::string>{"enter_door(" + std::to_string(std::lround(at.x)) + "," +
                                            std::to_string(std::lround(at.z + 68.0f)) + ",32768,1,7)"}
                 : std::vector<std::string>{};
        EXPECT_EQ(player_fakes.log.all(), expected);
    }
}

TEST_F(SnowHutOutside, AtItsDoorTheSceneChangesToTheInterior) {
    StructureActor* h = hut();
    ASSERT_NE(h, nullptr);
    near(h, 0.0f, 60.0f, static_cast<int16_t>(0x8000));
    player_fakes.door_actor = &h->actor;
    world.frame();
    player_fakes.door_actor = nullptr;
    const Vec3f at = h->actor.world.pos;
    EXPECT_EQ(scene_pending.scene_plus_1, 31 + 1);
    EXPECT_EQ(scene_return_record.direction, 0);
    EXPECT_EQ(scene_return_record.argument, 3);
    EXPECT_EQ(scene_return_record.x, static_cast<int16_t>(at.x));
    EXPECT_EQ(scene_return_record.z, static_cast<int16_t>(at.z + 86.0f));
    EXPECT_EQ(scene_return_record.door_name, kSnowHutOutsideItem);
    EXPECT_EQ(scene_return_record.transition, 1);
}

TEST_F(SnowHutOutside, ItGlowsFromSixInTheEveningToSixInTheMorning) {
    const struct {
        int h, m, s;
        bool night;
    } times[] = {{5, 59, 59, true}, {6, 0, 0, false}, {17, 59, 59, false}, {18, 0, 0, true}};
    for (const auto& t : times) {
        world.set_time(t.h, t.m, t.s);
        EXPECT_EQ(snow_hut_outside_is_night(), t.night) << t.h;
    }
    world.set_time(5, 59, 59);
    StructureActor* h = hut();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->light.value, 1.0f);
    near(h, 0.0f, 200.0f);
    world.set_time(6);
    world.frame();
    EXPECT_LT(h->light.value, 1.0f);
    // The glow colour follows the level: full at night.
    world.set_time(5);
    h->light.value = 1.0f;
    world.draw(&h->actor);
    const TwoEndArena* opaque = graph_list(world.play()->state.graph, kListOpaque);
    uint32_t environment = 0xDEADBEEF;
    for (const auto* c = reinterpret_cast<const GfxCommand*>(opaque->base);
         c < reinterpret_cast<const GfxCommand*>(opaque->head); ++c)
        if (c->w0 == 0xFB000000u) environment = c->w1;
    EXPECT_EQ(environment, 0xFFFF9600u);
}

TEST_F(SnowHutOutside, ItRaisesItsUnitsAndKeepsTheEntranceFree) {
    world.field().item(24, 26, 0x2100);
    StructureActor* h = hut(24, 24);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(*field_item_ptr_at_unit(24, 26), 0xFFFF);
    // Rows z - 1 to z + 1: the heights' sums (each corner raised 6, the centre unit 8) and flags.
    const int sums[3][3] = {{24, 30, 24}, {30, 40, 30}, {24, 30, 24}};
    const int flags[3][3] = {{1, 0, 1}, {0, 0, 0}, {1, 0, 1}};
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++) {
            const uint32_t w = world.field().at(23 + column, 23 + row);
            int sum = 0;
            for (int k = 0; k < 5; k++) sum += static_cast<int>((w >> (1 + 5 * k)) & 31u);
            EXPECT_EQ(sum, sums[row][column]) << row << "," << column;
            EXPECT_EQ(static_cast<int>(w & 1u), flags[row][column]) << row << "," << column;
        }
    m_actor_delete(&world.play()->actors, &h->actor, world.play());
    EXPECT_EQ(*field_item_ptr_at_unit(24, 26), 0);
}

} // namespace
