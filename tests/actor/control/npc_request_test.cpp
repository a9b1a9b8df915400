// The villager request control: its service table over the real demo manager, the request states
// of a conversation, the wait kinds, the set-up operations, the message helpers, the memory a
// finished talk leaves and the table the arena could not give.
#include "actor/control/ac_npc_request_control.h"
#include "actor/npc/npc_actor.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/mail_letter.h"
#include "game/m_npc_schedule.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "npc_request_rig.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace orv::game_test;
using orv::request_test::RequestRig;
using orv::request_test::TestVillager;
using orv::request_test::villager;

TEST(NpcRequestControl, ConstructionPublishesTheTableAndDestructionWithdrawsIt) {
    {
        RequestRig rig;
        ASSERT_NE(rig.table(), nullptr);
        EXPECT_NE(rig.table()->offer, nullptr);
        EXPECT_EQ(npc_request_data().control, rig.control.get());
        EXPECT_EQ(rig.state(), kRequestIdle);
        EXPECT_EQ(rig.control->current_entry, -1);
        EXPECT_EQ(rig.control->pending_kind, kRequestNoPendingKind);
        EXPECT_EQ(rig.control->message_index, kRequestMessageNone);
        for (uint8_t m : rig.control->chat_memory) EXPECT_EQ(m, 255);
        for (const errand_work_entry& e : rig.control->entries) EXPECT_EQ(e.index, -1);
        EXPECT_EQ(rig.control->requester_slot, &npc_request_data().requester);
    }
    EXPECT_EQ(service_table_pointers().npc_request, nullptr);
}

// An arena with no room for the table: nothing is published and nothing written through null; the
// control still runs its idle upkeep.
TEST(NpcRequestControl, ArenaWithoutRoomPublishesNothing) {
    RequestRig rig(false);
    EXPECT_EQ(rig.table(), nullptr);
    EXPECT_EQ(npc_request_data().control, rig.control.get());
    rig.move();
    EXPECT_EQ(rig.state(), kRequestIdle);
}

TEST(NpcRequestControl, OfferQueuesOnceAndAnswersOnlyWhileItsTalkWaits) {
    RequestRig rig;
    TestVillager v(villager(rig, 0, 3), 0, 0xE003);
    EXPECT_EQ(rig.table()->offer(nullptr), 0);
    EXPECT_EQ(rig.table()->offer(v.actor()), 0);
    EXPECT_EQ(demo_record.count, 1);
    rig.start_queued(v.actor());
    EXPECT_EQ(npc_request_data().requester, v.actor());
    EXPECT_EQ(rig.table()->offer(v.actor()), 1); // its talk runs, the talker is not ready
    demo_record.talker_ready = 1;
    EXPECT_EQ(rig.table()->offer(v.actor()), 0);
    EXPECT_EQ(demo_record.count, 0);
    // While a conversation runs nothing is queued.
    demo_record.talker_ready = 0;
    ASSERT_EQ(rig.table()->begin(v.actor()), 1);
    TestVillager other(villager(rig, 1, 4), 1, 0xE004);
    EXPECT_EQ(rig.table()->offer(other.actor()), 0);
    EXPECT_EQ(rig.table()->offer(v.actor()), 0);
    EXPECT_EQ(demo_record.count, 0);
}

TEST(NpcRequestControl, BeginNeedsTheRequesterItsTalkAndAReadyPlayer) {
    RequestRig rig;
    TestVillager v(villager(rig, 0, 3), 0, 0xE003);
    TestVillager other(villager(rig, 1, 4), 1, 0xE004);
    rig.table()->offer(v.actor());
    rig.start_queued(v.actor());
    rig.run_talk(other.actor());
    EXPECT_EQ(rig.table()->begin(other.actor()), 0); // its own talk runs, but it is not the requester
    rig.run_talk(v.actor(), false);
    EXPECT_EQ(rig.table()->begin(v.actor()), 0); // player not ready
    rig.run_talk(v.actor());
    demo_record.talker_ready = 1;
    EXPECT_EQ(rig.table()->begin(v.actor()), 0);
    demo_record.talker_ready = 0;
    EXPECT_EQ(rig.table()->begin(v.actor()), 1);
    EXPECT_EQ(demo_record.talker_ready, 1);
    EXPECT_EQ(rig.state(), kRequestStarting);
    EXPECT_EQ(npc_request_data().memory, v.npc->town_record + kVrMemories);
    EXPECT_EQ(rig.table()->begin(v.actor()), 0); // no longer idle
}

