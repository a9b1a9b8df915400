// The item trader of event 74: the offered item sorted by kind, the fish paid for with a reward
// of list 4 that differs from the earlier ones, the kind-2 goods handed back, three trades in all
// with the third trader unrecorded, the event reset when he leaves after the third trade, and
// each visit starting with nobody traded.
#include "actor/special/ac_item_trader.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"
#include "support/game/event_town.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

int g_draws = 0;
constexpr uint16_t kRewards[3] = {0x2A01, 0x2A02, 0x2A03};

// The trader in a town frame with the three rewards of list 4 and an empty trade record.
struct TraderRig : ShopFloorRig {
    GoodsFixture goods;
    item_trader* trader = nullptr;
    Actor* a = nullptr;

    TraderRig() {
        install_item_trader();
        goods.list(4, 0, {kRewards[0], kRewards[1], kRewards[2]});
        item_trade_store(item_trade_record{});
        demo_board_clear();
    }
    ~TraderRig() { demo_board_clear(); }
    bool make() {
        a = spawn_character(kItemTraderProfile, kItemTraderId, 300.0f, 300.0f);
        trader = a != nullptr ? item_trader_of(a) : nullptr;
        return trader != nullptr;
    }
    int32_t next() { return mMsg_get_window()->next_message; }
    void go(int32_t n) { trader->set_talk_proc(trader, world.play(), n); }
    void run() { trader->talk_proc(trader, world.play()); }
    bool in(int32_t n) {
        const TraderTalkProc now = trader->talk_proc;
        go(n);
        const bool same = trader->talk_proc == now;
        trader->talk_proc = now;
        return same;
    }
    // The pocket window closed with the item of a slot offered (0: nothing).
    void offers(uint16_t item, int slot = 3) {
        submenu_manager& menu = world.play()->submenu;
        menu.handover_count = item != 0 ? 1 : 0;
        menu.handover_list[0].item = item;
        menu.handover_list[0].slot = static_cast<uint8_t>(slot);
        if (item != 0) player_pocket_set(player_current(), slot, item, 0);
        go(kTraderOffered);
        mMsg_get_window()->state = kMsgWaiting;
        run();
    }
    // The talk as the framework runs it: the greeting and the first process.
    int32_t greet() {
        talk_message = -1;
        fakes.demo_start = nullptr;
        trader->npc.talk_request(a, world.play());
        if (fakes.demo_start != nullptr) fakes.demo_start(a, world.play());
        trader->npc.talk_start(a, world.play());
        return talk_message;
    }
};

TEST(ItemTrader, OfferedItemByKind) {
    struct Case {
        uint16_t item;
        int32_t message;
        int32_t process;
        bool kept; // nothing comes back into the slot at once
    };
    const Case cases[] = {
        {0, 758, kTraderIdle, true},      {0x2305, 761, kTraderReward, false}, // fish: paid for
        {0x2801, 760, kTraderIdle, true}, {0x2204, 764, kTraderGiveBack, true},
        {0x1204, 759, kTraderIdle, true}, // furniture with the kind-2 bits is "other"
        {0x2504, 759, kTraderIdle, true},
    };
    for (const Case& c : cases) {
        TraderRig rig;
        ASSERT_TRUE(rig.make());
        rig.offers(c.item, 6);
        EXPECT_EQ(rig.next(), c.message) << std::hex << c.item;
        EXPECT_TRUE(rig.in(c.process)) << std::hex << c.item;
        EXPECT_EQ(rig.trader->taken, static_cast<int16_t>(c.item));
        const uint16_t in_slot = player_pocket_item(player_current(), 6);
        // A fish's slot gets the reward, the first of list 4 on an empty record's draw or another.
        const bool reward = in_slot == kRewards[0] || in_slot == kRewards[1] || in_slot == kRewards[2];
        EXPECT_EQ(c.kept ? in_slot == 0 : reward, true) << std::hex << c.item;
    }
}

TEST(ItemTrader, KindTwoComesBackThroughTheHandOver) {
    TraderRig rig;
    ASSERT_TRUE(rig.make());
    rig.offers(0x2204, 2);
    EXPECT_EQ(player_pocket_find(player_current(), 0x2204), -1);
    demo_board_set(4, 1, 2);
    rig.run();
    EXPECT_EQ(demo_board_get(5, 0), 0x2204);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 0);
    EXPECT_GE(player_pocket_find(player_current(), 0x2204), 0);
    EXPECT_TRUE(rig.in(kTraderWaitHandOver));
    // The talk goes on once no hand-over runs.
    rig.shop->handover.giver = rig.a;
    rig.run();
    EXPECT_TRUE(rig.in(kTraderWaitHandOver));
    rig.shop->handover.giver = nullptr;
    rig.run();
    EXPECT_TRUE(rig.in(kTraderIdle));
}

