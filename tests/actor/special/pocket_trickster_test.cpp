// The pocket trickster: the short line in the block of the last talk, the chosen item refused and
// handed back, kept, or rewarded with a wrapped present, the trick after a decline as well, the
// swap candidates, the swap itself and the clothing change when no swap happens.
#include "actor/special/ac_pocket_trickster.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orv::game_test;

// Each list holds a single item, so the pick inside a list cannot change the result. Seeing
// kListSix proves a draw from the type 6 list, and kListEleven one from type 11.
constexpr uint16_t kListSix = 0x2A10, kListEleven = 0x2A20;

// A shop floor with one spawned trickster, whose talk the tests drive step by step. The pockets
// and the demo board outlive a rig, so the constructor clears both. If the spawn fails, a and t
// stay null, which is why tests check t before using it.
struct TricksterRig : ShopFloorRig {
    ScriptedRandom random;
    GoodsFixture goods;
    Actor* a = nullptr;
    pocket_trickster* t = nullptr;
    TricksterRig() {
        install_pocket_trickster();
        goods.list(0, 6, {kListSix});
        goods.list(0, 11, {kListEleven});
        clear_pockets();
        demo_board_clear();
        for (int n : {1, 2442, 2485, 2486, 2487, 2488, 2489, 2490, 2491}) msgs.messages[n] = "m" + std::to_string(n);
        msgs.install();
        a = spawn_character(kTricksterProfile, 0xD025, 300.0f, 300.0f);
        t = a != nullptr ? trickster_of(a) : nullptr;
        // No hand-over is running at the start. The talk processes notice its start when the giver
        // is set and its end when the giver is null again.
        shop->handover.giver = nullptr;
    }
    ~TricksterRig() { demo_board_clear(); }
    static void clear_pockets() {
        // The condition is cleared along with the item, since a leftover condition would decide
        // whether a later item can be swapped.
        for (int i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, 0, 0);
    }
    void in_block(int column, int row) {
        world.play()->block_view.column = static_cast<int8_t>(column);
        world.play()->block_view.row = static_cast<int8_t>(row);
    }
    int32_t start_talk() {
        // Reset first, so an old number cannot pass for the message of this start.
        talk_message = -1;
        trickster_talk_start(a, world.play());
        return talk_message;
    }
    // Runs one step of the talk process without a world frame. The giver, the board and the
    // player's action therefore change only when the test or the process itself changes them.
    void run() { t->talk_proc(t, world.play()); }
    // The pocket window closed with the item of a slot chosen (0: nothing).
    void chooses(uint16_t item, int slot) {
        submenu_manager& menu = world.play()->submenu;
        menu.process_state = 0;
        menu.requested_kind = 0;
        menu.handover_count = item != 0 ? 1 : 0;
        menu.handover_list[0].item = item;
        menu.handover_list[0].slot = static_cast<uint8_t>(slot);
        // The request's window hidden while the pockets were open.
        window_waits(2485);
        mMsg_hide_keep_state(mMsg_get_window());
        trickster_set_process(t, 3);
        run();
    }
    // The message the window is showing now. Lines that are only queued are checked through
    // next_message instead.
    int32_t shown() { return mMsg_current_message_no(mMsg_get_window()); }
};

TEST(PocketTrickster, ShortLineOnlyInTheBlockOfTheLastTalk) {
    TricksterRig rig;
    ASSERT_NE(rig.t, nullptr);
    rig.in_block(2, 3);
    EXPECT_EQ(rig.start_talk(), 2442);
    EXPECT_TRUE(trickster_in_process(rig.t, 0));
    EXPECT_TRUE(rig.fakes.log.has("event_set_flags(49,64)"));
    // Again in the same block, however the first talk ended: one of the six short lines only.
    struct Case {
        float r;
        int32_t message;
    };
    // The line is 2492 + floor(6 r): 0.5 gives 3 and so 2495, while 0.99 gives 5 and so 2497, the
    // last of the six.
    for (const Case& c : {Case{0.0f, 2492}, Case{0.5f, 2495}, Case{0.99f, 2497}}) {
        rig.random.queue({c.r});
        EXPECT_EQ(rig.start_talk(), c.message) << c.r;
        EXPECT_TRUE(trickster_in_process(rig.t, 15));
    }
    // Another block starts the whole talk again, and that block is the one remembered.
    rig.in_block(2, 4);
    EXPECT_EQ(rig.start_talk(), 2442);
    rig.random.queue({0.0f});
    EXPECT_EQ(rig.start_talk(), 2492);
    // The block lives in the event's second-set slot, where a later trickster finds it.
    const uint8_t* slot = event_slot_b_data(kTricksterEvent, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot, rig.t->slot);
    // Column first, then row. The 4 shows that the second block has replaced row 3 of the first.
    EXPECT_EQ(slot[0], 2);
    EXPECT_EQ(slot[1], 4);
}

