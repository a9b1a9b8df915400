// The game harness's synthetic town played by the real play state, as the town frame benchmark
// plays it: field make builds the town, the real player enters at the scene's player entry and
// walks while the stick is held, stands once it is let go, and the placers' structures lie in
// the built field; the player goes into the shop by its door and comes back out by the interior's
// exit to the spot the shop remembered.
#include "support/game/town_play.h"

#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/ac_structure.h"
#include "actor/structure/structure_actors.h"
#include "game/graph.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_field_make.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_shop.h"
#include "game/svc_player.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orv::game_test;

bool g_placed = false;

void place_house(TownPlay&) { g_placed = field_town_item_put(0x5804, 2, 3, 6, 6, 0) == 1; }

TEST(TownPlay, ThePlayerWalksWhileTheStickIsHeldAndStandsAfter) {
    FakeNeighbours fakes;
    FixedClock clock;
    TownPlay town(fakes);
    g_placed = false;
    constexpr TownPlacer kPlacers[] = {place_house};
    town.start(kPlacers);
    ASSERT_NE(field_current, nullptr);
    EXPECT_EQ(field_current->columns, TownPlay::kColumns);
    EXPECT_EQ(field_current->rows, TownPlay::kRows);
    EXPECT_TRUE(g_placed);
    Actor* player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->world.pos.x, town.player_entry.x);
    EXPECT_FLOAT_EQ(player->world.pos.z, town.player_entry.z);

    const auto frames = [&](int n) {
        const Vec3f from = player->world.pos;
        for (int i = 0; i < n; i++) {
            clock.advance_ns(16'666'667);
            town.frame();
        }
        return std::hypot(player->world.pos.x - from.x, player->world.pos.z - from.z);
    };
    // The first frame's start action builds the body skeleton of the player's sex over both
    // animations, with the player's own joint and morph tables.
    frames(1);
    auto* body = reinterpret_cast<PlayerActor*>(player);
    ASSERT_NE(player_lib_skeleton(), nullptr);
    for (const SkeletonAnime* anime : {&body->anime_main, &body->anime_part}) {
        EXPECT_EQ(anime->skeleton, player_lib_skeleton());
        EXPECT_EQ(anime->joints, body->joint_table);
        EXPECT_EQ(anime->morph_table, body->morph_table);
    }
    town.stick(0, 100);
    EXPECT_GT(frames(60), 60.0f);
    town.stick(0, 0);
    frames(30); // comes to a stop
    EXPECT_LT(frames(30), 1.0f);
    EXPECT_EQ(town.state()->running, 1);
}

} // namespace

namespace {

using namespace orv::game_test;

constexpr uint16_t kShop = 0x5804;
constexpr int32_t kShopScene = 9;

// The shop stands in block (2, 2) on unit (8, 4): spawned at the unit's centre (1620, 1460) and
// shifted by (-20, +20) to (1600, 1480). Its door area is centred at (x - 38, z + 42) = (1562, 1522);
// its door spot, where the player comes back out, at (x - 68.29, z + 68.29) = (1531.71, 1548.29).
// The shop's interior (scene 9) is one flat block whose exit unit lies at (4, 8), behind the player
// who comes in at (160, 300) facing -z.
TEST(TownPlay, ThePlayerGoesIntoTheShopByItsDoorAndComesBackOutByTheExit) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    FixedClock clock;
    TownPlay town(fakes);
    scene_return_record = {};
    install_structure_actors();
    town.controls = {kStructureControlProfile, kBlockSpawnerProfile};
    town_unit(2, 2, 8, 4) = kShop;
    // The shop's interior takes the block model and item layout its shop level names.
    set_game_now(rtc_at(2003, 5, 10, 12));
    const auto model = static_cast<uint16_t>(shop_scene_block_type(kShopScene));
    const auto layout = static_cast<uint16_t>(shop_scene_layout(kShopScene));
    town.field.model(model, 0);
    town.field.layout(layout, {{4 + 16 * 8, 0x4080}});
    town.add_scene(kShopScene, town.field.row(model, layout, 0), 160, 300);
    town.player_entry.x = 1562;
    town.player_entry.z = 1522;
    town.player_entry.angle_y = 0x6000;
    town.start({});
    Actor* player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    town.frames(clock, 2);
    const Actor* shop = m_actor_find_name(&town.play()->actors, kShop, kPartStructures);
    ASSERT_NE(shop, nullptr);
    EXPECT_FLOAT_EQ(shop->world.pos.x, 1600.0f);
    EXPECT_FLOAT_EQ(shop->world.pos.z, 1480.0f);

    // Walking on through the door area into the shop.
    town.stick(60, 60);
    int frames = 0;
    for (; frames < 600 && town.play()->scene != kShopScene; frames++) town.frames(clock, 1);
    ASSERT_EQ(town.play()->scene, kShopScene) << "in the shop after " << frames << " frames";
    EXPECT_EQ(scene_return_record.scene, kFieldTownScene);
    EXPECT_EQ(scene_return_record.x, 1531);
    EXPECT_EQ(scene_return_record.z, 1548);
    player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->world.pos.x, 160.0f);
    EXPECT_FLOAT_EQ(player->world.pos.z, 300.0f);

    // Turning round to the exit unit and leaving by it.
    town.stick(0, 0);
    const auto wiping = [&] { return town.play()->transition_request != 0 || town.play()->transition_state != 0; };
    for (frames = 0; frames < 120 && wiping(); frames++) town.frames(clock, 1);
    ASSERT_FALSE(wiping()) << "the shop shows after its wipe";
    town.stick(0, -100);
    for (frames = 0; frames < 600 && town.play()->scene != kFieldTownScene; frames++) town.frames(clock, 1);
    ASSERT_EQ(town.play()->scene, kFieldTownScene) << "back in the town after " << frames << " frames";
    player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->world.pos.x, 1531.0f);
    EXPECT_FLOAT_EQ(player->world.pos.z, 1548.0f);
    scene_return_record = {};
}

} // namespace