TEST(NpcRequestControl, SpecialCharactersStartByTheirMemory) {
    struct Case {
        uint16_t name_id;
        bool remembers;
        uint8_t state;
        int32_t met;
    };
    const Case cases[] = {
        {kRequestCharacterA, false, kRequestCharacterANew, 0},
        {kRequestCharacterA, true, kRequestCharacterAKnown, 0},
        {kRequestCharacterB, false, kRequestCharacterBNew, 1},
        {kRequestCharacterB, true, kRequestCharacterBKnown, 0},
    };
    for (const Case& c : cases) {
        RequestRig rig;
        errands_flag_clear();
        TestVillager v(villager(rig, 0, 3, c.remembers), 0, c.name_id);
        rig.table()->offer(v.actor());
        rig.start_queued(v.actor());
        EXPECT_EQ(npc_request_data().no_memory, c.remembers ? 0 : 1) << c.name_id;
        ASSERT_EQ(rig.table()->begin(v.actor()), 1);
        EXPECT_EQ(rig.state(), c.state) << c.name_id;
        EXPECT_EQ(npc_request_runtime_flags().character_b_met, c.met) << c.name_id;
        // The next frame runs chat B at once from step 8 + (state - 4).
        rig.move();
        EXPECT_EQ(rig.state(), kRequestTalking);
        EXPECT_EQ(rig.control->talk_kind, 2);
        EXPECT_EQ(rig.control->step, 8 + (c.state - kRequestCharacterANew));
        EXPECT_EQ(rig.talk_steps, std::vector<int>{2});
    }
    // The start-of-play catch-up clears the pair.
    npc_request_runtime_flags() = {1, 1};
    errands_flag_clear();
    EXPECT_EQ(npc_request_runtime_flags().character_b_met, 0);
    EXPECT_EQ(npc_request_runtime_flags().reserved, 0);
}

// A whole conversation: queued, started, begun, talked, ended by the demo manager, the memory
// stamped, then released by the villager's end call once it is no longer the talk partner.
TEST(NpcRequestControl, ConversationRunsToTheEndAndStampsTheMemory) {
    RequestRig rig;
    uint8_t* record = villager(rig, 0, 3);
    TestVillager v(record, 0, 0xE003);
    const RtcDateTime now{5, 30, 14, 9, 2, 6, 2027};
    set_game_now(now);
    std::memcpy(common_data.save.town_melody, "TUNETUNE", 8);
    rig.table()->offer(v.actor());
    rig.start_queued(v.actor());
    ASSERT_EQ(rig.table()->begin(v.actor()), 1);
    rig.move(); // state 1: the talk kind chosen
    EXPECT_EQ(rig.state(), kRequestTalking);
    EXPECT_EQ(rig.control->talk_kind, 0);
    // Row 9 column 0 is cleared every talking frame; the talk step waits for the continue edge.
    demo_board_set(9, 0, 77);
    rig.move();
    EXPECT_EQ(demo_board_get(9, 0), 0);
    EXPECT_TRUE(rig.talk_steps.empty());
    rig.at_continue(true);
    rig.move();
    EXPECT_EQ(rig.talk_steps, std::vector<int>{0});
    rig.move(); // no new edge
    EXPECT_EQ(rig.talk_steps.size(), 1u);
    // The demo manager ends the talk: state 3, the memory stamped, the talk counted.
    rig.stop_talk();
    demo_record.running.actor = v.actor(); // still its partner until the talk type is cleared
    demo_record.running.type = 7;
    rig.move();
    EXPECT_EQ(rig.state(), kRequestFinished);
    EXPECT_EQ(rig.control->talk_proc, nullptr);
    const uint8_t* memory = record + kVrMemories;
    RtcDateTime stamped;
    std::memcpy(&stamped, memory + kPmMetDate, sizeof stamped);
    EXPECT_EQ(std::memcmp(&stamped, &now, sizeof now), 0);
    EXPECT_EQ(std::memcmp(memory + kPmTownName, common_data.save.town.name, 8), 0);
    uint16_t town_id;
    std::memcpy(&town_id, memory + kPmTownId, 2);
    EXPECT_EQ(town_id, common_data.save.town.town_id);
    EXPECT_EQ(std::memcmp(memory + kPmMelody, "TUNETUNE", 8), 0);
    EXPECT_EQ(npc_runtime().counters[0].count, 1);
    // Still the partner: the end call keeps state 3.
    EXPECT_EQ(rig.table()->end(v.actor()), 0);
    EXPECT_EQ(rig.state(), kRequestFinished);
    demo_record.running = demo_request{};
    TestVillager other(villager(rig, 1, 4), 1, 0xE004);
    EXPECT_EQ(rig.table()->end(other.actor()), 0);
    EXPECT_EQ(rig.table()->end(v.actor()), 1);
    EXPECT_EQ(rig.state(), kRequestIdle);
    EXPECT_EQ(npc_request_data().requester, nullptr);
}

