// The block spawner over a small town field: the structures and actor items of the player's
// block made once, the villager records and their pending bits, the culling of the blocks left
// behind, the wide view's neighbour blocks and its rescan, the boat at the dock, and the two
// faults of the shared record buffer and the retry flag.
#include "support/game/structure_world.h"

#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/event_structures.h"
#include "game/m_field_info.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/service_tables.h"
#include "port/config/observers.h"
#include "port/config/settings.h"
#include "port/config/settings_test_support.h"
#include "port/core/globals.h"
#include "port/core/services.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

constexpr uint16_t kShopItem = 0x5804, kLaterItem = 0x5810;

void item_ct(Actor*, PlayState*) {}
void item_move(Actor*, PlayState*) {}
constexpr ActorProfile item_profile(int16_t id, uint8_t part) {
    return {id, part, 0, 0, 3, sizeof(Actor), item_ct, nullptr, item_move, nullptr, nullptr};
}
constexpr ActorProfile kFlowerActor = item_profile(5, kPartObjects);   // 0x8000
constexpr ActorProfile kMailboxActor = item_profile(39, kPartObjects); // 0xA000
constexpr ActorProfile kSnowmanActor = item_profile(88, kPartObjects); // 0xA008
constexpr ActorProfile kRecordActor = item_profile(2, kPartVillagers); // 0x9000
// A construction site's, registered once the test has taken the real one away.
constexpr ActorProfile kLaterActor = item_profile(63, kPartStructures);

// The villager service's make call: its calls "name,spawn byte,index,argument,column,row,ux,uz"
// and scripted answers (1 once empty).
std::vector<std::string> g_made;
std::vector<int32_t> g_make_answers;
npc_service_table g_npc{};

class BlockSpawnerTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    StructureWorld world{fakes, 5, 5};

    void SetUp() override {
        for (const ActorProfile* p : {&kFlowerActor, &kMailboxActor, &kSnowmanActor, &kRecordActor})
            m_actor_register_profile(p->id, p);
        g_made.clear();
        g_make_answers.clear();
        g_npc = {};
        g_npc.get_character_data = [](NpcCharacterData* out, uint16_t) { *out = {}; };
        g_npc.make_npc = [](PlayState*, uint16_t name, int32_t spawn_byte, int32_t index, int32_t argument,
                            int32_t column, int32_t row, int32_t ux, int32_t uz) -> int32_t {
            g_made.push_back(std::to_string(name) + "," + std::to_string(spawn_byte) + "," + std::to_string(index) +
                             "," + std::to_string(argument) + "," + std::to_string(column) + "," + std::to_string(row) +
                             "," + std::to_string(ux) + "," + std::to_string(uz));
            if (g_make_answers.empty()) return 1;
            const int32_t answer = g_make_answers.front();
            g_make_answers.erase(g_make_answers.begin());
            return answer;
        };
        service_table_pointers().npc = &g_npc;
    }
    void TearDown() override { service_table_pointers().npc = nullptr; }

    // Unit (ux, uz) of block (column, row) as a field unit.
    static int fx(int column, int ux) { return column * 16 + ux; }
    void put(int column, int row, int ux, int uz, uint16_t item) {
        world.field().item(fx(column, ux), fx(row, uz), item);
    }
    uint16_t item(int column, int row, int ux, int uz) { return *field_item_ptr_at_unit(fx(column, ux), fx(row, uz)); }
    // The player at unit (ux, uz) of a block.
    void enter(int column, int row, int ux = 8, int uz = 8) {
        const Vec3f at = at_unit(fx(column, ux), fx(row, uz));
        world.place_player(at.x, at.z);
    }
    int made_in(int column, int row, int part = kPartStructures) {
        int n = 0;
        for (Actor* a = world.play()->actors.lists[part].head; a != nullptr; a = a->next)
            if (a->name_id != 0 && a->block_x == column && a->block_z == row && a->move != nullptr) n++;
        return n;
    }
    BlockSpawner* spawner() {
        for (Actor* a = world.play()->actors.lists[kPartStructures].head; a != nullptr; a = a->next)
            if (a->profile_id == kBlockSpawnerProfile) return reinterpret_cast<BlockSpawner*>(a);
        return nullptr;
    }
    void record(int column, int row, int n, uint16_t code, int ux, int uz, uint8_t spawn_byte, int16_t argument) {
        field_block_at(column, row)->records[n] =
            FieldActorRecord{code, static_cast<uint8_t>(ux), static_cast<uint8_t>(uz), spawn_byte, 0, argument};
        field_block_set_flags16(column, row, static_cast<uint16_t>(field_block_flags16(column, row) | (1u << n)));
    }
};

