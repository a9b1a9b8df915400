// The game harness's synthetic town played by the real play state, as the town frame benchmark
// plays it: field make builds the town, the real player enters at the scene's player entry and
// walks while the stick is held, stands once it is let go, and the placers' structures lie in
// the built field.
#include "support/game/town_play.h"

#include "game/graph.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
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
    town.stick(0, 100);
    EXPECT_GT(frames(60), 60.0f);
    town.stick(0, 0);
    frames(30); // comes to a stop
    EXPECT_LT(frames(30), 1.0f);
    EXPECT_EQ(town.state()->running, 1);
}

} // namespace
