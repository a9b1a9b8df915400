// The landed player reaching the field item layer through its program tables: the layer follows
// the player over three blocks, and the player's dig, fill, drop and pitfall calls run through
// the published service table.
#include "support/game/field_item_harness.h"

#include "game/game_arena.h"
#include "game/m_field_near.h"
#include "game/m_player_act.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_tools.h"
#include "game/service_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

using namespace orv::game_test;

TEST(FieldItemPlayer, WalksDigsFillsAndPlantsThroughTheServiceTable) {
    FakeNeighbours fakes;
    PlayerAnimationSet anims{};
    PlayerFieldRig rig;
    rig.start(fakes, anims, {100.0f, 0.0f, 100.0f});
    std::vector<uint8_t> arena(1u << 20);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    service_table_pointers().field_item_service = nullptr;
    const PlayerNeighbours saved = player_neighbours;
    const PlayerActNeighbours saved_act = player_act_neighbours;
    const PlayerToolNeighbours saved_tools = player_tool_neighbours;
    player_neighbours = player_neighbours_program_table();
    player_act_neighbours = player_act_neighbours_program_table();
    player_tool_neighbours = player_tool_neighbours_program_table();
    EXPECT_EQ(player_neighbours.field_items_present(), 0) << "no layer: not offered";
    for (int i = 0; i < 4; i++) field_current->slots[i] = {i & 1, i >> 1, 1};

    auto* layer = static_cast<field_item_layer*>(::operator new (sizeof(field_item_layer), std::align_val_t{16}));
    std::memset(static_cast<void*>(layer), 0, sizeof(field_item_layer));
    layer->actor.profile_id = 1;
    field_item_layer_ct(&layer->actor, rig.play);
    field_item_layer_move(&layer->actor, rig.play);
    EXPECT_EQ(player_neighbours.field_items_present(), 1);
    // Three blocks: (0, 0), (1, 0), (1, 1).
    const Vec3f walk[3] = {{100.0f, 0.0f, 100.0f}, {700.0f, 0.0f, 100.0f}, {700.0f, 0.0f, 700.0f}};
    for (const Vec3f& at : walk) {
        rig.p->actor.world.pos = at;
        field_set_near_blocks_changed();
        field_item_layer_move(&layer->actor, rig.play);
        EXPECT_EQ(layer->data.near.views[0].column, static_cast<int>(at.x) / 640);
        EXPECT_EQ(layer->data.near.views[0].row, static_cast<int>(at.z) / 640);
    }
    auto frames = [&](int n) {
        for (int i = 0; i < n; i++) field_item_layer_move(&layer->actor, rig.play);
    };
    // Dig at unit (18, 18): the hole opens over 12 steps.
    const Vec3f spot = unit_centre(18, 18);
    EXPECT_EQ(player_neighbours.field_dig_test(0, &spot), 1);
    EXPECT_EQ(code_at(18, 18), 0xFFFF);
    frames(14);
    EXPECT_EQ(code_at(18, 18), 17) << "the flat unit's hole";
    // Fill it: 46 steps later the unit is empty.
    player_neighbours.field_fill(&spot, 46);
    frames(48);
    EXPECT_EQ(code_at(18, 18), 0);
    // Dig again and drop a sapling into the hole: it is planted and wobbles into a young tree.
    player_tool_neighbours.dig_up(0, &spot, 12, 0);
    frames(14);
    ASSERT_EQ(code_at(18, 18), 17);
    player_neighbours.field_drop_item_at_unit(0x2900, &spot);
    const field_item_flight& sapling = layer->data.flights_a[0];
    ASSERT_EQ(sapling.landing_code, 0x2900);
    EXPECT_FLOAT_EQ(sapling.start.x, 700.0f) << "from the player";
    EXPECT_FLOAT_EQ(sapling.start.y, 50.0f) << "raised by 50";
    frames(40 + 48 + 200);
    EXPECT_EQ(code_at(18, 18), 0x800);
    // A pitfall at unit (20, 18) springs and turns into a hole.
    rig.field->item(20, 18, 42);
    const Vec3f pit = unit_centre(20, 18);
    ASSERT_EQ(player_act_neighbours.pitfall_offered(), 1);
    player_act_neighbours.pitfall_start(42, &pit);
    EXPECT_EQ(code_at(20, 18), 67);
    frames(50);
    EXPECT_EQ(code_at(20, 18), 17);

    field_item_layer_dt(&layer->actor, rig.play);
    EXPECT_EQ(player_neighbours.field_items_present(), 0);
    ::operator delete (layer, std::align_val_t{16});
    player_neighbours = saved;
    player_act_neighbours = saved_act;
    player_tool_neighbours = saved_tools;
    game_arena_cleanup();
}

} // namespace