TEST(PocketTrickster, AnswerAndDeclineBothLeadOn) {
    // Only answer 0 leads to process 2, where the choosing of an item begins; both other answers
    // go straight on to the trick in process 7.
    for (int32_t answer : {0, 1, 2}) {
        TricksterRig rig;
        ASSERT_NE(rig.t, nullptr);
        trickster_set_process(rig.t, 0);
        rig.run();
        EXPECT_EQ(mMsg_get_window()->next_message, 2485);
        EXPECT_TRUE(trickster_in_process(rig.t, 1));
        rig.window_waits(2485, answer);
        rig.run();
        EXPECT_TRUE(trickster_in_process(rig.t, 1)) << "waits for the text's signal";
        // The step must reset this entry when it acts on it. Process 7 waits for the same signal,
        // and a leftover 1 would let it run on at once.
        demo_board_set(4, 9, 1);
        rig.run();
        EXPECT_EQ(demo_board_get(4, 9), 0);
        EXPECT_TRUE(trickster_in_process(rig.t, answer == 0 ? 2 : 7)) << answer;
    }
}

TEST(PocketTrickster, ChosenItemRefusedLostOrRewarded) {
    struct Case {
        uint16_t item;
        int32_t process;
        bool stays;    // the item is still in its pocket slot
        int32_t order; // board (4, 1)
    };
    // The neighbours 0x2203 and 0x2204, and 0x2238 and 0x2239, mark where refusing changes to
    // keeping. Both outcomes go to process 4 with order 3, so only the pocket tells them apart.
    // The rewarded item goes to process 10 and leaves the order at 0.
    const Case cases[] = {
        {0x2200, 4, true, 3},  {0x2203, 4, true, 3},  {0x2239, 4, true, 3},  {0x223C, 4, true, 3},
        {0x2204, 4, false, 3}, {0x2238, 4, false, 3}, {0x1498, 4, false, 3}, {kTricksterRewarded, 10, false, 0},
    };
    for (const Case& c : cases) {
        TricksterRig rig;
        ASSERT_NE(rig.t, nullptr);
        player_pocket_set(player_current(), 5, c.item, 0);
        rig.random.queue({0.5f});
        rig.chooses(c.item, 5);
        EXPECT_TRUE(trickster_in_process(rig.t, c.process)) << std::hex << c.item;
        EXPECT_EQ(rig.t->chosen, c.item);
        EXPECT_EQ(player_pocket_item(player_current(), 5), c.stays ? c.item : 0) << std::hex << c.item;
        EXPECT_EQ(demo_board_get(4, 1), c.order) << std::hex << c.item;
    }
    // Nothing chosen: the line 2486 and on to the trick.
    TricksterRig rig;
    ASSERT_NE(rig.t, nullptr);
    rig.chooses(0, 0);
    EXPECT_EQ(rig.shown(), 2486);
    EXPECT_TRUE(trickster_in_process(rig.t, 7));
}