TEST(ItemTrader, ThreeTradesDifferentRewardsThirdUnrecorded) {
    std::set<uint16_t> rewards;
    TraderRig rig;
    ASSERT_TRUE(rig.make());
    // The first two draws take the list's first reward, the later ones go round the list: only
    // the exclusions make the second trade's reward differ from the first.
    g_draws = 0;
    random_set_source([] {
        const int n = g_draws++;
        return n < 2 ? 0.0f : static_cast<float>(n % 3) / 3.0f + 0.1f;
    });
    const uint16_t ids[4] = {0x3001, 0x3002, 0x3003, 0x3004};
    for (int n = 0; n < 4; n++) {
        uint8_t* me = make_town_player(n, "Pat", ids[n], true);
        common_data.rt.player_no = static_cast<uint8_t>(n);
        const std::string who = "player " + std::to_string(n);
        // After three trades nobody trades: 763 and the idle process.
        const int32_t greeting = rig.greet();
        EXPECT_EQ(greeting, n < 3 ? 757 : 763) << who;
        EXPECT_TRUE(rig.in(n < 3 ? kTraderAsk : kTraderIdle)) << who;
        if (n == 3) break;
        player_pocket_set(me, 1, 0, 0);
        rig.offers(0x2306, 1);
        const uint16_t reward = player_pocket_item(me, 1);
        EXPECT_EQ(static_cast<uint16_t>(rig.trader->reward), reward) << who;
        rewards.insert(reward);
        demo_board_set(4, 1, 2);
        rig.run();
        EXPECT_EQ(demo_board_get(5, 0), reward);
        EXPECT_EQ(demo_board_get(5, 1), 7);
        EXPECT_EQ(demo_board_get(5, 2), 1);
        EXPECT_EQ(rig.next(), 762);
        const item_trade_record r = item_trade_load();
        EXPECT_EQ(r.count, n + 1) << who;
        if (n < 2) {
            EXPECT_NE(player_id_equal_bool(r.trader[n], me), 0) << who;
            EXPECT_EQ(r.reward[n], reward) << who;
        }
        // The same player meets 763 again.
        EXPECT_EQ(rig.greet(), 763) << who;
    }
    random_set_source(nullptr);
    EXPECT_EQ(rewards.size(), 3u);
    for (uint16_t r : rewards) EXPECT_TRUE(r == kRewards[0] || r == kRewards[1] || r == kRewards[2]);
}

// The trade record is the trader's record in the event data: each visit of his, chosen by the
// calendar and prepared by the manager, starts with nobody traded, so a player who traded on
// his last visit is asked for an item again.
TEST(ItemTrader, EachVisitStartsWithNobodyTraded) {
    TraderRig rig;
    ASSERT_TRUE(rig.make());
    uint8_t* me = make_town_player(0, "Pat", 0x3001, true);
    common_data.rt.player_no = 0;
    event_save_area() = EventSaveArea{};
    RtcDateTime today = rtc_at(2003, 4, 20, 9);
    set_game_now(today);
    ASSERT_TRUE(days_until_visit(today, 74));
    EXPECT_EQ(rig.greet(), 757);
    player_pocket_set(me, 1, 0, 0);
    rig.offers(0x2306, 1);
    ASSERT_EQ(item_trade_load().count, 1);
    EXPECT_EQ(rig.greet(), 763);
    // Other visits come and go; then the trader again.
    ASSERT_TRUE(days_until_visit(today, 74));
    EXPECT_EQ(rig.greet(), 757) << "told of last visit's trade";
    EXPECT_TRUE(rig.in(kTraderAsk));
    event_save_area() = EventSaveArea{};
}

TEST(ItemTrader, LeavingResetsTheEventOnlyAfterTheThirdTrade) {
    for (int count : {2, 3}) {
        TraderRig rig;
        item_trade_record r{};
        r.count = count;
        item_trade_store(r);
        event_clear_active();
        const RtcDateTime& now = game_clock().now;
        const EventScheduleRow row{{1, 1, 0}, {12, 31, 23}, kItemTraderEvent};
        event_activate(static_cast<uint16_t>(now.month << 8 | now.day), &row);
        ASSERT_NE(event_entry(kItemTraderEvent), nullptr);
        const uint32_t hour_word = event_entry(kItemTraderEvent)->hour_word;
        ASSERT_NE(hour_word, kHourExpired);
        ASSERT_TRUE(rig.make());
        m_actor_delete_request(rig.a);
        rig.world.frame();
        EXPECT_EQ(event_entry(kItemTraderEvent)->hour_word, count == 3 ? kHourExpired : hour_word) << count;
        event_clear_active();
    }
}

} // namespace
