// The boat trip's world switch: its calls in order towards the island and towards the town
// (through the island transfer director's program calls), the town's island row rebuilt on the way
// there and back, room light 8 by the time of day, and the field item layer deleted with a new one
// armed.
#include "actor/control/ac_island_transfer.h"
#include "actor/control/island_world_switch.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_room.h"
#include "game/play.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::string> g_calls;
PlayState* g_play_seen = nullptr;

IslandWorldCalls recording_calls() {
    IslandWorldCalls c{};
    c.field_set_place_state = [](int32_t v) { g_calls.push_back("place_state(" + std::to_string(v) + ")"); };
    c.field_rebuild_for_town = [] { g_calls.push_back("rebuild_town"); };
    c.field_rebuild_for_island = [] { g_calls.push_back("rebuild_island"); };
    c.weather_restore_saved = [] { g_calls.push_back("weather_restore"); };
    c.weather_set_island = [] { g_calls.push_back("weather_island"); };
    c.island_place_items = [] { g_calls.push_back("island_items"); };
    c.room_lights_by_time = [] { g_calls.push_back("room_lights"); };
    c.island_set_block_items = [] { g_calls.push_back("block_items"); };
    c.island_clear_player_counter = [] { g_calls.push_back("player_counter"); };
    c.npc_island_state_clear = [] { g_calls.push_back("npc_clear"); };
    c.npc_island_state_roll = [] { g_calls.push_back("npc_roll"); };
    c.npc_island_memory_flags = [] { g_calls.push_back("npc_memory_flags"); };
    c.npc_state_byte_a = [](int32_t v) { g_calls.push_back("byte_a(" + std::to_string(v) + ")"); };
    c.npc_state_byte_b = [](int32_t v) { g_calls.push_back("byte_b(" + std::to_string(v) + ")"); };
    c.field_item_layer_restart = [](PlayState* play) {
        g_play_seen = play;
        g_calls.push_back("layer_restart");
    };
    return c;
}

