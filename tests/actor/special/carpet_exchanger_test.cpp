// The carpet exchanger of event 79: the fee doubling up to four times over the exchanges of an
// event, the second choice by pockets and money, the carpet exchanged for his own with the fee
// paid, a non-carpet handed back with the pocket menu offered again, the menu closed empty, and
// each visit starting again at the first fee.
#include "actor/special/ac_carpet_exchanger.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "support/game/event_town.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

constexpr uint16_t kHisCarpet = 0x2605;
constexpr uint16_t kMyCarpet = 0x2611;

// The items the player was asked to hand over (action 70).
std::vector<uint16_t> g_asked;
int32_t record_give(PlayState*, Actor*, int32_t, int32_t, uint16_t item, int32_t, int32_t, int32_t, int32_t) {
    g_asked.push_back(item);
    return 1;
}

// The exchanger in a town frame with his carpet list, no exchange made yet, a full wallet.
struct CarpetRig : ShopFloorRig {
    GoodsFixture goods;
    carpet_exchanger* ex = nullptr;
    Actor* a = nullptr;

    CarpetRig() {
        install_carpet_exchanger();
        goods.list(3, 3, {kHisCarpet});
        carpet_exchange_set_count(0);
        demo_board_clear();
        set_current_wallet(99999);
        player()->service_table.request_exchange_give = &record_give;
        g_asked.clear();
    }
    ~CarpetRig() { demo_board_clear(); }
    bool make() {
        a = spawn_character(kCarpetExchangerProfile, kCarpetExchangerId, 300.0f, 300.0f);
        ex = a != nullptr ? carpet_exchanger_of(a) : nullptr;
        return ex != nullptr;
    }
    int32_t next() { return mMsg_get_window()->next_message; }
    void go(int32_t n) { ex->set_talk_proc(ex, world.play(), n); }
    void run() { ex->talk_proc(ex, world.play()); }
    bool in(int32_t n) const { return ex->process == n; }
    std::string word(int slot) {
        const uint8_t* w = mMsg_get_window()->insert_words[slot];
        std::string s(reinterpret_cast<const char*>(w), 16);
        return s.substr(0, s.find(' '));
    }
    // The pocket menu opened and closed with the item of a slot chosen (0: nothing).
    void menu_closes(uint16_t item, int slot) {
        go(kCarpetPockets);
        submenu_manager& menu = world.play()->submenu;
        menu.menu_open = 1;
        run();
        menu.menu_open = 0;
        menu.handover_count = item != 0 ? 1 : 0;
        menu.handover_list[0].item = item;
        menu.handover_list[0].slot = static_cast<uint8_t>(slot);
        run();
    }
    handover_service_table& hand() { return shop->handover; }
};

TEST(CarpetExchanger, FeeDoublesFourTimesThenStays) {
    CarpetRig rig;
    ASSERT_TRUE(rig.make());
    uint8_t* me = player_current();
    const int32_t fees[6] = {3000, 6000, 12000, 24000, 48000, 48000};
    for (int n = 0; n < 6; n++) {
        const std::string at = "exchange " + std::to_string(n + 1);
        set_current_wallet(99999);
        player_pocket_set(me, 4, kMyCarpet, 0);
        rig.go(kCarpetOffer);
        EXPECT_EQ(rig.ex->fee, fees[n]) << at;
        EXPECT_EQ(rig.word(0), std::to_string(fees[n])) << at;
        EXPECT_EQ(rig.ex->offered, kHisCarpet) << at;
        // The chosen carpet's slot takes his carpet and the fee is paid.
        rig.menu_closes(kMyCarpet, 4);
        rig.hand().state = 2;
        rig.run();
        EXPECT_EQ(demo_board_get(4, 1), 3) << at;
        EXPECT_EQ(player_pocket_item(me, 4), kHisCarpet) << at;
        EXPECT_EQ(current_wallet(), 99999 - fees[n]) << at;
        EXPECT_EQ(carpet_exchange_count(), n < 4 ? n + 1 : 4) << at;
    }
}

// The exchange count is the exchanger's record in the event data: each visit of his, chosen by
// the calendar and prepared by the manager, starts again at the first fee whatever the visit
// before left.
TEST(CarpetExchanger, EachVisitStartsAgainAtTheFirstFee) {
    CarpetRig rig;
    ASSERT_TRUE(rig.make());
    uint8_t* me = player_current();
    const auto exchange = [&] {
        set_current_wallet(99999);
        player_pocket_set(me, 4, kMyCarpet, 0);
        rig.go(kCarpetOffer);
        const int32_t fee = rig.ex->fee;
        rig.menu_closes(kMyCarpet, 4);
        rig.hand().state = 2;
        rig.run();
        return fee;
    };
    event_save_area() = EventSaveArea{};
    RtcDateTime today = rtc_at(2003, 4, 20, 9);
    set_game_now(today);
    ASSERT_TRUE(days_until_visit(today, 79));
    EXPECT_EQ(exchange(), 3000);
    EXPECT_EQ(exchange(), 6000);
    ASSERT_EQ(carpet_exchange_count(), 2);
    // Other visits come and go; then the exchanger again.
    ASSERT_TRUE(days_until_visit(today, 79));
    EXPECT_EQ(exchange(), 3000) << "the last visit's exchanges still count";
    event_save_area() = EventSaveArea{};
}

