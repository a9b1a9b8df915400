// Scene data commands, scene changes and object banks, and the play state over a harness field:
// field make at init, the field step each frame, a door change and the write-back of items.
#include "support/game/game_harness.h"

#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_npc_schedule.h"
#include "game/m_scene.h"
#include "game/villager_record.h"
#include "game/play.h"
#include "game/svc_engine.h"
#include "game/svc_port.h"
#include "game/svc_tovarin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace orv::game_test;

void no_proc(Actor*, PlayState*) {}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        scene_pending = {};
        play = std::make_unique<PlayState>();
        std::memset(play.get(), 0, sizeof(PlayState));
        memory.assign(kSceneBankBytes + 64, 0);
        SceneBankList& l = play->bank_list;
        l.current = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(memory.data()) + 31) & ~uintptr_t{31});
        l.end = l.current + kSceneBankBytes;
        l.buffer_start[0] = l.buffer_start[1] = l.current;
        l.buffer_end[0] = l.buffer_end[1] = l.end;
        l.resident = l.keep_below = -1;
    }

    FakeNeighbours fakes;
    std::unique_ptr<PlayState> play;
    std::vector<uint8_t> memory;
};

TEST_F(SceneTest, PlayerEntryTakesThePendingChange) {
    SceneActorEntry entry{3, 1, 2, 3, 0, 0, 0, 9};
    SceneCommand commands[3] = {};
    commands[0].kind = 0;
    commands[0].ptr = &entry;
    commands[1].kind = 11; // skipped
    commands[2].kind = 10;
    scene_pending.scene_plus_1 = 8;
    scene_pending.record = {7, 2, 0, 44, 100, 20, 300, {}, 0, {}};
    play->scene = 7;
    scene_run_data(play.get(), commands);
    EXPECT_EQ(entry.x, 100);
    EXPECT_EQ(entry.y, 20);
    EXPECT_EQ(entry.z, 300);
    EXPECT_EQ(entry.angle_y, 0x4000);
    EXPECT_EQ(entry.argument, 44);
    EXPECT_EQ(play->placement.player, &entry);
    EXPECT_EQ(fakes.log.all(),
              (std::vector<std::string>{
                  "player_lib_model_bank_set", "player_lib_clothing_texture_bank(0,0)",
                  "player_lib_clothing_palette_bank(0,0)", "player_lib_clothing_texture_bank(1,2)",
                  "player_lib_clothing_palette_bank(1,2)", "player_lib_work_bank", "player_lib_scene_setup(1,0)",
                  "player_lib_scene_setup(2,1)", "submenu_scene_setup"}));
    // Without a pending change only the argument is taken.
    scene_pending = {};
    entry = {3, 1, 2, 3, 0, 0, 0, 9};
    scene_run_data(play.get(), commands);
    EXPECT_EQ(entry.x, 1);
    EXPECT_EQ(entry.argument, 0);
}

TEST_F(SceneTest, FieldSetUpAndRoomBanks) {
    SceneCommand commands[3] = {};
    commands[0].kind = 5;
    commands[0].count = 2;
    commands[0].extra = 3;
    commands[0].word = 0x01230007;
    commands[1].kind = 6;
    commands[2].kind = 10;
    common_data.rt.fresh_start = 1;
    scene_run_data(play.get(), commands);
    EXPECT_EQ(common_data.rt.extra_actor_profile, 78);
    EXPECT_EQ(scene_draw_mode, 7);
    EXPECT_EQ(common_data.rt.fresh_start, 0);
    const SceneBankList& l = play->bank_list;
    ASSERT_EQ(l.count, 4);
    EXPECT_EQ(l.slots[0].id, 18);
    EXPECT_EQ(l.slots[1].data - l.slots[0].data, 8224);
    EXPECT_EQ(l.slots[3].id, 19);
    EXPECT_EQ(l.slots[3].size, 4128u);
    EXPECT_EQ(l.slots[3].state, 0);
}

