// The real player with the insect manager: the manager offers its insect to the net swing, the
// player's net takes it through the insect slots, and the manager keeps a netted insect out of
// view while it is held.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actor/ac_creatures.h"
#include "actor/creature/ac_insect.h"
#include "game/game_arena.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "support/game/game_harness.h"

namespace {
using namespace orv::game_test;

TEST(CreaturePlayer, ANetSwingCatchesAnInsectThroughTheInsectSlots) {
    FakeNeighbours fakes;
    PlayerAnimationSet anims{{0, 33}, {22, 24}, {30, 20}, {38, 16}};
    PlayerFieldRig rig;
    rig.start(fakes, anims, {220.0f, 0.0f, 100.0f});
    rig.shell->tool_kind = 9;
    rig.p->tool_kind_set = 9;
    rig.p->net_target_id = -1;
    std::vector<uint8_t> arena(1 << 20);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    install_creature_actors();
    player_act_neighbours = player_act_neighbours_program_table();
    auto* manager = static_cast<InsectManager*>(::operator new(sizeof(InsectManager)));
    std::memset(static_cast<void*>(manager), 0, sizeof(InsectManager));
    insect_manager_ct(&manager->actor, rig.play);

    const InsectSpawnRecord spawn = {13, {220.0f, 30.0f, 140.0f}, 0, rig.play};
    InsectRecord* bug = service_table_pointers().insect->make_insect(&spawn, 0);
    ASSERT_NE(bug, nullptr);
    insect_manager_move(&manager->actor, rig.play);
    m_player_request_action(rig.play, 44, 45);
    m_player_move(&rig.p->actor, rig.play);
    ASSERT_EQ(rig.p->action, 44);
    for (int i = 0; i < 20 && rig.p->net_target == nullptr; ++i) {
        rig.p->net_head_point = rig.p->net_swing_points[0] = rig.p->net_swing_points[1] = bug->actor.world.pos;
        insect_manager_move(&manager->actor, rig.play); // offers the grasshopper with radius 8
        m_player_move(&rig.p->actor, rig.play);
    }
    EXPECT_EQ(rig.p->net_target, &bug->actor);
    EXPECT_EQ(rig.p->net_target_kind, 0);
    EXPECT_EQ(rig.p->net_target_id, 13); // the insect's number through the insect slot
    EXPECT_EQ(player_act_neighbours.insect_item(&bug->actor), 0x2D0D);
    // Held in the net it stays, out of view and let go or not.
    rig.play->view_projection[0].m[3][0] = 5000.0f;
    rig.play->view_projection[0].m[3][3] = 1.0f;
    bug->actor.argument = 1;
    insect_manager_move(&manager->actor, rig.play);
    EXPECT_EQ(bug->in_use, 1);

    insect_manager_dt(&manager->actor, rig.play);
    ::operator delete(manager);
    m_actor_profiles_clear();
    game_arena_cleanup();
    player_act_neighbours = player_act_neighbours_program_table();
}

} // namespace