TEST(PocketTrickster, RewardByDrawAndTheWrappedPresent) {
    struct Case {
        float r;
        uint16_t reward;
    };
    // floor(12 r): 0 and 1 give the two fixed rewards, any other draw an item of list 0 (type 6).
    const Case cases[] = {{0.0f, 0x2611}, {0.08f, 0x2611}, {0.09f, 0x2711}, {0.16f, 0x2711}, {0.17f, kListSix}};
    for (const Case& c : cases) {
        TricksterRig rig;
        ASSERT_NE(rig.t, nullptr);
        player_pocket_set(player_current(), 2, kTricksterRewarded, 0);
        rig.random.queue({c.r});
        rig.chooses(kTricksterRewarded, 2);
        EXPECT_EQ(rig.t->reward, c.reward) << c.r;
        EXPECT_EQ(rig.shown(), 2489);
    }
    // The reward's hand-over: taken, the wrapped present given, the reward in the pockets once.
    TricksterRig rig;
    ASSERT_NE(rig.t, nullptr);
    player_pocket_set(player_current(), 2, kTricksterRewarded, 0);
    rig.random.queue({0.0f});
    rig.chooses(kTricksterRewarded, 2);
    // The test writes this order itself, because choosing the rewarded item leaves the entry at 0.
    demo_board_set(4, 1, 3);
    rig.run();
    EXPECT_TRUE(trickster_in_process(rig.t, 10)) << "the taking has not started";
    // Process 10 waits for a giver and process 11 for the giver to be gone. Two processes are
    // needed because a null giver alone could mean either not started or finished.
    rig.shop->handover.giver = rig.world.player();
    rig.run();
    EXPECT_TRUE(trickster_in_process(rig.t, 11));
    rig.run();
    EXPECT_TRUE(trickster_in_process(rig.t, 11));
    rig.shop->handover.giver = nullptr;
    rig.run();
    EXPECT_TRUE(trickster_in_process(rig.t, 12));
    demo_board_set(4, 1, 2);
    rig.run();
    // The board shows the wrapped present 0x251C, while the pockets receive the real reward 0x2611
    // with condition 1.
    EXPECT_EQ(demo_board_get(5, 0), 0x251C);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 1);
    const int32_t slot = player_pocket_find(player_current(), 0x2611);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(player_pocket_condition(player_current(), slot), 1);
    EXPECT_TRUE(trickster_in_process(rig.t, 12)) << "waits for the hand-over to start";
    // A second step in process 12, still without a giver, must not add another reward.
    rig.run();
    EXPECT_EQ(player_pocket_count(player_current(), 0x2611), 1) << "the reward is given once";
    rig.shop->handover.giver = rig.a;
    rig.run();
    EXPECT_TRUE(trickster_in_process(rig.t, 13));
    rig.shop->handover.giver = nullptr;
    rig.run();
    EXPECT_EQ(mMsg_get_window()->next_message, 2490);
    EXPECT_TRUE(trickster_in_process(rig.t, 15)) << "no trick after the rewarded item";
}

TEST(PocketTrickster, RefusedItemIsHandedBackOthersAreKept) {
    {
        TricksterRig rig;
        ASSERT_NE(rig.t, nullptr);
        // 0x2201 lies between the refused items 0x2200 and 0x2203.
        player_pocket_set(player_current(), 4, 0x2201, 0);
        rig.chooses(0x2201, 4);
        rig.shop->handover.giver = rig.a;
        rig.run();
        EXPECT_TRUE(trickster_in_process(rig.t, 4)) << "waits while the taking runs";
        rig.shop->handover.giver = nullptr;
        rig.run();
        // The order 3 written when the item was chosen is cleared once the taking is over, so
        // process 5 does not act until a new order 2 appears.
        EXPECT_EQ(demo_board_get(4, 1), 0);
        EXPECT_EQ(rig.shown(), 2491);
        EXPECT_TRUE(trickster_in_process(rig.t, 5));
        demo_board_set(4, 1, 2);
        rig.run();
        EXPECT_EQ(demo_board_get(5, 0), 0x2201);
        EXPECT_EQ(demo_board_get(5, 1), 7);
        EXPECT_EQ(demo_board_get(5, 2), 1);
        EXPECT_TRUE(trickster_in_process(rig.t, 6));
        rig.run();
        EXPECT_TRUE(trickster_in_process(rig.t, 6)) << "until the order is taken";
        demo_board_set(4, 1, 0);
        rig.run();
        EXPECT_TRUE(trickster_in_process(rig.t, 7));
        // A refused item stays in its slot through the whole exchange; handing it back works
        // through the board alone and adds no second copy.
        EXPECT_EQ(player_pocket_item(player_current(), 4), 0x2201);
    }
    TricksterRig rig;
    ASSERT_NE(rig.t, nullptr);
    player_pocket_set(player_current(), 4, 0x2501, 0);
    rig.chooses(0x2501, 4);
    rig.run();
    EXPECT_EQ(rig.shown(), 2488);
    EXPECT_TRUE(trickster_in_process(rig.t, 7));
    EXPECT_EQ(player_pocket_find(player_current(), 0x2501), -1);
}

