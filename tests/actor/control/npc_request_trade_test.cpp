// Chat B's trade offers: the offer rows (pickers, exchange items with their exclusions, the single
// item, prices in tens or exact), the trade actions on the pockets, the copy item and the waits,
// and the price paid in money bags.
#include "actor/control/ac_npc_request_control.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "npc_request_rig.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;
using orv::request_test::kTradeTalkCases;
using orv::request_test::RequestRig;
using orv::request_test::TestVillager;
using orv::request_test::TradeTalk;
using orv::request_test::TradeTalkCase;
using orv::request_test::villager;

struct TradeRig {
    RequestRig rig;
    GoodsFixture goods;
    npc_request_control* c = rig.control.get();
    request_chat_state* s = &request_chat_b_state();
    uint8_t* p = common_data.rt.player_record;
    TradeRig() {
        request_chat_state_reset(s);
        c->play = nullptr; // the shell's player has no actions: no hand-over request is made
        goods.list(0, 8, {0x1100, 0x1104});
        goods.list(3, 0, {0x2600});
        goods.list(4, 0, {0x2700});
        goods.list(2, 0, {0x2410, 0x2411, 0x2412, 0x2413, 0x2414});
        goods.list(1, 0, {0x2800});
        for (int i = 0; i < 15; i++) player_pocket_set(p, i, 0, 0);
        set_wallet(0);
    }
    int32_t wallet() { return static_cast<int32_t>(u32_at(p + kPrWallet)); }
    void set_wallet(int32_t v) { set_u32(p + kPrWallet, static_cast<uint32_t>(v)); }
    void draws(std::initializer_list<float> values) {
        rig.random.clear();
        rig.random.queue(values);
        rig.random.queue_repeat(0.0f, 30);
    }
};

TEST(ChatTradeOffer, PricesByRow) {
    struct Case {
        int value;
        float draw;
        int32_t wallet, price;
    };
    // One sellable pocket furniture; every draw of the offer is the case's.
    const Case cases[] = {
        {1, 0.5f, 0, 1550},                                                 // 100 + 2,900 x 0.5
        {2, 0.333f, 0, 2330},                                               // 1,000 + 1,332 -> 1,330
        {3, 0.9f, 4321, 4321},                                              // the wallet
        {4, 0.9f, 4321, 2160},                                              // half of it
        {5, 0.7f, 0, 3000},    {6, 0.7f, 0, 1000},   {9, 0.9f, 4321, 4321}, // the wallet in tens is the exact wallet
        {12, 0.5f, 0, 300},    {13, 0.25f, 0, 1250}, {14, 0.5f, 0, 4000},   {15, 0.999f, 0, 2990}, {17, 0.0f, 0, 100},
    };
    for (const Case& k : cases) {
        TradeRig t;
        player_pocket_set(t.p, 2, 0x1300, 0);
        t.set_wallet(k.wallet);
        t.rig.random.clear();
        t.rig.random.queue_repeat(k.draw, 40);
        EXPECT_EQ(request_chat_b_offer(t.c, k.value), 1);
        EXPECT_EQ(t.s->price, k.price) << k.value;
        EXPECT_EQ(t.rig.fakes.insert_words.count(19), 1u);
    }
}

TEST(ChatTradeOffer, ItemsExclusionsAndTheSingleOffer) {
    TradeRig t;
    player_pocket_set(t.p, 4, 0x1300, 0); // sellable furniture
    player_pocket_set(t.p, 5, 0x2601, 1); // not in condition 0
    player_pocket_set(t.p, 6, 0x1100, 0); // sold by the shop
    t.goods.list(0, 0, {0x1100});
    t.draws({0.0f});
    ASSERT_EQ(request_chat_b_offer(t.c, 8), 1);
    EXPECT_EQ(t.s->first_slot, 4);
    EXPECT_EQ(t.s->items[0], 0x1300);
    EXPECT_EQ(t.s->items[1], 0x1100);
    EXPECT_EQ(t.s->items[2], 0x2600);
    EXPECT_EQ(t.s->items[3], 0x2700);
    EXPECT_EQ(t.s->items[4], 0x2512);
    // The chat value's item is skipped by chat B's picker.
    TradeRig u;
    player_pocket_set(u.p, 4, 0x1300, 0);
    u.c->chat_value = 0x1300;
    u.draws({0.0f});
    request_chat_b_offer(u.c, 1);
    EXPECT_EQ(u.s->first_slot, -1);
    EXPECT_EQ(u.s->items[0], 0);
    // Fish or insect with clothing exchanges: the worn clothing and the first pick are avoided.
    TradeRig f;
    player_pocket_set(f.p, 9, 0x2D05, 0);
    set_u16(f.p + kPrClothing + 2, 0x2410);
    f.draws({0.0f, 0.0f, 0.3f}); // the picker; 0x2410 (worn) drawn and refused; 0x2411
    ASSERT_EQ(request_chat_b_offer(f.c, 7), 1);
    EXPECT_EQ(f.s->items[0], 0x2D05);
    EXPECT_EQ(f.s->items[1], 0x2411);
    EXPECT_EQ(f.s->items[2], 0x2800);
    // No fish or insect carried: the exchange items are still drawn.
    TradeRig g;
    g.draws({0.0f});
    ASSERT_EQ(request_chat_b_offer(g.c, 11), 1);
    EXPECT_EQ(g.s->first_slot, -1);
    EXPECT_EQ(g.s->items[0], 0);
    EXPECT_EQ(g.s->items[1], 0x2410);
    EXPECT_EQ(g.s->items[4], 0x2512);
    // Values beyond chat B's range do nothing.
    EXPECT_EQ(request_chat_b_offer(g.c, 0), 0);
    EXPECT_EQ(request_chat_b_offer(g.c, 18), 0);
    EXPECT_EQ(request_chat_b_trade(g.c, 24), 0);
    EXPECT_EQ(request_chat_b_trade(g.c, 0), 0);
}