TEST_F(SceneTest, DoorsTransitionsAndTheReturnRecord) {
    EXPECT_EQ(scene_request_door(play.get(), 0, 1), 0); // no player
    Actor player{};
    player.world.pos = {123.7f, 10.0f, 456.2f};
    play->actors.lists[kPartPlayer].head = &player;
    EXPECT_EQ(scene_request_door(play.get(), 0, 1), 0); // no doors
    EXPECT_EQ(play->transition_request, 0);
    const SceneExit doors[1] = {{9, 4, 0, 5, 60, 0, 80, {}, 0, {}}};
    play->doors = doors;
    play->door_count = 1;
    common_data.rt.next_transition = 0xFF;
    play->transition_state = 1;
    EXPECT_EQ(scene_request_door(play.get(), 0, 1), 2);
    play->transition_state = 0;
    ASSERT_EQ(scene_request_door(play.get(), 0, 1), 1);
    EXPECT_EQ(play->transition_type, 3); // type 0 means 3
    EXPECT_EQ(common_data.rt.next_transition, 3);
    EXPECT_EQ(play->next_scene, 9);
    EXPECT_EQ(scene_pending.scene_plus_1, 10);
    EXPECT_TRUE(fakes.log.has("player_lib_request_service_2"));
    EXPECT_EQ(common_data.rt.door_arrival, 1) << "a change through a door";
    play->transition_state = 0;
    ASSERT_EQ(scene_request_change(play.get(), &doors[0], 0), 1);
    EXPECT_EQ(common_data.rt.door_arrival, 0) << "a change of any other kind";
    // Any change whose start argument has the player come out of a door (low three bits 1-3, the
    // three door-exit forms) is an arrival through a door, as a building's return exit is.
    const struct {
        int16_t argument;
        uint8_t door_arrival;
    } starts[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {8, 0}, {11, 1}};
    for (const auto& c : starts) {
        SCOPED_TRACE(c.argument);
        SceneExit exit = doors[0];
        exit.argument = c.argument;
        common_data.rt.door_arrival = static_cast<uint8_t>(1 - c.door_arrival);
        play->transition_state = 0;
        ASSERT_EQ(scene_request_change(play.get(), &exit, 0), 1);
        EXPECT_EQ(common_data.rt.door_arrival, c.door_arrival);
    }

    scene_pending = {};
    play->scene = 12;
    ASSERT_EQ(scene_remember_return(play.get(), 77), 1);
    EXPECT_EQ(play->transition_request, 3);
    GameState state{};
    tovarin_state_return(&state);
    EXPECT_EQ(common_data.save.header.scene, 12u);
    EXPECT_EQ(scene_pending.scene_plus_1, 13);
    EXPECT_EQ(scene_pending.record.x, 123);
    EXPECT_EQ(scene_pending.record.z, 456);
    EXPECT_EQ(scene_return_value, 77);
    EXPECT_EQ(state.pad_read_mode, 0);
    play->actors.lists[kPartPlayer].head = nullptr;
}

// The furniture suspends the game's sound before the 8-bit game runs; when that game's state goes
// back to play (here at its first frame, the emulator being unable to run), the sound runs again.
TEST_F(SceneTest, LeavingThe8BitGameRunsTheSoundAgain) {
    install_tovarin_services(eight_bit_console_services());
    GameState state{};
    state.running = 1;
    tovarin_state_init(&state);
    ASSERT_NE(state.main, nullptr);
    fakes.log.clear();
    state.main(&state);
    EXPECT_EQ(state.running, 0);
    EXPECT_EQ(fakes.log.count("Vx_Restart"), 1);
    tovarin_state_cleanup(&state);
}

TEST_F(SceneTest, BankListLimitsReloadAndSplit) {
    SceneBankList& l = play->bank_list;
    uint8_t* start = l.current;
    ASSERT_NE(scene_ftr_add(&l, 5, 100), nullptr);
    EXPECT_EQ(l.current - start, 128);
    EXPECT_EQ(scene_ftr_find(&l, 5), 0);
    l.slots[0].id = -5;
    EXPECT_EQ(scene_ftr_find(&l, 5), 0);
    EXPECT_EQ(scene_ftr_find(&l, 6), -1);
    // The end aligned up to 32 may not reach the end pointer.
    EXPECT_EQ(scene_ftr_add(&l, 6, static_cast<uint32_t>(l.end - l.current)), nullptr);
    // A reservation past the end writes nothing.
    scene_bank_reserve(&l, 18, kSceneBankBytes);
    EXPECT_EQ(l.count, 1);
    EXPECT_EQ(l.slots[1].id, 0);
    while (l.count < kSceneBankSlots) ASSERT_NE(scene_ftr_add(&l, 7, 1), nullptr);
    EXPECT_EQ(scene_ftr_add(&l, 8, 1), nullptr);
    scene_bank_reserve(&l, 18, 1);
    EXPECT_EQ(l.count, kSceneBankSlots);

    // Split: outdoors the rest is cut in halves, indoors each buffer is the whole rest.
    SetUp();
    SceneBankList& m = play->bank_list;
    scene_ftr_add(&m, 5, 1024);
    common_data.rt.place_kind = 0;
    uint8_t* end = m.end;
    scene_bank_regions_split(play.get());
    EXPECT_EQ(m.keep_below, 1);
    EXPECT_EQ(m.buffer_end[0], m.buffer_start[1]);
    EXPECT_EQ(m.end, m.buffer_end[0]);
    EXPECT_EQ(m.buffer_end[1], end);
    EXPECT_EQ((m.buffer_end[0] - m.current) % 32, 0);
    SetUp();
    common_data.rt.place_kind = 3;
    scene_bank_regions_split(play.get());
    EXPECT_EQ(play->bank_list.buffer_start[1], play->bank_list.current);
    EXPECT_EQ(play->bank_list.buffer_end[0], play->bank_list.end);

    // Reload: a waiting bank above the kept ones is placed anew and copied from ARAM.
    SetUp();
    SceneBankList& n = play->bank_list;
    fakes.data_resources[3] = std::vector<uint8_t>(64, 0xAB);
    scene_banks_mark_resident(&n);
    scene_ftr_add(&n, 9, 64);
    n.slots[0].state = 0;
    n.slots[0].id = -9;
    n.slots[0].source = (3 + 1) << 24;
    n.keep_below = 0;
    scene_banks_reload(&n);
    EXPECT_EQ(n.slots[0].id, 9);
    EXPECT_EQ(n.slots[0].data[63], 0xAB);
    EXPECT_TRUE(fakes.log.has("furniture_reload_banks"));
    uint16_t words[2] = {0x1234, 0xABCD};
    mem_bswap16_array(words, 2);
    EXPECT_EQ(words[1], 0xCDAB);
}