TEST(PocketTrickster, SwapCandidates) {
    struct Case {
        uint16_t item;
        int32_t condition;
        bool candidate;
    };
    // For 0x2501 the conditions 0 and 1 allow a swap and 2 and 3 rule it out. Of the 0x14 items,
    // those tried from 0x149C to 0x14C4 are left out, while 0x1498 and 0x14C8 on either side
    // qualify. An empty pocket is no candidate.
    const Case cases[] = {
        {0x1498, 0, true}, {0x149C, 0, false}, {0x149F, 0, false}, {0x14C4, 0, false}, {0x14C8, 0, true},
        {0x3000, 0, true}, {0x2501, 0, true},  {0x2204, 0, false}, {0x2301, 0, true},  {0x2501, 2, false},
        {0x2501, 1, true}, {0x2501, 3, false}, {0x4001, 0, false}, {0x0000, 0, false}, {0x1498, 2, false},
    };
    TricksterRig rig;
    for (const Case& c : cases) {
        player_pocket_set(player_current(), 7, c.item, c.condition);
        EXPECT_EQ(trickster_swappable(player_current(), 7), c.candidate) << std::hex << c.item << " " << c.condition;
    }
}

TEST(PocketTrickster, TrickSwapsOrChangesTheClothes) {
    struct Case {
        std::vector<std::pair<uint16_t, int32_t>> pockets; // {item, condition} from slot 0
        float r;
        bool swapped;
    };
    // The swap happens for a draw below 0.5, which 0.49 and 0.5 pin down. The last two rows use
    // 0.0, which would swap if it could, so they show that a lack of candidates also leads to the
    // clothing change.
    const Case cases[] = {
        {{{0x2501, 0}}, 0.0f, true},
        {{{0x2501, 0}}, 0.49f, true},
        {{{0x2501, 0}}, 0.5f, false},
        {{{0x2501, 2}, {0x2202, 0}, {0x149C, 0}}, 0.0f, false}, // no candidates
        {{}, 0.0f, false},
    };
    for (const Case& c : cases) {
        TricksterRig rig;
        ASSERT_NE(rig.t, nullptr);
        for (size_t i = 0; i < c.pockets.size(); i++)
            player_pocket_set(player_current(), static_cast<int>(i), c.pockets[i].first, c.pockets[i].second);
        trickster_set_process(rig.t, 7);
        rig.run();
        EXPECT_TRUE(trickster_in_process(rig.t, 7)) << "waits for the text's signal";
        // The first draw decides whether to swap; the zeros after it serve the picks that follow.
        rig.random.queue({c.r, 0.0f, 0.0f, 0.0f});
        demo_board_set(4, 9, 1);
        rig.run();
        EXPECT_EQ(demo_board_get(4, 9), 0);
        EXPECT_TRUE(trickster_in_process(rig.t, c.swapped ? 14 : 8)) << c.r;
        // The 253 is a request that process 14 waits to see cleared. Without a swap the entry
        // stays 0 and slot 0 keeps its item.
        EXPECT_EQ(demo_board_get(0, 0), c.swapped ? 253 : 0);
        EXPECT_EQ(player_pocket_item(player_current(), 0),
                  c.swapped ? kListEleven : (c.pockets.empty() ? 0 : c.pockets[0].first));
    }
}