TEST(IslandWorldSwitch, TheCallsInOrderForEachDirection) {
    FakeNeighbours fakes;
    PlayShell shell;
    const IslandWorldCalls recording = recording_calls();
    island_world_set_calls(&recording);
    game_current_state = &shell.play()->state;
    const struct {
        int32_t to_island;
        std::vector<std::string> calls;
    } cases[] = {
        {1,
         {"place_state(1)", "rebuild_island", "weather_island", "island_items", "room_lights", "block_items",
          "player_counter", "npc_roll", "npc_memory_flags", "byte_a(0)", "byte_b(0)", "layer_restart"}},
        {0,
         {"place_state(0)", "rebuild_town", "weather_restore", "npc_clear", "byte_a(0)", "byte_b(0)", "layer_restart"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to_island);
        g_calls.clear();
        g_play_seen = nullptr;
        // The director's program calls switch the world through the table, with the current play.
        island_transfer_default_calls().world_switch(c.to_island);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(g_play_seen, shell.play());
    }
    game_current_state = nullptr;
    island_world_set_calls(nullptr);
}

// The field side of the switch as the program has it; the weather, items, villagers and the field
// item layer stay out of it.
IslandWorldCalls field_side_calls() {
    IslandWorldCalls c = island_world_default_calls();
    c.weather_restore_saved = [] {};
    c.weather_set_island = [] {};
    c.island_place_items = [] {};
    c.room_lights_by_time = [] {};
    c.island_set_block_items = [] {};
    c.island_clear_player_counter = [] {};
    c.npc_island_state_clear = [] {};
    c.npc_island_state_roll = [] {};
    c.npc_island_memory_flags = [] {};
    c.npc_state_byte_a = [](int32_t) {};
    c.npc_state_byte_b = [](int32_t) {};
    c.field_item_layer_restart = [](PlayState*) {};
    return c;
}

// What a built block shows of its model: the type word (model and height level) and the units.
struct BlockLook {
    uint16_t type;
    std::array<uint32_t, 256> attrs;
    std::array<uint8_t, 256> flat;
};
BlockLook look_of(int column, int row) {
    const field_block& b = field_current->blocks[column + row * field_current->columns];
    BlockLook look{b.type, {}, {}};
    std::memcpy(look.attrs.data(), b.attrs, sizeof b.attrs);
    std::memcpy(look.flat.data(), b.flat, sizeof b.flat);
    return look;
}

// The town keeps its island in row 8, columns 4 and 5 (block kinds 98 and 99, the left one a
// height level up). Towards the island the two cells take the island's own shapes (shape bytes 1
// and 2: models 0x75 and 0x72); back towards the town the grid and the built blocks are the town's
// again.
TEST(IslandWorldSwitch, ATripThereAndBackLeavesTheTownsFieldAsItWas) {
    FakeNeighbours fakes;
    common_block_clear();
    FieldFixture fix(fakes);
    fix.model(1, 0);
    fix.model(5, CollisionField::word(0, 1, 1, 1, 1, 1));
    fix.model(6, CollisionField::word(0, 2, 2, 2, 2, 2));
    fix.model(0x75, CollisionField::word(0, 5, 5, 5, 5, 5));
    fix.model(0x72, CollisionField::word(0, 6, 6, 6, 6, 6));
    fix.layout(1, {});
    const uint16_t plain = fix.row(1, 1, 39);
    const uint16_t town_left = fix.row(5, 1, 98), town_right = fix.row(6, 1, 99);
    const uint16_t island_left = fix.row(0x75, 1, 98), island_right = fix.row(0x72, 1, 99);
    fix.town(plain, {{4 + 7 * 8, static_cast<uint16_t>(0x4000 | town_left)}, {5 + 7 * 8, town_right}});
    common_data.save.island[0x18C8] = 1;
    common_data.save.island[0x18C9] = 2;
    ASSERT_NE(fix.make(kFieldTownScene), nullptr);
    std::array<uint16_t, 70> grid{};
    std::memcpy(grid.data(), common_data.save.town_blocks, sizeof common_data.save.town_blocks);
    const BlockLook left = look_of(4, 8), right = look_of(5, 8);
    EXPECT_EQ(left.type, 0x4000 | 5);
    EXPECT_EQ(left.flat[0], 1);
    EXPECT_EQ(right.flat[0], 2);

    const IslandWorldCalls calls = field_side_calls();
    island_world_set_calls(&calls);
    island_world_switch(1, nullptr);
    EXPECT_EQ(common_data.save.town_blocks[4 + 7 * 8], 0x4000 | island_left);
    EXPECT_EQ(common_data.save.town_blocks[5 + 7 * 8], island_right);
    EXPECT_EQ(look_of(4, 8).type, 0x4000 | 0x75);
    EXPECT_EQ(look_of(4, 8).flat[0], 5);
    EXPECT_EQ(look_of(5, 8).flat[0], 6);

    island_world_switch(0, nullptr);
    island_world_set_calls(nullptr);
    std::array<uint16_t, 70> back{};
    std::memcpy(back.data(), common_data.save.town_blocks, sizeof common_data.save.town_blocks);
    EXPECT_EQ(back, grid);
    for (const auto& [column, before] : {std::pair{4, left}, std::pair{5, right}}) {
        SCOPED_TRACE(column);
        const BlockLook now = look_of(column, 8);
        EXPECT_EQ(now.type, before.type);
        EXPECT_EQ(now.attrs, before.attrs);
        EXPECT_EQ(now.flat, before.flat);
    }
}

TEST(IslandWorldSwitch, RoomLight8FollowsTheTimeOfDay) {
    const struct {
        int32_t seconds;
        bool on;
    } cases[] = {{0, true}, {17999, true}, {18000, false}, {43200, false}, {64799, false}, {64800, true}};
    const int32_t saved = game_clock().day_seconds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        game_clock().day_seconds = c.seconds;
        if (c.on)
            room_light_off(8);
        else
            room_light_on(8);
        room_lights_by_time();
        EXPECT_EQ(room_light_is_on(8) != 0, c.on);
    }
    game_clock().day_seconds = saved;
    room_light_off(8);
}

TEST(IslandWorldSwitch, TheFieldItemLayerIsDeletedAndANewOneArmed) {
    FakeNeighbours fakes;
    PlayShell shell;
    PlayState* play = shell.play();
    Actor layer{};
    layer.profile_id = 80;
    layer.move = [](Actor*, PlayState*) {};
    m_actor_link(&play->actors, &layer, kPartStructures);
    game_clock().field_layer_profile = 81;
    field_item_layer_restart(play);
    EXPECT_EQ(layer.move, nullptr);
    EXPECT_NE(field_item_layer_swap, nullptr);
    EXPECT_EQ(common_data.rt.extra_actor_profile, 81);
    clock_swap_cancel();
    m_actor_unlink(&play->actors, &layer);
    // Without a layer nothing is armed.
    field_item_layer_restart(play);
    EXPECT_EQ(field_item_layer_swap, nullptr);
}

} // namespace
