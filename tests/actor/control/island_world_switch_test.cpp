// The boat trip's world switch: its calls in order towards the island and towards the town
// (through the island transfer director's program calls), the town's island row rebuilt on the way
// there and back, the island's own season and the town's by the date, room light 8 by the time of
// day, and the field item layer deleted with a new one armed.
#include "actor/control/ac_island_transfer.h"
#include "actor/control/island_world_switch.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_field_near.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_island.h"
#include "game/m_npc_record.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "game/villager_record.h"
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

// On 10 January (term 0, winter) the town's field wears the town's ground (type 0) in snow, the
// ground palettes of row 9 and the season colours of row 9. Through the program's switch towards
// the island the field takes the island's own term 7 (summer): the island's ground (type 2, the
// island record's selector byte) without snow on the refreshed buffers, row 2 of the palettes and
// the plain item layer (profile 1) armed. Back towards the town the date's winter dress returns,
// with the winter item layer (profile 80).
TEST(IslandWorldSwitch, TheIslandWearsItsOwnSeasonAndTheTownTheDatesSeason) {
    FakeNeighbours fakes;
    common_block_clear();
    FieldFixture fix(fakes);
    PlayShell shell;
    // Each texture set filled with 16 x type + snow + 1; each palette row r with r + 1.
    static uint8_t textures[3][2][kFieldGroundTextures][2048];
    for (int type = 0; type < 3; type++)
        for (int snow = 0; snow < 2; snow++)
            for (int t = 0; t < kFieldGroundTextures; t++) {
                std::memset(textures[type][snow][t], 16 * type + snow + 1, 2048);
                fix.data.ground_textures[type][snow][t] = textures[type][snow][t];
            }
    static uint8_t ground_palettes[12 * 32];
    static uint8_t season_colours[3 * 480];
    for (int r = 0; r < 12; r++) std::memset(ground_palettes + 32 * r, r + 1, 32);
    for (int r = 0; r < 45; r++) std::memset(season_colours + 32 * r, r % 15 + 1, 32);
    for (const uint8_t*& table : fix.data.ground_palettes) table = ground_palettes;
    fix.data.season_colours = season_colours;
    fix.model(1, 0);
    fix.layout(1, {});
    fix.town(fix.row(1, 1, 39));
    common_data.save.pending[0x24184 - 0x24160] = 0;
    common_data.save.island[0x18E0] = 2;
    const GameClock saved_clock = game_clock();
    game_clock().now.month = 1;
    game_clock().now.day = 10;
    field_set_place_state(0);
    clock_update_term();
    ASSERT_NE(fix.make(kFieldTownScene), nullptr);
    game_current_state = &shell.play()->state;
    Actor layer{};
    layer.profile_id = 80;
    layer.move = [](Actor*, PlayState*) {};
    m_actor_link(&shell.play()->actors, &layer, kPartStructures);

    const struct {
        int32_t to_island;
        int32_t term;
        uint8_t refreshed, kept; // texture buffer 0 (refreshed on a switch) and 8 (not)
        uint8_t palette;         // ground palette 0 and season colour buffer 0: row + 1
        uint16_t layer_profile;
    } cases[] = {{1, 7, 16 * 2 + 0 + 1, 0 * 16 + 1 + 1, 2 + 1, 1}, {0, 0, 0 * 16 + 1 + 1, 0 * 16 + 1 + 1, 9 + 1, 80}};
    EXPECT_EQ(field_ground_texture_buffers[0][0], 0 * 16 + 1 + 1);
    EXPECT_EQ(field_ground_palette_buffers[0][0], 9 + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to_island);
        layer.move = [](Actor*, PlayState*) {};
        clock_swap_cancel();
        island_transfer_default_calls().world_switch(c.to_island);
        EXPECT_EQ(game_clock().term, c.term);
        EXPECT_EQ(field_ground_texture_buffers[0][0], c.refreshed);
        EXPECT_EQ(field_ground_texture_buffers[8][0], c.kept);
        EXPECT_EQ(field_ground_palette_buffers[0][0], c.palette);
        EXPECT_EQ(field_current->palettes[0][0], c.palette);
        EXPECT_EQ(common_data.rt.extra_actor_profile, c.layer_profile);
    }
    clock_swap_cancel();
    m_actor_unlink(&shell.play()->actors, &layer);
    game_current_state = nullptr;
    game_clock() = saved_clock;
}

// The island villager's room of two pieces, both BOB's. On the way out the program's switch picks
// one of the two owned positions to go back (the draw takes the first, 0x1000): it leaves BOB's
// memory and the day's state is rebuilt without it. When the player comes home without the
// return question's booking, the switch home gives the still pending piece back to BOB.
TEST(IslandWorldSwitch, ThePieceChosenOnTheWayOutGoesBackOnTheWayHomeWhenStillPending) {
    FakeNeighbours fakes;
    VillagerTown town(fakes);
    PlayShell shell;
    ScriptedRandom random;
    make_town_player(1, "BOB     ");
    uint8_t* isl = npc_island_record();
    npc_island_record_clear(isl);
    npc_record_fill(isl, 0xE000 + 216);
    NpcIslandState& island = npc_island_state();
    island.layouts[0].villager_id = 0xE000 + 216;
    island.layouts[0].items[10] = 0x1000;
    island.layouts[0].items[20] = 0x1104;
    island.layout_count = 1;
    uint8_t* bob = remember_on_island(1, 0x0003);
    ASSERT_EQ(bob, isl + kVrMemories);
    game_current_state = &shell.play()->state;

    random.queue({0.25f});
    island_transfer_default_calls().world_switch(1);
    EXPECT_EQ(island.pending_item, 0x1000);
    EXPECT_TRUE(player_id_equal(island.pending_person, common_data.save.players[1]));
    EXPECT_EQ(u16_at(bob + kPmIslandFurniture), 0x0002);
    EXPECT_EQ(island.taken_mask, 0x0002);

    island_transfer_default_calls().world_switch(0);
    EXPECT_EQ(island.pending_item, 0);
    EXPECT_TRUE(player_id_is_empty(island.pending_person));
    EXPECT_EQ(u16_at(bob + kPmIslandFurniture), 0x0003);
    game_current_state = nullptr;
    field_set_place_state(0);
}

// The switch to the island lights the cottage (light room 8) by the time of day.
TEST(IslandWorldSwitch, RoomLight8FollowsTheTimeOfDay) {
    EXPECT_EQ(island_world_default_calls().room_lights_by_time, &room_cottage_light_by_time);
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
        island_world_default_calls().room_lights_by_time();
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