TEST(PocketTrickster, SwapPicksAmongTheCandidatesInSlotOrder) {
    TricksterRig rig;
    ASSERT_NE(rig.t, nullptr);
    // Candidates at slots 1, 4 and 9; the others are not.
    player_pocket_set(player_current(), 0, 0x2204, 0);
    player_pocket_set(player_current(), 1, 0x2501, 0);
    // Ruled out by its condition alone. If it counted, 0.4 x 4 = 1.6 would pick this slot instead
    // of slot 4.
    player_pocket_set(player_current(), 3, 0x2502, 2);
    player_pocket_set(player_current(), 4, 0x1498, 0);
    player_pocket_set(player_current(), 9, 0x2503, 1);
    // Every draw gives 0.4, which is below 0.5 and so also passes the decision to swap. The pick
    // is floor(1.2) = 1, and counting from 0 over slots 1, 4 and 9 that is slot 4.
    random_set_source([] { return 0.4f; }); // 0.4 x 3 candidates: the second
    EXPECT_TRUE(trickster_pocket_trick());
    random_set_source(nullptr);
    EXPECT_EQ(player_pocket_item(player_current(), 4), kListEleven);
    EXPECT_EQ(player_pocket_condition(player_current(), 4), 0);
    for (int slot : {0, 1, 3, 9}) EXPECT_NE(player_pocket_item(player_current(), slot), kListEleven) << slot;
}

TEST(PocketTrickster, ClothingChangeThenTheLastLine) {
    TricksterRig rig;
    ASSERT_NE(rig.t, nullptr);
    rig.window_waits(1);
    trickster_set_process(rig.t, 8);
    // Any action but 101 will do here: process 8 sends the request and stays until the action
    // becomes 101, then process 9 waits until it is something else again.
    rig.fakes.player_action = 7;
    rig.run();
    EXPECT_TRUE(rig.fakes.log.has("request_27(9233,17,0)"));
    EXPECT_TRUE(trickster_in_process(rig.t, 8));
    rig.fakes.player_action = 101;
    rig.run();
    EXPECT_TRUE(trickster_in_process(rig.t, 9));
    rig.run();
    EXPECT_TRUE(trickster_in_process(rig.t, 9)) << "while the player changes";
    rig.fakes.player_action = 7;
    rig.run();
    EXPECT_EQ(rig.shown(), 2487);
    EXPECT_TRUE(trickster_in_process(rig.t, 15));
    // After a swap the same last line once the player actor has taken the request.
    trickster_set_process(rig.t, 14);
    // Process 14 is entered by hand, so the test also writes the request that a real swap would
    // have left, and later clears it in place of the player actor.
    demo_board_set(0, 0, 253);
    rig.window_waits(1);
    rig.run();
    EXPECT_TRUE(trickster_in_process(rig.t, 14));
    demo_board_set(0, 0, 0);
    rig.run();
    EXPECT_EQ(rig.shown(), 2487);
    EXPECT_TRUE(trickster_in_process(rig.t, 15));
}

TEST(PocketTrickster, TalkEndsWithTheFrameworkTalkProcess) {
    TricksterRig rig;
    ASSERT_NE(rig.t, nullptr);
    npc_actor* npc = &rig.t->npc;
    // Cleared so that the address found below must come from this request.
    rig.fakes.demo_start = nullptr;
    npc->talk_request(rig.a, rig.world.play());
    EXPECT_EQ(rig.fakes.demo_start, &trickster_talk_start);
    EXPECT_EQ(npc->talk_start(rig.a, rig.world.play()), 1);
    trickster_set_process(rig.t, 15);
    // The talk is held open while a demo of type 7 or 8 runs. Type 10 does not hold it, and the
    // end then sets the talk process to 4.
    for (int32_t type : {7, 8}) {
        rig.fakes.demo_running_types = {type};
        EXPECT_EQ(npc->talk_end(rig.a), 0) << type;
    }
    rig.fakes.demo_running_types = {10};
    EXPECT_EQ(npc->talk_end(rig.a), 1);
    EXPECT_EQ(npc->talk_process, 4);
}

} // namespace
