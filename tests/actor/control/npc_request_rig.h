// The villager request control under test: a town of synthetic villager records, the real demo
// manager, a game arena of its own, a message window the test steps by hand and recording talk
// processes; and villager actors bound to town records without the framework behind them.
#pragma once

#include "actor/control/ac_npc_request_control.h"
#include "actor/npc/npc_actor.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/m_demo.h"
#include "game/m_errand.h"
#include "game/m_message.h"
#include "game/svc_messages.h"
#include "game/villager_record.h"
#include "support/game/errand_fixture.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace orv::request_test {

using namespace orv::game_test;

// A villager actor bound to the town record of a slot (no framework behind it).
struct TestVillager {
    std::unique_ptr<npc_actor> npc = std::make_unique<npc_actor>();
    Actor* actor() { return &npc->head.actor; }
    TestVillager(uint8_t* record, int slot, uint16_t name_id) {
        npc->head.actor.part = kPartVillagers;
        npc->head.actor.name_id = name_id;
        npc->town_record = record;
        npc->record_index = static_cast<uint8_t>(slot);
        npc->memory_index = -1;
        // Near the player and facing it, as a talk request needs.
        npc->head.actor.talk_range = 60.0f;
        npc->head.actor.player_dist_xz = 10.0f;
        npc->head.actor.angle_to_player = 0;
    }
};

struct RequestRig {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    VillagerTown town{fakes};
    PlayShell shell;
    ScriptedRandom random{3};
    std::vector<uint8_t> arena = std::vector<uint8_t>(1 << 16);
    std::unique_ptr<npc_request_control> control = std::make_unique<npc_request_control>();
    NpcNeighbours saved = npc_neighbours;
    message_window window{};
    message_text text{};
    std::vector<int> talk_steps; // the talk kind of every talk step run
    static RequestRig* active;

    explicit RequestRig(bool room = true) {
        active = this;
        game_arena_init(arena.data(), static_cast<uint32_t>(room ? arena.size() : 4096));
        if (!room) {
            uint32_t largest = 0, free_total = 0, used = 0;
            for (game_arena_stats(&largest, &free_total, &used); largest > 0;
                 game_arena_stats(&largest, &free_total, &used))
                if (game_arena_alloc(largest) == nullptr) break;
        }
        service_table_pointers().npc_request = nullptr;
        demo_reset();
        errand_fixture_clear();
        for (int v = 0; v < kTownVillagers; v++) quest_clear(errand_villager_own(v));
        MessageServices s = message_services();
        s.mMsg_get_window = []() -> message_window* { return &active->window; };
        install_message_services(s);
        window.text = &text;
        npc_neighbours.request_talk_errand = [](npc_request_control*) { active->talk_steps.push_back(0); };
        npc_neighbours.request_talk_hand_in = [](npc_request_control*) { active->talk_steps.push_back(1); };
        npc_neighbours.request_talk_chat_b = [](npc_request_control*) { active->talk_steps.push_back(2); };
        npc_neighbours.request_talk_chat_a = [](npc_request_control*) { active->talk_steps.push_back(3); };
        npc_neighbours.figure_held_flag = []() -> int32_t { return 0; };
        shell.player()->shape_angle.y = static_cast<int16_t>(0x8000);
        control->actor.part = kPartControllers;
        npc_request_control_profile.construct(&control->actor, shell.play());
    }
    ~RequestRig() {
        npc_request_control_profile.destroy(&control->actor, shell.play());
        demo_reset();
        npc_neighbours = saved;
        game_arena_cleanup();
        zazivuve_flag = 0;
        fakes.demo_play_no = 0;
        active = nullptr;
    }
    npc_request_service_table* table() { return service_table_pointers().npc_request; }
    uint8_t state() { return npc_request_data().state; }
    void move() { npc_request_control_profile.move(&control->actor, shell.play()); }
    // The demo manager runs a type-7 talk of the actor (its start procedure already called).
    void run_talk(Actor* actor, bool player_ready = true) {
        demo_record.running = demo_request{actor, 7, nullptr, 0.0f};
        demo_record.state = kDemoRunning;
        demo_record.player_ready = player_ready ? 1 : 0;
    }
    void stop_talk() {
        demo_record.running = demo_request{};
        demo_record.state = kDemoIdle;
        demo_record.talker_ready = 0;
        demo_record.player_ready = 0;
    }
    // The queued talk of the actor started as the demo manager starts it.
    void start_queued(Actor* actor) {
        ASSERT_EQ(demo_record.count, 1);
        ASSERT_EQ(demo_record.queue[0].actor, actor);
        ASSERT_EQ(demo_record.queue[0].type, 7);
        demo_record.queue[0].start(actor, shell.play());
        demo_queue_clear();
        run_talk(actor);
    }
    void at_continue(bool on) {
        window.state = on ? kMsgWaiting : 0;
        text.text[0] = 0x7F;
        text.text[1] = 1;
        window.text_position = 0;
    }
};
inline RequestRig* RequestRig::active = nullptr;

inline uint8_t* villager(RequestRig& rig, int slot, int n, bool remembers = true) {
    uint8_t* record = rig.town.put(slot, n, 2, 3);
    quest_clear(record + kVrErrand);
    // A villager of this town, settled in.
    std::memcpy(record + kVidTownName, common_data.save.town.name, 8);
    std::memcpy(record + kVidTownId, &common_data.save.town.town_id, 2);
    record[kVrNewlyArrived] = 0;
    if (remembers) rig.town.remember(slot, 0);
    return record;
}

} // namespace orv::request_test
