// The outdoor objects in a played town: the field background placed by the scene draws its blocks
// each frame and rolls its waves, and the morning event's control, a control actor of the scene,
// publishes its record while the scene lives.
#include "support/game/effect_harness.h"
#include "support/game/town_play.h"

#include "actor/ac_creatures.h"
#include "actor/ac_field_background.h"
#include "actor/control/ac_morning_event.h"
#include "actor/control/control_actors.h"
#include "game/m_clock.h"
#include "game/service_tables.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

TEST(OutdoorScene, TownFramesDrawTheBackgroundAndRunTheMorningControl) {
    FakeNeighbours fakes;
    FixedClock clock;
    {
        // The town lives in a block of its own, so it is torn down at the closing brace and the
        // last check can see what remains in the service table afterwards.
        TownPlay town(fakes);
        install_creature_actors();
        install_control_actors();
        // The control and the background entry must be listed before the start, which builds the
        // scene's actors from them.
        town.controls = {kMorningEventProfile};
        town.entries.push_back({kFieldBackgroundProfile, 0, 0, 0, 0, 0, 0, 0});
        town.start({});
        town.frame();
        auto* background = reinterpret_cast<FieldBackground*>(
            m_actor_find_profile(&town.play()->actors, kFieldBackgroundProfile, kPartScenery));
        ASSERT_NE(background, nullptr);
        ASSERT_NE(m_actor_find_profile(&town.play()->actors, kMorningEventProfile, kPartControllers), nullptr);
        const int32_t* record = service_table_pointers().morning_event;
        ASSERT_NE(record, nullptr);
        // The record is compared with the phase worked out from the same fixed clock, so the check
        // holds at whatever hour the clock stands.
        EXPECT_EQ(*record, morning_event_phase(game_clock().day_seconds));
        const int32_t step = background->cycle_step;
        const std::vector<GfxCommand> background_list = walk_gfx(graph_context()->list_start[kListPreShadow]);
        bool opened = false;
        // Looks for two neighbouring commands anywhere in the list. Writing the bound as i + 1 <
        // size keeps an empty list from wrapping the unsigned count.
        for (size_t i = 0; i + 1 < background_list.size(); i++)
            opened |= background_list[i].w0 == 0xCE000000u && background_list[i].w1 == 144 &&
                      background_list[i + 1].w0 == 0xD5020001u;
        EXPECT_TRUE(opened) << "the blocks drawn into the background list";
        for (int i = 0; i < 10; i++) {
            clock.advance_ns(16'666'667);
            town.frame();
        }
        // One step is taken per frame and the count wraps at 300: a start of 295 would end at 5.
        EXPECT_EQ(background->cycle_step, (step + 10) % 300) << "the waves roll";
        const Actor* player = player_lib_get_actor(town.play());
        ASSERT_NE(player, nullptr);
        // A column is 640 wide and the cast drops the fraction, so a player at x 1620 is in column
        // 2.
        EXPECT_EQ(background->blocks[4].column, static_cast<int32_t>(player->world.pos.x / 640.0f));
    }
    EXPECT_EQ(service_table_pointers().morning_event, nullptr) << "withdrawn with the scene";
}

} // namespace
