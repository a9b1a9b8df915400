// The tool maker: its bank slot reservation, tools made by index for the player and for others,
// the shared slot of the player's tools, the out value, the parent-only state change and the
// holder's hand matrix.
#include "actor/control/ac_tool_maker.h"
#include "actor/tool/held_tool.h"
#include "game/game_arena.h"
#include "game/m_player_neighbours.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

void tool_nothing(Actor*, PlayState*) {}
// A held tool stands in for every tool profile the cases make: its storage holds a held tool
// whole (the holder writes its hand matrix into it).
ActorProfile tool_profile(int16_t id) {
    return {id,
            kPartObjects,
            0,
            0,
            3,
            sizeof(HeldToolActor),
            &tool_nothing,
            &tool_nothing,
            &tool_nothing,
            &tool_nothing,
            nullptr};
}

struct ToolRig {
    FakeNeighbours fakes;
    PlayShell shell;
    std::vector<uint8_t> banks = std::vector<uint8_t>(64 * 1024);
    std::vector<uint8_t> arena = std::vector<uint8_t>(256 * 1024);
    ActorProfile tools[3] = {tool_profile(47), tool_profile(20), tool_profile(229)};
    Actor maker{};
    Actor villager{};

    explicit ToolRig(int32_t banks_in_use = 3) {
        service_table_pointers().tool = nullptr;
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        for (const ActorProfile& t : tools) m_actor_register_profile(t.id, &t);
        SceneBankList& list = play()->bank_list;
        list.count = banks_in_use;
        list.current = banks.data();
        list.end = banks.data() + banks.size();
        shell.player()->part = kPartPlayer;
        villager.part = kPartVillagers;
        tool_maker_profile.construct(&maker, play());
    }
    // The tools the cases made live in this rig's arena: they go with it, so that no record of
    // them outlives the storage.
    ~ToolRig() {
        tool_maker_profile.destroy(&maker, play());
        shell.remove_player();
        m_actor_delete_all(&play()->actors, play());
        for (const ActorProfile& t : tools) m_actor_register_profile(t.id, nullptr);
        game_arena_cleanup();
    }
    PlayState* play() { return shell.play(); }
    tool_service_table* table() { return service_table_pointers().tool; }
    Actor* make(int32_t index, Actor* holder, int32_t* out = nullptr) {
        return table()->make_tool(index, 6, holder, play(), -1, out);
    }
};

TEST(ToolMaker, ReservesTheNextBankSlot) {
    ToolRig rig(3);
    ASSERT_NE(rig.table(), nullptr);
    EXPECT_EQ(rig.table()->bank_slot, 3);
    EXPECT_EQ(rig.play()->bank_list.count, 4);
    EXPECT_EQ(rig.play()->bank_list.slots[3].size, 3072u);
}

TEST(ToolMaker, NoFreeBankSlotLeavesMinusOne) {
    ToolRig rig(kSceneBankSlots);
    EXPECT_EQ(rig.table()->bank_slot, -1);
    // The player's old tool, even one in slot -1, is never replaced.
    Actor* first = rig.make(3, rig.shell.player());
    ASSERT_NE(first, nullptr);
    first->bank_slot = -1;
    rig.make(4, rig.shell.player());
    EXPECT_NE(first->move, nullptr);
}

TEST(ToolMaker, MadeToolsAndTheSharedSlot) {
    ToolRig rig;
    const int32_t shared = rig.table()->bank_slot;
    struct Case {
        int32_t index;
        int16_t profile;
    };
    for (const Case c : {Case{0, 47}, Case{39, 47}, Case{40, 20}, Case{67, 229}}) {
        int32_t out = 5;
        Actor* tool = rig.make(c.index, &rig.villager, &out);
        ASSERT_NE(tool, nullptr) << c.index;
        EXPECT_EQ(tool->profile_id, c.profile);
        EXPECT_EQ(tool->parent, &rig.villager);
        EXPECT_EQ(rig.villager.child, tool);
        const auto* head = reinterpret_cast<tool_actor_head*>(tool);
        EXPECT_EQ(head->tool_index, c.index);
        EXPECT_EQ(head->tool_state, 6);
        EXPECT_EQ(out, -1);
    }
    // Not spawned (no profile for index 41): the out value is still -1.
    int32_t out = 5;
    EXPECT_EQ(rig.make(41, &rig.villager, &out), nullptr);
    EXPECT_EQ(out, -1);
    // The player's tool up to 31 replaces the old one in the shared slot.
    struct Replace {
        int32_t index;
        int16_t old_slot;
        Actor* holder;
        bool deleted;
    };
    const Replace cases[] = {{31, static_cast<int16_t>(shared), rig.shell.player(), true},
                             {32, static_cast<int16_t>(shared), rig.shell.player(), false},
                             {5, static_cast<int16_t>(shared + 1), rig.shell.player(), false},
                             {5, static_cast<int16_t>(shared), &rig.villager, false}};
    for (const Replace& c : cases) {
        Actor* old = rig.make(2, c.holder);
        ASSERT_NE(old, nullptr);
        old->bank_slot = c.old_slot;
        rig.make(c.index, c.holder);
        EXPECT_EQ(old->move == nullptr, c.deleted) << c.index;
    }
}

TEST(ToolMaker, OnlyTheParentSetsTheState) {
    ToolRig rig;
    Actor* tool = rig.make(3, &rig.villager);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(rig.table()->set_tool_state(rig.shell.player(), tool, 2), 0);
    EXPECT_EQ(reinterpret_cast<tool_actor_head*>(tool)->tool_state, 6);
    EXPECT_EQ(rig.table()->set_tool_state(&rig.villager, tool, 2), 1);
    EXPECT_EQ(reinterpret_cast<tool_actor_head*>(tool)->tool_state, 2);
}

// The player's draw hands its hand matrix to the held umbrella through its neighbour table.
TEST(ToolMaker, HolderHandsItsMatrixToTheTool) {
    ToolRig rig;
    Actor* tool = rig.make(3, rig.shell.player());
    ASSERT_NE(tool, nullptr);
    auto* held = reinterpret_cast<HeldToolActor*>(tool);
    EXPECT_EQ(held->matrix_written, 0);
    Matrix4f hand{};
    hand.m[3][0] = 12.0f;
    hand.m[3][2] = -7.5f;
    const PlayerNeighbours n = player_neighbours_program_table();
    n.tool_take_matrix(tool, &hand);
    EXPECT_EQ(held->matrix_written, 1);
    EXPECT_EQ(held->hand.m[3][0], 12.0f);
    EXPECT_EQ(held->hand.m[3][2], -7.5f);
    EXPECT_EQ(held->head.tool_state, 6); // the requested state stays
    n.tool_take_matrix(nullptr, &hand);  // no tool: nothing
}

TEST(ToolMaker, SecondMakerLeavesTheFirstsTable) {
    ToolRig rig;
    tool_service_table* first = rig.table();
    Actor second{};
    tool_maker_profile.construct(&second, rig.play());
    EXPECT_EQ(rig.play()->bank_list.count, 4); // no second reservation
    tool_maker_profile.destroy(&second, rig.play());
    EXPECT_EQ(rig.table(), first);
}

} // namespace