TEST(CarpetExchanger, SecondChoiceByPocketsAndMoney) {
    struct Case {
        const char* what;
        uint16_t pocket[2]; // slots 0 and 14
        int32_t wallet;
        int answer;
        int32_t message;
        int32_t process;
    };
    const Case cases[] = {
        {"declined", {kMyCarpet, 0}, 99999, 1, 1163, kCarpetIdle},
        {"carpet and money", {kMyCarpet, 0}, 3000, 0, 1167, kCarpetAdvance},
        {"carpet in the last slot", {0, kMyCarpet}, 5000, 0, 1167, kCarpetAdvance},
        {"money short", {kMyCarpet, 0}, 2999, 0, 1165, kCarpetIdle},
        {"a bag makes up the fee", {kMyCarpet, 0x2101}, 0, 0, 1167, kCarpetAdvance},
        {"no carpet, a wallpaper", {0x2705, 0}, 99999, 0, 1166, kCarpetIdle},
        {"no carpet, furniture of kind 6 bits", {0x1605, 0}, 99999, 0, 1166, kCarpetIdle},
    };
    for (const Case& c : cases) {
        CarpetRig rig;
        ASSERT_TRUE(rig.make());
        uint8_t* me = player_current();
        for (int s = 0; s < 15; s++) player_pocket_set(me, s, 0, 0);
        player_pocket_set(me, 0, c.pocket[0], 0);
        player_pocket_set(me, 14, c.pocket[1], 0);
        set_current_wallet(c.wallet);
        rig.go(kCarpetOffer);
        rig.msgs.waits_at(1162, 0);
        rig.run();
        ASSERT_TRUE(rig.in(kCarpetChoose)) << c.what;
        rig.msgs.waits_at(1162, c.answer);
        rig.run();
        EXPECT_EQ(rig.next(), c.message) << c.what;
        EXPECT_TRUE(rig.in(c.process)) << c.what;
        // Nothing is taken at the choice.
        EXPECT_EQ(current_wallet(), c.wallet) << c.what;
        EXPECT_EQ(player_pocket_item(me, 0), c.pocket[0]) << c.what;
        EXPECT_EQ(carpet_exchange_count(), 0) << c.what;
    }
}

TEST(CarpetExchanger, CarpetForCarpetThroughTheHandOver) {
    CarpetRig rig;
    ASSERT_TRUE(rig.make());
    uint8_t* me = player_current();
    player_pocket_set(me, 2, kMyCarpet, 0);
    rig.go(kCarpetOffer);
    rig.menu_closes(kMyCarpet, 2);
    EXPECT_TRUE(rig.in(kCarpetHandOverReady));
    EXPECT_EQ(rig.ex->after_wait, kCarpetExchange);
    rig.hand().state = 2;
    rig.run();
    EXPECT_TRUE(rig.in(kCarpetExchange));
    // The player's carpet reaches him: he asks for the fee's bag and answers 1169.
    rig.hand().giver = rig.player() != nullptr ? &rig.player()->actor : rig.a;
    rig.hand().item = kMyCarpet;
    rig.run();
    EXPECT_TRUE(rig.in(kCarpetExchange));
    rig.hand().giver = nullptr;
    rig.run();
    EXPECT_EQ(rig.ex->npc.handover_item, kHisCarpet);
    EXPECT_EQ(g_asked, std::vector<uint16_t>{0x2101});
    EXPECT_EQ(rig.next(), 1169);
    EXPECT_TRUE(rig.in(kCarpetHandOverReady));
    EXPECT_EQ(rig.ex->after_wait, kCarpetTaken);
    rig.hand().state = 2;
    rig.run();
    rig.run();
    EXPECT_TRUE(rig.in(kCarpetResume));
    EXPECT_EQ(rig.ex->after_wait, kCarpetGive);
    mMsg_get_window()->state = kMsgWaiting;
    rig.run();
    EXPECT_TRUE(rig.in(kCarpetGive));
    demo_board_set(4, 1, 2);
    rig.run();
    EXPECT_EQ(demo_board_get(5, 0), kHisCarpet);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 0);
    EXPECT_TRUE(rig.in(kCarpetGiving));
    rig.hand().giver = rig.a;
    rig.run();
    EXPECT_TRUE(rig.in(kCarpetGiven));
    // The talk goes on once his hand-over action has ended.
    rig.ex->npc.action_kind = 17;
    rig.run();
    EXPECT_TRUE(rig.in(kCarpetGiven));
    rig.hand().giver = nullptr;
    rig.run();
    EXPECT_TRUE(rig.in(kCarpetIdle));
    EXPECT_EQ(carpet_exchange_count(), 1);
}