TEST(ChatTradeAction, PocketsCopyItemAndWaits) {
    struct Case {
        int value;
        int slot_item_first, slot_item_second; // pocket items afterwards at first_slot 3 and second_slot 8
        uint16_t copy;
        int wait;
    };
    const Case cases[] = {
        {1, 0x1300, 0x2600, 0x2600, 11}, {4, 0x1300, 0x2512, 0x2512, 11},  {5, 0, 0, 0x2600, 10},
        {8, 0, 0, 0x2512, 10},           {13, 0, 0, 0x0000, 10},           {14, 0x2600, 0, 0x2600, 11},
        {17, 0x2512, 0, 0x2512, 11},     {18, 0x1300, 0x2600, 0x2600, 11}, {21, 0x1300, 0x2512, 0x2512, 11},
        {23, 0, 0, 0x0000, 10},
    };
    for (const Case& k : cases) {
        TradeRig t;
        player_pocket_set(t.p, 3, 0x1300, 0);
        t.s->first_slot = 3;
        t.s->second_slot = 8;
        t.s->items[0] = 0x1300;
        t.s->items[1] = 0x2600;
        t.s->items[2] = 0x2700;
        t.s->items[3] = 0x2800;
        t.s->items[4] = 0x2512;
        t.c->copy.item = 0;
        ASSERT_EQ(request_chat_b_trade(t.c, k.value), 1);
        EXPECT_EQ(player_pocket_item(t.p, 3), k.slot_item_first) << k.value;
        EXPECT_EQ(player_pocket_item(t.p, 8), k.slot_item_second) << k.value;
        EXPECT_EQ(t.c->copy.item, k.copy) << k.value;
        EXPECT_EQ(t.c->chat_value, k.copy) << k.value;
        EXPECT_EQ(t.c->wait_kind, k.wait) << k.value;
        EXPECT_EQ(t.c->step, 5);
        if (k.wait == 11) {
            EXPECT_EQ(demo_board_get(5, 0), k.copy) << k.value;
            EXPECT_EQ(t.rig.window.advance_locked, 1);
        }
    }
}

// With the slots unset the actions touch no slot -1: an item offered goes into the first free
// slot, a player's hand-over leaves the pockets alone.
TEST(ChatTradeAction, UnsetSlotsAreNeverWritten) {
    TradeRig t;
    t.s->items[1] = 0x2600;
    t.s->items[0] = 0;
    player_pocket_set(t.p, 0, 0x1111, 0);
    request_chat_b_trade(t.c, 1);
    EXPECT_EQ(player_pocket_item(t.p, 1), 0x2600);
    request_chat_b_trade(t.c, 14);
    EXPECT_EQ(player_pocket_item(t.p, 2), 0x2600);
    request_chat_b_trade(t.c, 5);
    request_chat_b_trade(t.c, 23);
    EXPECT_EQ(player_pocket_item(t.p, 0), 0x1111);
    for (int s = 0; s < 15; s++) player_pocket_set(t.p, s, 0x1111, 0);
    request_chat_b_trade(t.c, 2);
    for (int s = 0; s < 15; s++) EXPECT_EQ(player_pocket_item(t.p, s), 0x1111);
}