TEST_F(SceneTest, GuestsComeFromVillagersOrNone) {
    play->scene = 27;
    scene_run_data(play.get(), nullptr); // every villager record empty: no guest
    EXPECT_TRUE(fakes.log.starting("npc_guest_register").empty());
    const uint16_t id = 0xE012;
    std::memcpy(common_data.save.villagers[6], &id, 2);
    ScriptedRandom random(1);
    scene_run_data(play.get(), nullptr);
    EXPECT_EQ(fakes.log.starting("npc_guest_register"),
              (std::vector<std::string>{"npc_guest_register(" + std::to_string(0xD01F) + "," + std::to_string(0xE012) +
                                        ",0)"}));
    EXPECT_EQ(npc_runtime().leave_excluded_slot, 6);
    // A villager who remembers a player of this town is the one chosen, in its own clothing;
    // a memory of a player of another town does not count.
    std::memcpy(common_data.save.town.name, "MAPLE   ", 8);
    common_data.save.town.town_id = 0x3042;
    const auto remember = [](uint8_t* record, const char* town, uint16_t town_id) {
        uint8_t* person = record + kVrMemories;
        std::memcpy(person, "ALICE   ", 8);
        std::memcpy(person + 8, town, 8);
        std::memcpy(person + 18, &town_id, 2);
    };
    const uint16_t friend_id = 0xE020, clothing = 0x2431;
    std::memcpy(common_data.save.villagers[3], &friend_id, 2);
    std::memcpy(common_data.save.villagers[3] + kVrClothing, &clothing, 2);
    remember(common_data.save.villagers[3], "MAPLE   ", 0x3042);
    remember(common_data.save.villagers[6], "BIRCH   ", 0x3043);
    for (int i = 0; i < 8; i++) {
        fakes.log.clear();
        scene_run_data(play.get(), nullptr);
        EXPECT_EQ(fakes.log.starting("npc_guest_register"),
                  (std::vector<std::string>{"npc_guest_register(" + std::to_string(0xD01F) + "," +
                                            std::to_string(friend_id) + "," + std::to_string(clothing) + ")"}));
        EXPECT_EQ(npc_runtime().leave_excluded_slot, 3);
    }
}