TEST_F(BlockSpawnerTest, EnteringABlockMakesItsStructuresAndActorItemsOnce) {
    put(1, 1, 6, 6, kShopItem);
    put(1, 1, 2, 12, 0x8000);
    put(1, 1, 3, 12, 0xA000);
    put(1, 1, 4, 12, 0xA008);
    put(1, 1, 5, 12, 0x3000); // a class the spawner leaves alone
    world.start_controls();
    enter(0, 1);
    world.frame();
    enter(1, 1);
    world.frame();
    ASSERT_NE(world.find(kShopItem), nullptr);
    EXPECT_EQ(made_in(1, 1, kPartObjects), 3);
    EXPECT_EQ(item(1, 1, 6, 6), 0xFFFF);
    EXPECT_EQ(item(1, 1, 2, 12), 0);      // class 8: empty
    EXPECT_EQ(item(1, 1, 3, 12), 0xFFFF); // the mailbox holds its unit
    EXPECT_EQ(item(1, 1, 4, 12), 0);      // the snowman leaves it empty
    EXPECT_EQ(item(1, 1, 5, 12), 0x3000);
    Actor* mailbox = world.find(0xA000, kPartObjects);
    ASSERT_NE(mailbox, nullptr);
    EXPECT_EQ(mailbox->write_back, 1);
    EXPECT_EQ(mailbox->argument, static_cast<int16_t>(0xA000));
    world.frames(3);
    EXPECT_EQ(made_in(1, 1), 1);
    EXPECT_EQ(made_in(1, 1, kPartObjects), 3);
}

TEST_F(BlockSpawnerTest, AVillagerRecordIsMadeOnceItsMakeCallSaysSo) {
    record(1, 1, 2, 0xE001, 3, 4, 5, 7);
    record(1, 1, 4, 0x9000, 9, 10, 6, 8);
    world.start_controls();
    g_make_answers = {0};
    enter(1, 1);
    world.frame();
    EXPECT_EQ(g_made, (std::vector<std::string>{"57345,5,2,7,1,1,3,4"}));
    EXPECT_EQ(field_block_flags16(1, 1), 1u << 2); // the class-9 record was made at once
    Actor* made = world.find(0x9000, kPartVillagers);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->spawn_word, 4); // no write-back for records
    EXPECT_FLOAT_EQ(made->world.pos.x, 640.0f + 9 * 40 + 20);
    // The failed villager waits for the next entry into the block.
    world.frame();
    EXPECT_EQ(g_made.size(), 1u);
    enter(2, 1);
    world.frame();
    enter(1, 1);
    world.frame();
    EXPECT_EQ(g_made.size(), 2u);
    EXPECT_EQ(field_block_flags16(1, 1), 0);
    enter(2, 1);
    world.frame();
    enter(1, 1);
    world.frame();
    EXPECT_EQ(g_made.size(), 2u);
}

// A room's character record met before the indoor controller can make characters (it installs its
// make call on its first frame, after the spawner has met the player's block) stays pending and is
// made as soon as the call exists, without the player entering the block again; an item record is
// made at once all the same.
TEST_F(BlockSpawnerTest, ACharacterRecordWaitsForTheMakeCallOfTheRoomsController) {
    record(1, 1, 0, 0xD01F, 2, 1, 255, -1);
    record(1, 1, 3, 0x9000, 9, 10, 6, 8);
    world.start_controls();
    const auto make = g_npc.make_npc;
    g_npc.make_npc = nullptr;
    enter(1, 1);
    world.frame();
    EXPECT_TRUE(g_made.empty());
    EXPECT_EQ(field_block_flags16(1, 1), 1u << 0);
    ASSERT_NE(world.find(0x9000, kPartVillagers), nullptr);
    world.frame();
    EXPECT_TRUE(g_made.empty());
    g_npc.make_npc = make;
    world.frame();
    EXPECT_EQ(g_made, (std::vector<std::string>{"53279,255,0,-1,1,1,2,1"}));
    EXPECT_EQ(field_block_flags16(1, 1), 0);
    world.frames(2);
    EXPECT_EQ(g_made.size(), 1u);
}

