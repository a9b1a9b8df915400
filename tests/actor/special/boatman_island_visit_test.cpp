// A whole visit to the island on a January day, through the boat trip's director and the boatman
// with the program's calls and the island villager's chat trades: the trip out clears the
// player's activity word, dresses the island in its own season and picks a piece to go back to
// its owner; the player gives and takes furniture; the yes to the return question writes the
// day's gifts into the villager's memory of the player and gives the piece back; the trip home
// brings the town's season back.
#include "actor/control/ac_island_transfer.h"
#include "actor/control/ac_npc_request_control.h"
#include "actor/special/ac_boatman.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_clock.h"
#include "game/m_field_near.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_island.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/native_fields.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace orv::game_test;

constexpr uint16_t kIslander = 0xE000 + 216;

struct IslandVisit;
IslandVisit* g_visit = nullptr;

// The shop floor's world (the villager framework, the real message window) with the island
// villager's room of four pieces, 0x1000, 0x1104, 0x1208 and 0x130C at positions 0-3, the boat
// at the pier and the chat's request control. ALICE (player 0) travels; BOB (player 1) gave the
// villager positions 1 and 2.
struct IslandVisit : ShopFloorRig {
    ScriptedRandom random;
    Actor boat{};
    std::unique_ptr<island_transfer_actor> trip;
    Actor* boatman = nullptr;
    IslandTransferCalls calls = island_transfer_default_calls();
    std::unique_ptr<npc_request_control> control = std::make_unique<npc_request_control>();
    uint8_t* isl = npc_island_record();
    GameClock saved_clock = game_clock();
    GameState* saved_state = game_current_state;

    IslandVisit() {
        g_visit = this;
        m_actor_register_profile(kBoatmanProfile, &boatman_profile);
        boatman_set_calls(nullptr);
        // The director's music, window and sound calls are quiet; the window shows each message
        // it asks for at once. The world switch, the boat flag and the resident's record are the
        // program's.
        calls.bgm_start_kind8 = [](int16_t) {};
        calls.bgm_stop_kind8 = [] {};
        calls.bgm_start_kind0 = [](int32_t, int16_t) {};
        calls.bgm_start_kind3 = [](int32_t, int16_t) {};
        calls.bgm_stop_kind3 = [](int32_t, int16_t) {};
        calls.current_message_no = [] { return g_visit->trip->message; };
        calls.set_next_message = [](int32_t) {};
        calls.message_quiet = [](int32_t) {};
        calls.sound_at = [](uint16_t, const Vec3f*) {};
        island_transfer_set_calls(&calls);
        game_current_state = &world.play()->state;
        boat.name_id = kBoatNameId;
        boat.move = [](Actor*, PlayState*) {};
        m_actor_link(&world.play()->actors, &boat, kPartStructures);
        world.play()->player_block_x = 1;
        world.play()->player_block_z = 1;
        common_data.rt.boat_last_song[0] = common_data.rt.boat_last_song[1] = 0xFF;

        make_town_player(1, "BOB     ");
        npc_island_record_clear(isl);
        npc_record_fill(isl, kIslander);
        set_island_layout_of(kIslander);
        remember_on_island(1, 0x0006);
        remember_on_island(0, 0x0000);
        for (int i = 0; i < 15; i++) player_pocket_set(alice(), i, 0, 0);

        control->actor.part = kPartControllers;
        npc_request_control_profile.construct(&control->actor, world.play());
        control->play = nullptr; // no hand-over action is asked of the player
        request_chat_state_reset(&request_chat_a_state());

        // 10 January: the town's first term, winter.
        game_clock().now.month = 1;
        game_clock().now.day = 10;
        clock_update_term();
    }
    ~IslandVisit() {
        npc_request_control_profile.destroy(&control->actor, world.play());
        if (trip) island_transfer_profile.destroy(&trip->actor, world.play());
        m_actor_unlink(&world.play()->actors, &boat);
        island_transfer_set_calls(nullptr);
        boatman_set_calls(nullptr);
        field_set_place_state(0);
        game_clock() = saved_clock;
        game_current_state = saved_state;
        g_visit = nullptr;
    }

    uint8_t* alice() { return common_data.save.players[0]; }
    const uint8_t* bob() { return common_data.save.players[1]; }
    uint8_t* memory_of(int n) {
        const int32_t m = npc_find_player_memory(common_data.save.players[n], isl + kVrMemories, kVillagerMemories);
        return m >= 0 ? isl + kVrMemories + kPlayerMemoryBytes * m : nullptr;
    }
    uint16_t furniture_of(int n) {
        const uint8_t* m = memory_of(n);
        return m != nullptr ? u16_at(m + kPmIslandFurniture) : 0xFFFF;
    }
    uint32_t activity_of(int n) {
        const uint8_t* m = memory_of(n);
        return m != nullptr ? u32_at(m + kPmIslandWord) : 0xFFFFFFFF;
    }
    void set_activity(int n, uint32_t word) { set_u32(memory_of(n) + kPmIslandWord, word); }