// The play state over a town made by the harness.
class PlayFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        common_block_clear();
        m_actor_profiles_clear();
        std::memset(actor_alloc_registry, 0, sizeof actor_alloc_registry);
        scene_pending = {};
        player_ = {3, kPartPlayer, kActorMoveAlways, 0, 0, sizeof(Actor), no_proc, no_proc, no_proc, no_proc, nullptr};
        thing_ = {40, kPartObjects, kActorMoveAlways, 0, 0, sizeof(Actor), no_proc, no_proc, no_proc, no_proc, nullptr};
        m_actor_register_profile(3, &player_);
        m_actor_register_profile(40, &thing_);
        fix.model(1, 0);
        fix.layout(1, {});
        const uint16_t plain = fix.row(1, 1, 39);
        fix.town(plain);
        fix.scene(9, plain);
        fix.scenes[7].actors = town_actors;
        fix.install();
        town_cmd[0].kind = 0;
        town_cmd[0].ptr = &town_player;
        town_cmd[1].kind = 2;
        town_cmd[1].count = 1;
        town_cmd[1].ptr = &town_thing;
        town_cmd[2].kind = 4;
        town_cmd[2].count = 1;
        town_cmd[2].ptr = doors;
        town_cmd[3].kind = 5;
        town_cmd[3].extra = 2;
        town_cmd[3].word = 0x0040u << 16;
        town_cmd[4].kind = 10;
        shop_cmd[0].kind = 0;
        shop_cmd[0].ptr = &shop_player;
        shop_cmd[1].kind = 10;
        town_row.commands = town_cmd;
        shop_row.commands = shop_cmd;
        play_scene_table[7] = &town_row;
        play_scene_table[9] = &shop_row;
        common_data.rt.next_transition = 0xFF;
        host_menu_open = 0;
    }
    void TearDown() override {
        play_scene_table[7] = play_scene_table[9] = nullptr;
        scene_pending = {};
    }
    void start(int32_t scene) {
        common_data.save.header.scene = static_cast<uint32_t>(scene);
        game_ct(&play_.state, play_init, graph_context());
    }
    void frame() {
        graph_setup_lists(graph_context());
        game_main(&play_.state);
    }

    FakeNeighbours fakes;
    FixedClock clock_;
    FieldFixture fix{fakes};
    ActorProfile player_{}, thing_{};
    SceneActorEntry town_player{3, 640 * 2 + 300, 0, 640 * 3 + 390, 0, 0, 0, 0};
    SceneActorEntry town_thing{40, 640 * 2 + 100, 0, 640 * 3 + 100, 0, 0, 0, 0};
    SceneActorEntry shop_player{3, 0, 0, 0, 0, 0, 0, 0};
    const FieldActorListEntry town_actors[3] = {{0xD100, 2, 3, 4, 5, 255, -1, 0},
                                                {0xD07F, 1, 1, 1, 1, 255, -1, 0}, // event flag a clear: left out
                                                {0xFFFF, 0, 0, 0, 0, 0, 0, 0}};
    SceneExit doors[1] = {{9, 0, 0, 0, 320, 0, 500, {}, 0, {}}};
    SceneCommand town_cmd[5]{}, shop_cmd[2]{};
    SceneTableRow town_row{}, shop_row{};
    alignas(16) PlayState play_{};
};

TEST_F(PlayFieldTest, FieldFollowsThePlayStateThroughADoor) {
    start(7);
    ASSERT_TRUE(field_is_ready());
    EXPECT_EQ(field_current_id(), 0);
    EXPECT_EQ(field_block_columns(), 7);
    EXPECT_EQ(field_current->slot_count, 2);
    EXPECT_EQ(play_.block_view.column, 2);
    EXPECT_EQ(play_.block_view.row, 3);
    EXPECT_EQ(play_.block_view.items, common_data.save.town_items[(3 - 1) * 5 + 1]);
    // The scene's actor list became block actor records with their flag bits.
    EXPECT_EQ(field_block_at(2, 3)->records[0].code, 0xD100);
    EXPECT_EQ(field_block_at(2, 3)->records[0].uz, 5);
    EXPECT_EQ(field_block_flags16(2, 3), 1);
    EXPECT_EQ(field_block_at(1, 1)->records[0].code, 0);
    frame();
    EXPECT_TRUE(field_block_in_slots(2, 3));
    // The debug overlays print the unit and the block model under the player.
    RecordingPrinter printer;
    field_debug_print_unit(printer.get());
    field_debug_print_block_type(printer.get());
    EXPECT_EQ(printer.lines, (std::vector<std::string>{"3,8,c8c8faff:7,9 -    0 - 0 - 4", "3,7,c8c8faff:1"}));

    // An item actor writes its item back into the stored layout when the door is taken.
    Actor* thing = play_.actors.lists[kPartObjects].head;
    ASSERT_NE(thing, nullptr);
    thing->name_id = 0x2100;
    thing->write_back = 1;
    thing->block_x = 2;
    thing->block_z = 3;
    // A door is refused while the scene's opening transition runs.
    if (play_.transition_state != 0) EXPECT_EQ(scene_request_door(&play_, 0, 1), 2);
    for (int i = 0; i < 600 && play_.transition_state != 0; i++) frame();
    ASSERT_EQ(play_.transition_state, 0);
    ASSERT_EQ(scene_request_door(&play_, 0, 1), 1);
    EXPECT_EQ(common_data.save.town_items[(3 - 1) * 5 + 1][2 + 16 * 2], 0x2100);
    EXPECT_EQ(play_.next_scene, 9);
    game_dt(&play_.state);
    EXPECT_FALSE(field_is_ready());
    EXPECT_EQ(common_data.rt.last_field, 0);

    // The next play state builds the interior with the player at the door's position.
    common_data.save.header.scene = 9;
    std::memset(&play_, 0, sizeof play_);
    start(9);
    ASSERT_TRUE(field_is_ready());
    EXPECT_EQ(field_current_id(), 0x3001);
    EXPECT_EQ(shop_player.x, 320);
    EXPECT_EQ(shop_player.z, 500);
    EXPECT_EQ(common_data.rt.place_kind, 3);
    game_dt(&play_.state);
}

} // namespace