TEST(CarpetExchanger, OtherItemComesBackAndTheMenuReturns) {
    CarpetRig rig;
    ASSERT_TRUE(rig.make());
    uint8_t* me = player_current();
    player_pocket_set(me, 3, 0x2705, 0);
    rig.go(kCarpetOffer);
    rig.menu_closes(0x2705, 3);
    rig.hand().state = 2;
    rig.run();
    ASSERT_TRUE(rig.in(kCarpetExchange));
    // Nothing is exchanged or paid for a wallpaper.
    EXPECT_EQ(player_pocket_item(me, 3), 0x2705);
    EXPECT_EQ(current_wallet(), 99999);
    EXPECT_EQ(carpet_exchange_count(), 0);
    // The wallpaper went over with the hand-over; it is returned.
    player_pocket_set(me, 3, 0, 0);
    Actor* player = &rig.player()->actor;
    rig.hand().item = 0x2705;
    rig.hand().value = 5;
    rig.hand().receiver = rig.a;
    rig.run();
    EXPECT_EQ(rig.ex->returned, 0x2705);
    EXPECT_EQ(rig.ex->npc.handover_bytes[1], 5);
    EXPECT_EQ(rig.next(), 1171);
    EXPECT_TRUE(g_asked.empty());
    EXPECT_TRUE(rig.in(kCarpetResume));
    EXPECT_EQ(rig.ex->after_wait, kCarpetGiveBack);
    rig.hand().giver = player;
    mMsg_get_window()->state = kMsgWaiting;
    rig.run();
    // The hand-over turns round: he gives, the player receives.
    EXPECT_EQ(rig.hand().giver, rig.a);
    EXPECT_EQ(rig.hand().receiver, player);
    demo_board_set(4, 1, 2);
    rig.run();
    EXPECT_EQ(demo_board_get(5, 0), 0x2705);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 0);
    EXPECT_GE(player_pocket_find(me, 0x2705), 0);
    EXPECT_TRUE(rig.in(kCarpetGivenBack));
    rig.msgs.waits_at(1171);
    rig.run();
    EXPECT_TRUE(rig.in(kCarpetGivenBack));
    rig.hand().giver = nullptr;
    rig.run();
    EXPECT_TRUE(rig.in(kCarpetAdvance));
    // The pocket menu is offered again once the text signals it.
    demo_board_set(4, 9, 1);
    rig.msgs.waits_at(1167);
    rig.run();
    EXPECT_EQ(demo_board_get(4, 9), 0);
    EXPECT_TRUE(rig.in(kCarpetHide));
    mMsg_get_window()->state = kMsgSuspended;
    submenu_manager& menu = rig.world.play()->submenu;
    menu.requested_kind = 0;
    menu.arg_a = 0;
    rig.run();
    EXPECT_EQ(menu.requested_kind, 1);
    EXPECT_EQ(menu.arg_a, 8);
}

TEST(CarpetExchanger, MenuClosedWithoutAChoice) {
    CarpetRig rig;
    ASSERT_TRUE(rig.make());
    rig.go(kCarpetOffer);
    rig.menu_closes(0, 0);
    EXPECT_EQ(rig.next(), 1168);
    EXPECT_TRUE(rig.in(kCarpetResume));
    EXPECT_EQ(rig.ex->after_wait, kCarpetIdle);
    EXPECT_EQ(current_wallet(), 99999);
    EXPECT_EQ(carpet_exchange_count(), 0);
}

TEST(CarpetExchanger, TalkGreetsWithTheOfferAndEndsWithTheEventFlag) {
    CarpetRig rig;
    ASSERT_TRUE(rig.make());
    rig.talk_message = -1;
    rig.fakes.demo_start = nullptr;
    rig.ex->npc.talk_request(rig.a, rig.world.play());
    ASSERT_NE(rig.fakes.demo_start, nullptr);
    rig.fakes.demo_start(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 1162);
    EXPECT_EQ(rig.ex->npc.talk_start(rig.a, rig.world.play()), 1);
    EXPECT_TRUE(rig.in(kCarpetOffer));
    rig.fakes.demo_running = 1;
    rig.fakes.log.clear();
    EXPECT_EQ(rig.ex->npc.talk_end(rig.a), 0);
    EXPECT_FALSE(rig.fakes.log.has("event_set_flags(79,64)"));
    rig.fakes.demo_running = 0;
    EXPECT_EQ(rig.ex->npc.talk_end(rig.a), 1);
    EXPECT_TRUE(rig.fakes.log.has("event_set_flags(79,64)"));
}

} // namespace