TEST(NpcRequestControl, TalkKindFromTheFlagsAndThePendingSwitch) {
    struct Case {
        int player_flag_a;
        bool flag_12;
        int kind;
    };
    for (const Case& c : {Case{0, false, 0}, Case{1, false, 1}, Case{1, true, 0}}) {
        RequestRig rig;
        rig.fakes.event_flag_a = c.player_flag_a;
        MessageServices s = message_services();
        s.event_player_flag_a = []() -> int32_t { return RequestRig::active->fakes.event_flag_a; };
        s.event_flag_test = [](uint32_t f) -> int32_t { return RequestRig::active->fakes.event_flag_numbers.count(f); };
        install_message_services(s);
        if (c.flag_12) rig.fakes.event_flag_numbers.insert(0x20000012u);
        TestVillager v(villager(rig, 0, 3), 0, 0xE003);
        rig.table()->offer(v.actor());
        rig.start_queued(v.actor());
        rig.table()->begin(v.actor());
        rig.move();
        EXPECT_EQ(rig.control->talk_kind, c.kind) << c.player_flag_a << c.flag_12;
    }
    // A switch to chat A: pending kind 3 with step 0, applied next frame with wait kind 8 so that
    // the new process runs in that frame.
    RequestRig rig;
    TestVillager v(villager(rig, 0, 3), 0, 0xE003);
    rig.table()->offer(v.actor());
    rig.start_queued(v.actor());
    rig.table()->begin(v.actor());
    rig.move();
    rig.control->step = 5;
    rig.control->wait_kind = 7; // a topic it would wait for
    request_setup(rig.control.get(), kSetupSwitchToChatA);
    EXPECT_EQ(rig.control->pending_kind, 3);
    EXPECT_EQ(rig.control->step, 0);
    EXPECT_EQ(rig.control->chosen, -1);
    EXPECT_EQ(rig.window.advance_locked, 1);
    rig.move();
    EXPECT_EQ(rig.control->talk_kind, 3);
    EXPECT_EQ(rig.control->pending_kind, kRequestNoPendingKind);
    EXPECT_EQ(rig.talk_steps, std::vector<int>{3});
}