TEST(ChatTradeAction, MoneyBothWays) {
    TradeRig t;
    // 9-12: a money bag from the player, the price off the wallet, not below 0.
    t.set_wallet(5000);
    t.s->price = 3000;
    request_chat_b_trade(t.c, 9);
    EXPECT_EQ(t.wallet(), 2000);
    EXPECT_EQ(t.c->copy.item, 0x2102);
    request_chat_b_trade(t.c, 12);
    EXPECT_EQ(t.wallet(), 0);
    // 22: the price paid; 99,999 + 30,000 with one free slot gives one bag and 99,999.
    for (int s = 0; s < 15; s++) player_pocket_set(t.p, s, 0x1111, 0);
    player_pocket_set(t.p, 7, 0, 0);
    t.set_wallet(99999);
    t.s->price = 30000;
    request_chat_b_trade(t.c, 22);
    EXPECT_EQ(t.wallet(), 99999);
    EXPECT_EQ(player_pocket_item(t.p, 7), 0x2102);
    EXPECT_EQ(t.c->wait_kind, 11);
    // No free slot for the two bags of 90,000 + 50,000: the payment is refused, nothing changes.
    t.set_wallet(90000);
    t.s->price = 50000;
    request_chat_b_trade(t.c, 22);
    EXPECT_EQ(t.wallet(), 90000);
    for (int s = 0; s < 15; s++) EXPECT_EQ(player_pocket_item(t.p, s), s == 7 ? 0x2102 : 0x1111);
    // The slot of the item in question takes the first bag.
    player_pocket_set(t.p, 3, 0, 0);
    t.s->first_slot = 3;
    t.set_wallet(80000);
    t.s->price = 40000;
    request_offer_pay(t.s);
    EXPECT_EQ(player_pocket_item(t.p, 3), 0x2102);
    EXPECT_EQ(t.wallet(), 90000);
    // A negative sum leaves 0.
    t.set_wallet(100);
    t.s->price = -500;
    request_offer_pay(t.s);
    EXPECT_EQ(t.wallet(), 0);
}

// Offer 3 (the wallet: 80,000) for the one sellable piece in slot 2: paid, 160,000 needs three
// bags (to 130,000, 100,000 and 70,000). The offer is made only where the bags fit: the piece's
// slot takes the first, free slots the others, a free slot kept for the villager's item never.
// Withdrawn, the price is not named, the window is asked to close (the talk ends there), and the
// talk's hand-over and payment move nothing: no money and no piece is lost.
TEST(ChatTradeOffer, AnOfferIsMadeOnlyWhenItsPriceFitsThePockets) {
    struct Case {
        const char* name;
        std::vector<int> free;
        int second_slot;
        bool made;
    };
    const Case cases[] = {
        {"no free slot", {}, -1, false},
        {"one free slot", {9}, -1, false},
        {"two free slots", {9, 12}, -1, true},
        {"two free, one kept for the villager's item", {9, 12}, 12, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TradeRig t;
        for (int s = 0; s < 15; s++) player_pocket_set(t.p, s, 0x2200, 0);
        for (int s : k.free) player_pocket_set(t.p, s, 0, 0);
        player_pocket_set(t.p, 2, 0x1300, 0);
        t.s->second_slot = k.second_slot;
        t.set_wallet(80000);
        t.draws({0.0f});
        EXPECT_EQ(request_chat_b_offer(t.c, 3), k.made ? 1 : 0);
        EXPECT_EQ(t.s->price, k.made ? 80000 : 0);
        EXPECT_EQ(t.s->first_slot, k.made ? 2 : -1);
        EXPECT_EQ(t.rig.fakes.insert_words.count(19), k.made ? 1u : 0u);
        EXPECT_EQ(t.rig.window.requested_state == kMsgClosing, !k.made);
        request_chat_b_trade(t.c, 23); // the player hands the piece over
        request_chat_b_trade(t.c, 22); // the villager pays
        int32_t bags = 0;
        for (int s = 0; s < 15; s++) bags += player_pocket_item(t.p, s) == 0x2102;
        if (k.made) {
            EXPECT_EQ(bags, 3);
            EXPECT_EQ(player_pocket_item(t.p, 2), 0x2102);
            EXPECT_EQ(t.wallet(), 70000);
        } else {
            EXPECT_EQ(bags, 0);
            EXPECT_EQ(player_pocket_item(t.p, 2), 0x1300);
            EXPECT_EQ(t.wallet(), 80000);
        }
    }
}

// The whole talk through the message window with full pockets and 99,990 in the wallet: an offer
// whose price would not fit as money bags ends the talk after the villager's opening line, with
// nothing named or handed over; one that fits is named, asked and paid.
TEST(ChatTradeOffer, AWithdrawnOfferEndsTheTalkThroughTheWindowWithNoHandOver) {
    for (const TradeTalkCase& k : kTradeTalkCases) {
        SCOPED_TRACE(k.name);
        TradeRig t;
        uint8_t* record = villager(t.rig, 0, 3);
        TestVillager v{record, 0, 0xE003};
        npc_neighbours.request_talk_chat_b = &request_talk_chat_b;
        t.p[4231] = 0;                                         // no introduction line said yet:
        TradeTalk talk(t.rig, 0x1300, 2113 + 10 * 3, k.offer); // the first line of a kind-3 villager
        talk.run(v.actor(), 2);
        talk.expect(k);
    }
}

} // namespace
