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
#include "game/m_string.h"
#include "game/native_fields.h"
#include "game/player_records.h"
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

// A talk held through the real message window over a request rig: the scripted archives, the
// demo manager, the request control and a hand-over stand moved each frame in the play's order,
// the player pressing A whenever the window waits. The talk opens on a greeting that stops at a
// continue point and is switched to a chat as the errand talk switches. What the window showed
// (each page it waited on) and the messages it loaded are recorded.
struct WindowTalk {
    RequestRig& rig;
    ScriptedMessages msgs{rig.fakes};
    HandoverStand handover;
    std::vector<std::string> pages;
    std::vector<int32_t> shown;

    explicit WindowTalk(RequestRig& r) : rig(r) {
        mMsg_play_init();
        message_window* w = msgs.window();
        std::memset(w->insert_words, ' ', sizeof w->insert_words);
        std::memset(w->item_words, ' ', sizeof w->item_words);
        game_current_state = &rig.shell.play()->state;
        rig.control->play = nullptr; // the shell's player has no actions: no hand-over request is made
    }
    ~WindowTalk() { game_current_state = nullptr; }
    // The greeting `greeting` opened by the villager, the control talking and switched to talk
    // kind `chat` (2 chat B, 3 chat A).
    void start(Actor* villager, int32_t greeting, uint8_t chat) {
        msgs.install();
        const uint8_t colour[4] = {255, 255, 255, 255};
        mMsg_request_open(msgs.window(), villager, 1, colour, greeting, 5);
        msgs.frame(rig.shell.play());
        rig.run_talk(villager);
        npc_request_data().requester = villager;
        npc_request_data().state = kRequestTalking;
        rig.control->pending_kind = chat;
    }
    // Frames until the talk is over (the window closed, the demo idle, the control finished):
    // the number of frames, -1 when the limit comes first.
    int run(int limit = 3000) {
        message_window* w = msgs.window();
        int32_t last_position = -1, last_message = -1;
        for (int n = 1; n <= limit; n++) {
            demo_frame();
            demo_request_count_clear();
            rig.move();
            handover.frame();
            const int32_t message = mMsg_current_message_no(w);
            if (message >= 0 && message != last_message) shown.push_back(message);
            last_message = message;
            const bool waiting = mMsg_is_waiting(w) != 0;
            if (waiting && w->text_position != last_position) pages.push_back(msgs.page());
            last_position = waiting ? w->text_position : -1;
            msgs.frame(rig.shell.play(), waiting ? 0x8000 : 0);
            if (mMsg_is_closed(w) && !demo_is_active() && npc_request_data().state == kRequestFinished) return n;
        }
        return -1;
    }
    bool said(const std::string& text) const {
        for (const std::string& page : pages)
            if (page.find(text) != std::string::npos) return true;
        return false;
    }
};

// A trade talk through the window over full pockets and 99,990 in the wallet: the piece in
// question (a furniture, named "STOOL" while the talk lives) in pocket slot 2, every other slot
// holding 0x2200, every draw 0.5. The lines: the greeting (100); the chat's opening line, which
// writes the offer (topic column 2) and leads to the asking line (101), which names the piece (item
// word 0) and the price (insert 19) and asks; yes (102): the player hands the piece over (action
// 23); then (103) the villager pays (action 22) and the talk ends; no (104) ends it.
struct TradeTalkCase {
    const char* name;
    int32_t offer;
    bool made;
};
// Offer 3 bids the wallet, 99,990: paid, 199,980 would need four bags where only the piece's slot
// is free, so it is withdrawn. Offer 1 (100-3,000 in tens, at 0.5: 1,550) fits: the one bag of the
// 101,540 goes into the piece's slot and 71,540 is kept.
inline constexpr TradeTalkCase kTradeTalkCases[] = {{"offer 3: the wallet", 3, false}, {"offer 1: 1,550", 1, true}};

class TradeTalk {
public:
    TradeTalk(RequestRig& rig, uint16_t piece, int32_t opening, int32_t offer)
        : talk(rig), piece_(piece), opening_(opening), name_(item_name_tables.furniture_a[(piece >> 2) & 0x3FF]) {
        std::memcpy(kept_name_, name_, 16);
        std::memcpy(name_, "STOOL           ", 16);
        uint8_t* p = common_data.rt.player_record;
        for (int s = 0; s < kErrandSlots; s++) player_pocket_set(p, s, 0x2200, 0);
        player_pocket_set(p, 2, piece, 0);
        set_u32(p + kPrWallet, 99990);
        rig.random.clear();
        rig.random.queue_repeat(0.5f, 400);
        const std::string next_is = msg_code(1);
        ScriptedMessages& m = talk.msgs;
        m.answers[1] = "Yes";
        m.answers[2] = "No";
        m.messages[100] = "Hello." + next_is;
        m.messages[opening] = "Say." + msg_code(12, {2, 0, offer}) + msg_code(14, {0, 101}) + next_is;
        m.messages[101] = "Your " + msg_code(49) + " for " + msg_code(63) + "?" + msg_code(22, {0, 1, 0, 2}) +
                          msg_code(13) + msg_code(15, {0, 102}) + msg_code(16, {0, 104}) + next_is;
        m.messages[102] = "Deal." + msg_code(12, {3, 0, 23}) + msg_code(14, {0, 103}) + next_is;
        m.messages[103] = "Here." + msg_code(12, {3, 0, 22}) + "Bye." + kMsgEnd;
        m.messages[104] = "Oh well." + kMsgEnd;
        m.choices = {0};
    }
    ~TradeTalk() { std::memcpy(name_, kept_name_, 16); }
    TradeTalk(const TradeTalk&) = delete;
    TradeTalk& operator=(const TradeTalk&) = delete;
    // The villager's talk switched to the chat and held to its end.
    void run(Actor* villager, uint8_t chat) {
        talk.start(villager, 100, chat);
        ASSERT_GT(talk.run(), 0) << "the talk ends";
    }
    // A withdrawn offer ends the talk after the opening line: nothing named or asked, no hand-over,
    // pockets and wallet as they were. A made one is named, asked, and paid.
    void expect(const TradeTalkCase& k) {
        const uint8_t* p = common_data.rt.player_record;
        const std::vector<int32_t> lines =
            k.made ? std::vector<int32_t>{100, opening_, 101, 102, 103} : std::vector<int32_t>{100, opening_};
        EXPECT_EQ(talk.shown, lines);
        EXPECT_EQ(talk.said("STOOL"), k.made);
        EXPECT_EQ(talk.said("1,550"), k.made);
        EXPECT_FALSE(talk.said("99,990"));
        EXPECT_EQ(talk.handover.given, k.made ? std::vector<uint16_t>{0x2102} : std::vector<uint16_t>{});
        EXPECT_EQ(player_pocket_item(p, 2), k.made ? 0x2102 : piece_);
        for (int s = 0; s < kErrandSlots; s++) {
            if (s != 2) EXPECT_EQ(player_pocket_item(p, s), 0x2200) << s;
        }
        EXPECT_EQ(static_cast<int32_t>(u32_at(p + kPrWallet)), k.made ? 71540 : 99990);
    }
    WindowTalk talk;

private:
    uint16_t piece_;
    int32_t opening_;
    uint8_t* name_;
    uint8_t kept_name_[16];
};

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