TEST(NpcRequestControl, WaitKinds) {
    RequestRig rig;
    npc_request_control* c = rig.control.get();
    handover_service_table handover{};
    service_table_pointers().handover = &handover;
    Actor giver{};

    // 0: once per rising edge.
    rig.at_continue(false);
    EXPECT_EQ(request_wait_ready(c, 0), 0);
    rig.at_continue(true);
    EXPECT_EQ(request_wait_ready(c, 0), 1);
    EXPECT_EQ(request_wait_ready(c, 0), 0);
    rig.at_continue(false);
    EXPECT_EQ(request_wait_ready(c, 0), 0);
    rig.at_continue(true);
    EXPECT_EQ(request_wait_ready(c, 0), 1);

    // 1, 2, 3 and 8 by the window's state.
    struct StateCase {
        int32_t state;
        int32_t suspended, shown, not_waiting;
    };
    for (const StateCase& s : {StateCase{kMsgSuspended, 1, 0, 1}, StateCase{kMsgWaiting, 0, 1, 0},
                               StateCase{kMsgHiding, 0, 0, 1}, StateCase{kMsgClosed, 0, 1, 1}}) {
        rig.window.state = s.state;
        EXPECT_EQ(request_wait_ready(c, 1), s.suspended) << s.state;
        EXPECT_EQ(request_wait_ready(c, 2), s.shown) << s.state;
        EXPECT_EQ(request_wait_ready(c, 3), s.not_waiting) << s.state;
        EXPECT_EQ(request_wait_ready(c, 8), 1);
    }

    // 4: the pocket window's item once the submenu is closed.
    rig.shell.play()->submenu.menu_open = 1;
    EXPECT_EQ(request_wait_ready(c, 4), 0);
    rig.shell.play()->submenu.menu_open = 0;
    rig.shell.play()->submenu.handover_count = 1;
    rig.shell.play()->submenu.handover_list[0].item = 0x2105;
    EXPECT_EQ(request_wait_ready(c, 4), 1);
    EXPECT_EQ(c->given_item, 0x2105);
    // A letter written in the window goes back into the villager's memory with its letter bit.
    uint8_t memory[kPlayerMemoryBytes] = {};
    c->letter_source = memory;
    std::memset(c->letter + kMailBody, 'Q', 4);
    EXPECT_EQ(request_wait_ready(c, 4), 1);
    EXPECT_EQ(memory[kPmLetterBody], 'Q');
    EXPECT_EQ(memory[kPmFlags] & kPmLetterReceived, kPmLetterReceived);
    c->letter_source = nullptr;

    // 5: hand-over state 2, the villager takes the item.
    EXPECT_EQ(request_wait_ready(c, 5), 0);
    handover.state = 2;
    EXPECT_EQ(request_wait_ready(c, 5), 1);
    EXPECT_EQ(demo_board_get(4, 3), 3);

    // 6: a giver seen, then gone; the advance unlocked.
    handover.state = 0;
    EXPECT_EQ(request_wait_ready(c, 6), 0);
    handover.giver = &giver;
    EXPECT_EQ(request_wait_ready(c, 6), 0);
    rig.window.advance_locked = 1;
    handover.giver = nullptr;
    EXPECT_EQ(request_wait_ready(c, 6), 1);
    EXPECT_EQ(rig.window.advance_locked, 0);
    EXPECT_EQ(request_wait_ready(c, 6), 0);

    // 7: the first non-zero cell of row 9, taken and cleared.
    EXPECT_EQ(request_wait_ready(c, 7), 0);
    demo_board_set(9, 4, 12);
    demo_board_set(9, 6, 13);
    EXPECT_EQ(request_wait_ready(c, 7), 1);
    EXPECT_EQ(c->topic_column, 4);
    EXPECT_EQ(c->topic_value, 12);
    EXPECT_EQ(demo_board_get(9, 4), 0);
    EXPECT_EQ(demo_board_get(9, 6), 13);
    demo_board_set(9, 6, 0);

    // 9: advance locked until kind 5 fires, then a continue code.
    rig.at_continue(true);
    EXPECT_EQ(request_wait_ready(c, 9), 0);
    EXPECT_EQ(rig.window.advance_locked, 1);
    handover.state = 2;
    EXPECT_EQ(request_wait_ready(c, 9), 1);
    EXPECT_EQ(rig.window.advance_locked, 0);
    handover.state = 0;
    rig.at_continue(false);
    EXPECT_EQ(request_wait_ready(c, 9), 0); // latch cleared: kind 5 must fire again
    handover.state = 2;
    EXPECT_EQ(request_wait_ready(c, 9), 0);
    rig.at_continue(true);
    EXPECT_EQ(request_wait_ready(c, 9), 1);

    // 10: kind 5 then kind 6.
    handover.state = 0;
    handover.giver = &giver;
    EXPECT_EQ(request_wait_ready(c, 10), 0);
    handover.state = 2;
    EXPECT_EQ(request_wait_ready(c, 10), 0);
    handover.giver = nullptr;
    EXPECT_EQ(request_wait_ready(c, 10), 1);

    // 11: kind 6 once with the advance locked, then the player out of actions 66-69.
    handover.state = 0;
    handover.giver = &giver;
    EXPECT_EQ(request_wait_ready(c, 11), 0);
    EXPECT_EQ(rig.window.advance_locked, 1);
    handover.giver = nullptr;
    EXPECT_EQ(request_wait_ready(c, 11), 1); // the shell's player is in no such action
    EXPECT_EQ(rig.window.advance_locked, 0);
    EXPECT_EQ(request_wait_ready(c, 11), 0); // the latch starts over

    // Each latched kind keeps its own latch: kind 0's edge is not taken by kind 9.
    rig.at_continue(false);
    request_wait_ready(c, 0);
    rig.at_continue(true);
    handover.state = 2;
    EXPECT_EQ(request_wait_ready(c, 9), 1);
    EXPECT_EQ(request_wait_ready(c, 0), 1);
    service_table_pointers().handover = nullptr;
}