// While the scene opens (its opening transition runs) a character whose make call answers 0 (its
// clothing still loading) is asked again each frame until it is made.
TEST_F(BlockSpawnerTest, ACharacterRefusedWhileTheSceneOpensIsAskedAgainEachFrame) {
    record(1, 1, 1, 0xE002, 5, 6, 255, -1);
    world.start_controls();
    world.play()->transition_state = 3;
    g_make_answers = {0, 0};
    enter(1, 1);
    world.frame();
    EXPECT_EQ(g_made.size(), 1u);
    world.frame();
    EXPECT_EQ(g_made.size(), 2u);
    EXPECT_EQ(field_block_flags16(1, 1), 1u << 1);
    world.frame();
    EXPECT_EQ(g_made.size(), 3u);
    EXPECT_EQ(field_block_flags16(1, 1), 0);
    world.play()->transition_state = 0;
    world.frames(2);
    EXPECT_EQ(g_made.size(), 3u);
}

TEST_F(BlockSpawnerTest, WalkingOnKeepsTheRowAndColumnJustLeftAndCullsTheRest) {
    world.start_controls();
    enter(2, 3);
    world.frame();
    put(1, 3, 6, 6, kShopItem);
    put(1, 2, 6, 6, 0x5805);
    auto* table = service_table_pointers().structure;
    for (auto [column, row, item] : {std::tuple{1, 3, kShopItem}, std::tuple{1, 2, uint16_t{0x5805}}}) {
        const Vec3f at = at_unit(fx(column, 6), fx(row, 6));
        ASSERT_NE(table->make_structure(world.play(), item, -1, at.x, at.z), nullptr);
    }
    enter(3, 3);
    world.frame();
    EXPECT_NE(world.find(kShopItem)->move, nullptr); // same row as the block before
    EXPECT_EQ(world.find(0x5805)->move, nullptr);    // asked to go
}

TEST_F(BlockSpawnerTest, TheWideViewMakesTheThreeBlocksOnThePlayersSide) {
    for (int column = 1; column <= 3; column++)
        for (int row = 1; row <= 3; row++) put(column, row, 6, 6, kShopItem);
    pc_wide_view = 1;
    world.start_controls();
    enter(2, 2, 3, 12); // quadrant 2: (-1, 0), (-1, +1), (0, +1)
    world.frame();
    const auto made = [&] {
        std::vector<std::pair<int, int>> blocks;
        for (int row = 1; row <= 3; row++)
            for (int column = 1; column <= 3; column++)
                if (made_in(column, row) != 0) blocks.emplace_back(column, row);
        return blocks;
    };
    EXPECT_EQ(made(), (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {1, 3}, {2, 3}}));
    // Over the middle of the block (unit 7 to 8): the blocks on the new side.
    enter(2, 2, 8, 12);
    world.frame();
    EXPECT_EQ(made(), (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}));
    // The wide view's culling keeps the eight blocks around: the spawner and six buildings.
    EXPECT_EQ(world.count(kPartStructures), 1 + 6);
}

TEST_F(BlockSpawnerTest, ARescanMakesTheNeighboursWithoutAQuadrantChange) {
    pc_wide_view = 1;
    world.start_controls();
    enter(2, 2, 3, 12);
    world.frame();
    put(1, 2, 6, 6, kShopItem);
    world.frames(2);
    EXPECT_EQ(made_in(1, 2), 0);
    block_spawner_request_rescan();
    world.frame();
    EXPECT_EQ(made_in(1, 2), 1);
    EXPECT_EQ(block_spawner_rescan_flag, 0);
}

TEST_F(BlockSpawnerTest, TheBoatLiesAtTheDockWhileThePlayerIsAtTheGate) {
    StructureWorld dock{fakes, 6, 7};
    dock.start_controls();
    const auto dock_item = [] { return *field_item_ptr_at_unit(kDockUnitX, kDockUnitZ); };
    const auto at_block = [&](int column, int row) {
        const Vec3f at = at_unit(column * 16 + 8, row * 16 + 8);
        dock.place_player(at.x, at.z);
        dock.frame();
    };
    at_block(3, 3);
    EXPECT_EQ(dock_item(), 0);
    at_block(5, 5);
    EXPECT_EQ(dock_item(), kDockBoatItem);
    *field_item_ptr_at_unit(kDockUnitX, kDockUnitZ) = 0;
    at_block(4, 6);
    EXPECT_EQ(dock_item(), kDockBoatItem);
    // Not while a title demo plays, nor in a scene that overrides the item layer.
    *field_item_ptr_at_unit(kDockUnitX, kDockUnitZ) = 0;
    fakes.demo_play_no = 1;
    at_block(5, 5);
    EXPECT_EQ(dock_item(), 0);
    fakes.demo_play_no = 0;
    common_data.rt.extra_actor_selector = 1;
    at_block(4, 6);
    EXPECT_EQ(dock_item(), 0);
    common_data.rt.extra_actor_selector = 0;
}

