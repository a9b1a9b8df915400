// The spawn-set control over a play state: the blocks followed every frame, the insect module
// and then the fish module five frames after the placement state became 1, a placement state of
// 3 cancelling a pass half done, no player leaving the blocks as they are, the target block taken
// where the player's position query puts the player; the placeholder.
#include "support/game/game_harness.h"

#include "actor/control/ac_spawn_set.h"
#include "actor/control/control_actors.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/m_field_near.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "port/config/observers.h"
#include "port/core/globals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::string>* g_runs = nullptr;
int32_t record_insects(SpawnSetControl* c, PlayState*) {
    g_runs->push_back("insects " + std::to_string(c->block_x) + "," + std::to_string(c->block_z));
    return 0;
}
int32_t record_fish(SpawnSetControl* c, PlayState*) {
    g_runs->push_back("fish " + std::to_string(c->block_x) + "," + std::to_string(c->block_z));
    return 0;
}

class SpawnSetTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    PlayerShell shell{fakes};
    CollisionField field{3, 3};
    std::vector<uint8_t> arena = std::vector<uint8_t>(1u << 18);
    std::vector<std::string> runs;
    SpawnSetModule saved[2] = {spawn_set_modules[0], spawn_set_modules[1]};
    SpawnSetActor* s = nullptr;

    void SetUp() override {
        fresh_town();
        shell.fake_action_condition();
        m_player_fill_service_table(&shell.player()->service_table);
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        m_actor_profiles_clear();
        install_control_actors();
        g_runs = &runs;
        spawn_set_modules[0] = &record_insects;
        spawn_set_modules[1] = &record_fish;
        fakes.player_action_condition = 0;
        field_update_place_state(play()); // state 0
        s = reinterpret_cast<SpawnSetActor*>(m_actor_spawn(&play()->actors, play(), kSpawnSetControlProfile, 0, 0, 0, 0,
                                                           0, 0, 255, 255, -1, 0, -1, 255, -1));
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override {
        if (s != nullptr) m_actor_delete(&play()->actors, &s->actor, play());
        spawn_set_modules[0] = saved[0];
        spawn_set_modules[1] = saved[1];
        m_actor_profiles_clear();
        game_arena_cleanup();
        g_runs = nullptr;
        pc_wide_view = 0;
        pc_wide_view_blocked = 0;
        pc_settings.borderless_acres = 0;
    }
    PlayState* play() { return shell.play(); }
    // One frame with the player's action condition (which moves the placement state on).
    void frame(int32_t condition) {
        fakes.player_action_condition = condition;
        field_update_place_state(play());
        s->actor.move(&s->actor, play());
    }
    void stand_in_block(int column, int row) {
        shell.player()->actor.world.pos = {column * 640.0f + 320.0f, 0.0f, row * 640.0f + 320.0f};
    }
};

TEST_F(SpawnSetTest, TheModulesRunOneAFrameFiveFramesAfterThePlacementStateBecomesOne) {
    stand_in_block(1, 2);
    frame(1); // state 1: the target block is taken
    ASSERT_TRUE(field_place_state_is(1));
    EXPECT_EQ(s->target_x, 1);
    EXPECT_EQ(s->target_z, 2);
    for (int n = 0; n < 5; n++) {
        frame(1);
        EXPECT_TRUE(runs.empty()) << n;
    }
    frame(1);
    EXPECT_EQ(runs, (std::vector<std::string>{"insects 1,2"}));
    frame(1);
    EXPECT_EQ(runs, (std::vector<std::string>{"insects 1,2", "fish 1,2"}));
    EXPECT_EQ(s->step, 0);
    EXPECT_EQ(s->module_index, 0);
    EXPECT_EQ(s->countdown, kSpawnSetCountdown);
}

TEST_F(SpawnSetTest, PlacementStateThreeCancelsAPassHalfDoneAndTheNextStartsWithInsects) {
    stand_in_block(0, 1);
    frame(1);
    for (int n = 0; n < 5; n++) frame(1);
    frame(1); // module 0
    ASSERT_EQ(runs.size(), 1u);
    frame(0); // state 2 -> 3: the pass is cancelled after running module 1's frame
    ASSERT_TRUE(field_place_state_is(3));
    EXPECT_EQ(s->step, 0);
    EXPECT_EQ(s->module_index, 0);
    runs.clear();
    frame(0); // state 0
    frame(1); // state 1 again
    for (int n = 0; n < 6; n++) frame(1);
    EXPECT_EQ(runs, (std::vector<std::string>{"insects 0,1"}));
}

TEST_F(SpawnSetTest, TheBlocksAreFollowedEveryFrameAndStayWithoutAPlayer) {
    stand_in_block(2, 0);
    frame(0);
    EXPECT_EQ(s->current_x, 2);
    EXPECT_EQ(s->current_z, 0);
    stand_in_block(1, 1);
    frame(0);
    EXPECT_EQ(s->previous_x, 2);
    EXPECT_EQ(s->previous_z, 0);
    EXPECT_EQ(s->current_x, 1);
    EXPECT_EQ(s->current_z, 1);
    EXPECT_TRUE(runs.empty());
    shell.remove_player();
    s->actor.move(&s->actor, play());
    EXPECT_EQ(s->current_x, 1);
    EXPECT_EQ(s->current_z, 1);
    EXPECT_EQ(s->previous_x, 1);
    EXPECT_EQ(s->previous_z, 1);
}

// The target block is the block of the position the player gives others: an automatic walk's
// target or, in border mode while the placement state is 1, the border position; otherwise, and
// when the query answers with no position of its own, the player's own block.
TEST_F(SpawnSetTest, TheTargetBlockIsWhereThePlayersPositionQueryPutsThePlayer) {
    struct Case {
        const char* what;
        int32_t action;
        uint8_t follow_target;
        int32_t border_setting;
        int32_t target_x, target_z;
    };
    const Case cases[] = {
        {"standing", 7, 1, 0, 1, 2},
        {"walking to a target", 15, 1, 0, 2, 0},
        {"walking, the query without its follow-target flag", 15, 0, 0, 1, 2},
        {"standing in border mode", 7, 1, 1, 0, 1},
        {"standing in border mode, the query without its follow-target flag", 7, 0, 1, 1, 2},
    };
    PlayerActor* p = shell.player();
    const Vec3f walk_target = {2 * 640.0f + 100.0f, 0.0f, 200.0f};
    player_border_position = {300.0f, 0.0f, 640.0f + 50.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame(0);
        frame(0);
        ASSERT_TRUE(field_place_state_is(0));
        spawn_set_ct(&s->actor, play());
        stand_in_block(1, 2);
        p->action = c.action;
        std::memcpy(p->action_work + kAutoWalkTarget, &walk_target, sizeof walk_target);
        common_data.rt.player.follow_target_flag = c.follow_target;
        pc_settings.borderless_acres = c.border_setting;
        player_lib_set_border_hold(0);
        frame(1);
        ASSERT_TRUE(field_place_state_is(1));
        EXPECT_EQ(s->target_x, c.target_x);
        EXPECT_EQ(s->target_z, c.target_z);
        EXPECT_EQ(s->current_x, 1) << "the current block stays the player's own";
        EXPECT_EQ(s->current_z, 2);
    }
}

TEST_F(SpawnSetTest, ThePlaceholderIsMadeAndDoesNothing) {
    Actor* a =
        m_actor_spawn(&play()->actors, play(), kPlaceholderProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->part, kPartControllers);
    m_actor_delete(&play()->actors, a, play());
}

} // namespace