TEST(NpcRequestControl, SetupOperations) {
    RequestRig rig;
    npc_request_control* c = rig.control.get();
    // Six answers: the choice window receives the first four.
    c->answer_count = 6;
    for (int i = 0; i < 6; i++) c->answers[i] = 10 + i;
    request_setup(c, kSetupSetAnswers);
    EXPECT_EQ(choice_get_window()->answer_count, 4);
    c->answer_count = 2;
    request_setup(c, kSetupSetAnswers);
    EXPECT_EQ(choice_get_window()->answer_count, 2);

    // Gifts through the request board.
    c->copy.item = 0x2203;
    c->copy.reward_item = 0x1100;
    request_setup(c, kSetupGiveItem);
    EXPECT_EQ(demo_board_get(4, 3), 2);
    EXPECT_EQ(demo_board_get(5, 0), 0x2203);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 0);
    request_setup(c, kSetupGiveRewardItem);
    EXPECT_EQ(demo_board_get(5, 0), 0x1100);

    // The message of a type record's list, varied by kind (2 without a requester) and chance.
    c->copy.header = 2 | (3 << 2); // kind 2 type 3
    request_setup(c, kSetupSetTypeRecord);
    ASSERT_EQ(c->copy.type_record, errand_type_of(2, 3));
    c->message_index = 5;
    rig.random.queue({0.7f});
    request_setup(c, kSetupResolveMessage);
    EXPECT_EQ(c->message, 4111 + 2 + 3 * 2);
    EXPECT_EQ(c->message_index, kRequestMessageNone);
    EXPECT_EQ(c->message_base, 0);
    // Message 0 and 15 are not varied.
    c->message_base = 15;
    request_setup(c, kSetupResolveMessage);
    EXPECT_EQ(c->message, 15);

    // A talk kind above 3 selects the errand talk; the reset puts everything back.
    c->talk_kind = 9;
    request_setup(c, kSetupSelectTalk);
    EXPECT_EQ(c->talk_proc, npc_neighbours.request_talk_errand);
    c->wait_kind = 5;
    c->step = 4;
    c->current_entry = 3;
    c->copy.pocket_slot = 2;
    request_setup(c, kSetupReset);
    EXPECT_EQ(c->wait_kind, 0);
    EXPECT_EQ(c->step, 0);
    EXPECT_EQ(c->current_entry, -1);
    EXPECT_EQ(c->copy.pocket_slot, -1);
    EXPECT_EQ(c->copy.reward_kind, -1);
    EXPECT_EQ(c->copy.type_record, nullptr);
    EXPECT_EQ(c->answers[0], -1);
    EXPECT_EQ(c->pending_kind, kRequestNoPendingKind);
}

TEST(NpcRequestControl, MessageHelpersAndHourClasses) {
    ScriptedRandom random;
    // random_below(3) of 0.5 is 1, of 0.9 is 2.
    random.queue({0.5f});
    EXPECT_EQ(request_msg_pick(1000, 4, 3), 1000 + 1 + 12);
    random.queue({0.9f});
    EXPECT_EQ(request_msg_pick_hour(&request_hour_class, 2000, 1, 13, 3), 2000 + 2 + 3 * (1 + 4));
    random.queue({0.0f});
    EXPECT_EQ(request_msg_vary3(500, 5), 515);
    EXPECT_EQ(request_msg_vary2(500, 5), 510);
    struct Hour {
        int hour, cls;
    };
    for (const Hour& h :
         {Hour{12, 1}, Hour{16, 1}, Hour{17, 2}, Hour{23, 2}, Hour{0, 3}, Hour{4, 3}, Hour{5, 0}, Hour{11, 0}})
        EXPECT_EQ(request_hour_class(h.hour), h.cls) << h.hour;
}

// A scripted demo play suspends the request states but the debug overlay still prints.
TEST(NpcRequestControl, DemoPlaySuspendsTheStatesNotTheOverlay) {
    RequestRig rig;
    TestVillager v(villager(rig, 0, 3), 0, 0xE003);
    rig.table()->offer(v.actor());
    rig.start_queued(v.actor());
    rig.table()->begin(v.actor());
    MessageServices s = message_services();
    s.event_get_demo_play_no = []() -> int32_t { return 1; };
    install_message_services(s);
    zazivuve_flag = 2;
    rig.shell.new_frame();
    TwoEndArena* overlay = graph_list(rig.shell.play()->state.graph, kListOverlay);
    uint8_t* before = overlay->head;
    rig.move();
    EXPECT_EQ(rig.state(), kRequestStarting);
    EXPECT_GT(overlay->head, before);
    zazivuve_flag = 1;
    before = overlay->head;
    rig.move();
    EXPECT_EQ(overlay->head, before);
}