// The player's pending records stay the player's block's own after the neighbours were fetched.
TEST_F(BlockSpawnerTest, PendingRecordsOfThePlayersBlockAreNotTakenFromANeighbour) {
    record(2, 2, 0, 0xE001, 3, 4, 5, 7);
    record(1, 2, 0, 0xE00F, 1, 1, 1, 1);
    pc_wide_view = 1;
    world.start_controls();
    world.play()->scene_change_request[0] = 1; // the player is on its way over the edge
    g_make_answers = {0, 1};
    enter(2, 2, 3, 12);
    world.frame();
    ASSERT_EQ(g_made.size(), 2u);
    EXPECT_EQ(g_made[0].substr(0, 6), "57345,");
    EXPECT_EQ(g_made[1].substr(0, 6), "57359,"); // the neighbour's own record
    world.frame();
    ASSERT_EQ(g_made.size(), 3u);
    EXPECT_EQ(g_made[2], "57345,5,0,7,2,2,3,4");
    world.play()->scene_change_request[0] = 0;
}

// A failed spawn in the player's block is tried again though the neighbours' spawns succeeded.
TEST_F(BlockSpawnerTest, AFailureInThePlayersBlockIsRetriedAfterTheNeighbours) {
    put(2, 2, 6, 6, kLaterItem);
    m_actor_register_profile(kLaterActor.id, nullptr); // its profile is not there yet
    put(1, 2, 6, 6, kShopItem);
    pc_wide_view = 1;
    world.start_controls();
    enter(2, 2, 3, 12);
    world.frame();
    EXPECT_EQ(made_in(1, 2), 1);
    EXPECT_EQ(spawner()->unit_retry, 1);
    m_actor_register_profile(kLaterActor.id, &kLaterActor);
    world.frame();
    EXPECT_NE(world.find(kLaterItem), nullptr);
    EXPECT_EQ(spawner()->unit_retry, 0);
    m_actor_register_profile(site_profile.id, &site_profile);
}

// The house owner that the villagers' module puts into the block's records when a house scene's
// field is built (here the island house, scene 48) is made by the spawner from its copy.
TEST_F(BlockSpawnerTest, TheHouseOwnerPlacedAtTheFieldsBuildIsMade) {
    npc_record_fill(npc_island_record(), 0xE000 + 220);
    record(0, 0, 0, 0x9000, 9, 10, 6, 8); // the owner takes the next free record, 1
    npc_house_owner_setup(48);
    world.start_controls();
    enter(0, 0);
    world.frame();
    EXPECT_EQ(g_made, (std::vector<std::string>{"57564,241,1,-1,0,0,7,4"}));
    EXPECT_EQ(field_block_flags16(0, 0), 0);
    npc_island_record_clear(npc_island_record());
}

// The settings' wide view switched on during play reaches the spawner through the program's
// services: the neighbours are made on the next frame though the player's quadrant is the same.
TEST_F(BlockSpawnerTest, TheWideViewSwitchedOnInTheSettingsMakesTheNeighboursNextFrame) {
    const hmts::Services saved = hmts::services();
    orv::test::install_layer_fallbacks();
    hmts::Services services = hmts::services();
    services.event_player_flag_b = [] { return false; };
    services.block_spawner_request_rescan = [] { block_spawner_request_rescan(); };
    hmts::install_services(std::move(services));
    orv::test::TempDir dir{"block_spawner_settings"};
    hmts::config::load_settings(dir.path(), {});
    hmts::observe_runtime_settings();
    auto& wide = hmts::config::settings().gameplay.borderlessAcres;
    wide.set(true);
    ASSERT_EQ(pc_wide_view, 1);
    world.start_controls();
    enter(2, 2, 3, 12); // quadrant 2: (-1, 0), (-1, +1), (0, +1)
    world.frame();
    wide.set(false);
    ASSERT_EQ(pc_wide_view, 0);
    put(1, 2, 6, 6, kShopItem);
    world.frame();
    EXPECT_EQ(made_in(1, 2), 0);
    wide.set(true);
    world.frame();
    EXPECT_EQ(made_in(1, 2), 1);
    hmts::config::shutdown_settings();
    hmts::install_services(saved);
}

} // namespace