    boatman_actor* man() { return boatman_of(boatman); }
    void director_frame(int n = 1) {
        for (int i = 0; i < n; i++) island_transfer_profile.move(&trip->actor, world.play());
    }
    void stage(int32_t s) {
        trip->stage = s;
        director_frame();
    }
    // The boatman's think at the director's current step.
    void think() {
        reinterpret_cast<void (*)(Actor*, PlayState*, int32_t)>(man()->npc.own_think)(boatman, world.play(), 1);
    }
    // A director at the pier (on the island when the player's block is an island block) that
    // makes the boatman and links the boat.
    void board() {
        world.field.kind_flags(1, 1, on_island_next ? kIslandBlockFlag : 0);
        trip = std::make_unique<island_transfer_actor>();
        trip->actor.move = island_transfer_profile.move;
        island_transfer_profile.construct(&trip->actor, world.play());
        director_frame();
        ASSERT_EQ(trip->step, 1);
        boatman = trip->boatman;
        ASSERT_NE(boatman, nullptr);
        world.frame();
    }
    // After the boatman's trip is agreed: the stages to the world switch (the first song's draws
    // and `switch_draws` queued), then on to the landing; the boatman goes when the trip ends.
    // The player's activity word once the boatman has taken the player aboard is kept; with
    // `activity_before_switch` the word is set again before the switch.
    void sail(std::initializer_list<float> switch_draws, uint32_t activity_before_switch = 0) {
        boatman_set_state(boatman, world.play(), 3);
        EXPECT_EQ(trip->stage, 1);
        director_frame();
        stage(2);
        ASSERT_EQ(trip->step, 3);
        think();
        activity_at_boarding = activity_of(0);
        stage(3);
        ASSERT_EQ(trip->step, 4);
        random.clear();
        random.queue({0.0f, 0.0f, 0.0f});
        director_frame();
        ASSERT_EQ(trip->step, 5);
        director_frame(930);
        ASSERT_EQ(trip->step, 6);
        if (activity_before_switch != 0) set_activity(0, activity_before_switch);
        random.queue(switch_draws);
        director_frame();
        ASSERT_EQ(trip->step, 7);
        director_frame(2);
        for (int32_t s : {4, 5, 6, 7}) stage(s);
        ASSERT_EQ(trip->step, 13);
        m_actor_delete(&world.play()->actors, boatman, world.play());
        island_transfer_profile.destroy(&trip->actor, world.play());
        trip.reset();
        boatman = nullptr;
    }
    // A chat trade action (topic column 3) of the island villager.
    void trade(int32_t value) {
        control->step = 1;
        control->topic_column = 3;
        control->topic_value = static_cast<uint16_t>(value);
        request_talk_chat_a(control.get());
    }
    bool on_island_next = false;
    uint32_t activity_at_boarding = 0;
};

TEST(BoatmanIslandVisit, TheDaysFurnitureIsBookedInThePlayersNameAndThePieceGoesBack) {
    IslandVisit v;
    v.set_activity(0, 0x81);
    ASSERT_EQ(game_clock().term, 0);

    // From the town: the boatman clears ALICE's activity word as the player boards, the world
    // switch once more. It picks BOB's position 2 of his two (the second of two candidates) as
    // the piece to go back: it leaves the room and his memory until the visit ends.
    v.board();
    v.sail({pick(1, 2)}, 0x40);
    EXPECT_EQ(v.activity_at_boarding, 0u);
    EXPECT_EQ(v.activity_of(0), 0u);
    const NpcIslandState& island = npc_island_state();
    EXPECT_EQ(island.pending_item, 0x1208);
    EXPECT_TRUE(player_id_equal(island.pending_person, v.bob()));
    EXPECT_EQ(v.furniture_of(1), 0x0002);
    EXPECT_EQ(island.taken_mask, 0x0002);
    // The island keeps its own season: term 7, summer, the plain item layer.
    EXPECT_EQ(game_clock().term, 7);
    EXPECT_EQ(game_clock().season, 1);
    EXPECT_EQ(game_clock().field_layer_profile, 1);

    // On the island ALICE hands over 0x1001 and 0x130E, gets 0x130E back and takes BOB's 0x1104.
    request_chat_state& s = request_chat_a_state();
    player_pocket_set(v.alice(), 0, 0x1001, 0);
    player_pocket_set(v.alice(), 1, 0x130E, 0);
    for (int slot : {0, 1}) {
        s.items[0] = player_pocket_item(v.alice(), slot);
        s.first_slot = slot;
        v.trade(5);
        EXPECT_EQ(player_pocket_item(v.alice(), slot), 0);
    }
    EXPECT_EQ(island.today[0], 0x1001);
    EXPECT_EQ(island.today[1], 0x130E);
    s.items[1] = 0x130E;
    s.items[2] = 0x1104;
    s.second_slot = 5;
    v.trade(1);
    s.second_slot = 6;
    v.trade(2);
    EXPECT_EQ(player_pocket_item(v.alice(), 5), 0x130E);
    EXPECT_EQ(player_pocket_item(v.alice(), 6), 0x1104);

    // Home: yes to the boatman's return question. ALICE's memory holds position 0 only, BOB's
    // the returned position 2 only (his 0x1104 went to ALICE).
    v.on_island_next = true;
    v.board();
    EXPECT_EQ(v.man()->think_state, 2);
    boatman_set_talk_process(v.man(), 8);
    v.window_waits(12416, 0);
    v.man()->talk_proc(v.boatman, v.world.play());
    EXPECT_EQ(v.man()->after_talk_state, 3);
    EXPECT_EQ(v.furniture_of(0), 0x0001);
    EXPECT_EQ(v.furniture_of(1), 0x0004);
    EXPECT_EQ(island.pending_item, 0);
    EXPECT_TRUE(player_id_is_empty(island.pending_person));
    EXPECT_EQ(island.today[0], 0);
    EXPECT_EQ(island.taken_mask, 0x0005);

    // The trip home brings the town's term back: winter, the winter item layer. The memories
    // stay as the visit left them.
    v.sail({});
    EXPECT_EQ(game_clock().term, 0);
    EXPECT_EQ(game_clock().season, 3);
    EXPECT_EQ(game_clock().field_layer_profile, 80);
    EXPECT_EQ(v.furniture_of(0), 0x0001);
    EXPECT_EQ(v.furniture_of(1), 0x0004);
}

} // namespace