// The overlay's green lines show the hunt's five blocks, kept in event 0x72's second-set record:
// the printed text grows by them while that record exists.
TEST(NpcRequestControl, TheOverlayShowsTheHuntsBlocks) {
    RequestRig rig;
    const auto saved_flag = zazivuve_flag;
    zazivuve_flag = 2;
    const auto printed = [&rig] {
        rig.shell.new_frame();
        TwoEndArena* opaque = graph_list(rig.shell.play()->state.graph, kListOpaque);
        uint8_t* before = opaque->head;
        rig.move();
        return opaque->head - before;
    };
    event_slot_b_release(0x72, 55);
    const auto without = printed();
    uint8_t* hunt = event_slot_b_open(0x72, 55);
    ASSERT_NE(hunt, nullptr);
    const uint8_t blocks[10] = {1, 2, 3, 4, 5, 2, 3, 4, 5, 2};
    std::memcpy(hunt, blocks, sizeof blocks);
    EXPECT_GT(printed(), without);
    event_slot_b_release(0x72, 55);
    zazivuve_flag = saved_flag;
}

} // namespace

namespace {

message_window* g_world_window = nullptr;

// A town villager of the villager framework talks through the control: offered, started by the
// demo manager, begun, stepped by the program's errand talk (nothing concerns it: message 678 of
// its kind), ended by the demo manager and released by its end call, back to idle with its
// memory of the player stamped.
TEST(NpcRequestControlWorld, ATownVillagerTalksThroughTheControl) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    VillagerWorld world(fakes);
    world.start();
    npc_actor* npc = world.shown(0, 3);
    ASSERT_NE(npc, nullptr);
    Actor* a = &npc->head.actor;
    ASSERT_NE(npc->town_record, nullptr);
    world.town.remember(0, 0);
    message_window window{};
    message_text text{};
    window.text = &text;
    g_world_window = &window;
    MessageServices s = message_services();
    s.mMsg_get_window = []() -> message_window* { return g_world_window; };
    install_message_services(s);
    const NpcNeighbours saved = npc_neighbours;
    npc_neighbours = npc_neighbours_program_table();

    service_table_pointers().npc_request = nullptr;
    std::vector<uint8_t> storage(sizeof(npc_request_control));
    auto* control = reinterpret_cast<npc_request_control*>(storage.data());
    control->actor.part = kPartControllers;
    npc_request_control_profile.construct(&control->actor, world.play());
    npc_request_service_table* t = service_table_pointers().npc_request;
    ASSERT_NE(t, nullptr);
    const RtcDateTime now{0, 15, 9, 20, 1, 4, 2027};
    set_game_now(now);

    demo_reset();
    a->talk_range = 60.0f;
    a->player_dist_xz = 10.0f;
    a->angle_to_player = 0;
    world.player()->shape_angle.y = static_cast<int16_t>(0x8000);
    world.player()->world.pos.y = a->world.pos.y;
    EXPECT_EQ(t->offer(a), 0);
    ASSERT_EQ(demo_record.count, 1);
    demo_record.queue[0].start(a, world.play());
    demo_queue_clear();
    demo_record.running = demo_request{a, 7, nullptr, 0.0f};
    demo_record.state = kDemoRunning;
    demo_record.player_ready = 1;
    EXPECT_EQ(t->offer(a), 1);
    ASSERT_EQ(t->begin(a), 1);
    npc_request_control_profile.move(&control->actor, world.play());
    EXPECT_EQ(npc_request_data().state, kRequestTalking);
    window.state = kMsgWaiting;
    text.text[0] = 0x7F;
    text.text[1] = 1;
    npc_request_control_profile.move(&control->actor, world.play());
    EXPECT_EQ(control->step, 3);
    EXPECT_GE(window.next_message, 678);
    EXPECT_LT(window.next_message, 678 + 18);
    demo_record.running = demo_request{};
    demo_record.state = kDemoIdle;
    npc_request_control_profile.move(&control->actor, world.play());
    EXPECT_EQ(npc_request_data().state, kRequestFinished);
    EXPECT_EQ(t->end(a), 1);
    EXPECT_EQ(npc_request_data().state, kRequestIdle);
    RtcDateTime stamped;
    std::memcpy(&stamped, npc->town_record + kVrMemories + kPmMetDate, sizeof stamped);
    EXPECT_EQ(std::memcmp(&stamped, &now, sizeof now), 0);

    npc_request_control_profile.destroy(&control->actor, world.play());
    npc_neighbours = saved;
    g_world_window = nullptr;
    demo_reset();
}

} // namespace
