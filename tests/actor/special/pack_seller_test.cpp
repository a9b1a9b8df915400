// The pack seller of event 69: the price words from the week's base price, the pack choice, the
// sale by free pocket and money (bags included), the hand-over of the paid pack and the next
// offer, and the greeting by the met list that outlives the scene and is cleared when a new
// Sunday begins.
#include "actor/special/ac_pack_seller.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_message.h"
#include "game/m_time.h"
#include "game/m_turnip.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Item ids passed to record_give, in call order. It is global because the service table takes a
// plain function pointer, which can't carry a rig; SellerRig's constructor empties it.
std::vector<uint16_t> g_asked;
// Notes the item and returns 1 without starting a real hand-over, so a test has to move the shop's
// handover state along itself.
int32_t record_give(PlayState*, Actor*, int32_t, int32_t, uint16_t item, int32_t, int32_t, int32_t, int32_t) {
    g_asked.push_back(item);
    return 1;
}

// The seller in a town frame with a base price of 100, empty pockets and an empty met list.
struct SellerRig : ShopFloorRig {
    // Both pointers stay null until make() succeeds. go(), run() and greet() use them unchecked,
    // so a test must assert make() first.
    pack_seller* s = nullptr;
    Actor* a = nullptr;

    SellerRig() {
        install_pack_seller();
        turnip_record().price[0] = 100;
        std::memset(common_data.save.control_events, 0, sizeof common_data.save.control_events);
        common_data.rt.player_no = 0;
        player()->service_table.request_exchange_give = &record_give;
        g_asked.clear();
        pockets({});
        set_current_wallet(0);
        demo_board_clear();
    }
    // The board outlives the rig, so signals left on it would reach the next test.
    ~SellerRig() { demo_board_clear(); }
    // May be called again once the earlier actor is gone; it then points the rig at the new one.
    // The result is false if either the spawn or the lookup of the seller fails.
    bool make() {
        a = spawn_character(kPackSellerProfile, kPackSellerId, 300.0f, 300.0f);
        s = a != nullptr ? pack_seller_of(a) : nullptr;
        return s != nullptr;
    }
    int32_t next() { return mMsg_get_window()->next_message; }
    // Goes through the seller's own setter instead of writing process, because entering a process
    // does work of its own: entering the price list fills the insert words and clears the board's
    // signal.
    void go(int32_t n) { s->set_talk_proc(s, world.play(), n); }
    void run() { s->talk_proc(s, world.play()); }
    // An insert word is a fixed field of 16 bytes with no promised terminator, so the length is
    // given explicitly and the text is cut at the first space or zero byte. A word that fills the
    // field comes back whole.
    std::string word(int slot) {
        const uint8_t* w = mMsg_get_window()->insert_words[slot];
        std::string text(reinterpret_cast<const char*>(w), 16);
        // The length 2 keeps the zero byte in the search set; without it the string would end
        // after the space.
        return text.substr(0, text.find_first_of(std::string(" \0", 2)));
    }
    // Empties the 15 slots, then fills them from slot 0. An item of 0 leaves its slot empty, which
    // the sale cases without a bag depend on. The list must not exceed 15 items.
    void pockets(std::initializer_list<uint16_t> items) {
        uint8_t* me = player_current();
        for (int i = 0; i < 15; i++) player_pocket_set(me, i, 0, 0);
        int i = 0;
        for (uint16_t item : items) player_pocket_set(me, i++, item, 0);
    }
    // Leaves no slot free; only the item in slot 14 varies, so a bag can be put there.
    void fill_pockets(uint16_t last) {
        uint8_t* me = player_current();
        for (int i = 0; i < 14; i++) player_pocket_set(me, i, 0x2001, 0);
        player_pocket_set(me, 14, last, 0);
    }
    // The talk as the framework runs it: the greeting and the first process.
    int32_t greet() {
        talk_message = -1;
        // Dropped so that a callback left by an earlier greeting can't run again if this request
        // sets none.
        fakes.demo_start = nullptr;
        s->npc.talk_request(a, world.play());
        if (fakes.demo_start != nullptr) fakes.demo_start(a, world.play());
        s->npc.talk_start(a, world.play());
        return talk_message;
    }
};

TEST(PackSeller, PriceWordsFromTheBasePrice) {
    // The words are 1, 10, 50 and 100 times the base price: 97 gives 97, 970, 4850 and 9700.
    const std::pair<uint16_t, std::vector<std::string>> cases[] = {
        {100, {"100", "1000", "5000", "10000"}},
        {97, {"97", "970", "4850", "9700"}},
        {110, {"110", "1100", "5500", "11000"}},
    };
    for (const auto& [unit, words] : cases) {
        SellerRig rig;
        ASSERT_TRUE(rig.make());
        // Replaces the rig's price of 100, and has to come before go(), which builds the words.
        turnip_record().price[0] = unit;
        // A value other than 0, so the check after the loop shows that entering the price list
        // cleared it.
        demo_board_set(4, 9, 5);
        rig.go(kPackPriceList);
        for (int w = 0; w < 4; w++) EXPECT_EQ(rig.word(w), words[w]) << unit << " word " << w;
        EXPECT_EQ(demo_board_get(4, 9), 0);
    }
}

TEST(PackSeller, PackChoiceByAnswer) {
    struct Case {
        int32_t from;
        int answer;
        int32_t to;
        int32_t pack;
    };
    // Answers 0 to 2 name a pack and lead to the sale, a first or a further one depending on the
    // question; 3 declines. Answer 4 is outside the choices and must change nothing.
    const Case cases[] = {
        {kPackPriceList, 0, kPackFirstSale, 0},  {kPackPriceList, 1, kPackFirstSale, 1},
        {kPackPriceList, 2, kPackFirstSale, 2},  {kPackPriceList, 3, kPackIdle, 3},
        {kPackAnother, 2, kPackFurtherSale, 2},  {kPackAnother, 3, kPackIdle, 3},
        {kPackPriceList, 4, kPackPriceList, -1},
    };
    for (const Case& c : cases) {
        SellerRig rig;
        ASSERT_TRUE(rig.make());
        rig.go(c.from);
        // Set after go() so that an answer which picks nothing shows up as -1.
        rig.s->pack = -1;
        rig.msgs.waits_at(1789, c.answer);
        rig.run();
        EXPECT_EQ(rig.s->process, c.from) << "no signal from the text yet";
        demo_board_set(4, 9, 1);
        rig.run();
        EXPECT_EQ(rig.s->process, c.to) << c.from << " answer " << c.answer;
        EXPECT_EQ(rig.s->pack, c.pack) << c.from << " answer " << c.answer;
        // A used answer also consumes the signal; the ignored answer 4 leaves it at 1.
        EXPECT_EQ(demo_board_get(4, 9), c.to == c.from ? 1 : 0);
    }
}

TEST(PackSeller, SaleByPocketsAndMoney) {
    struct Case {
        const char* what;
        int32_t process;
        int32_t pack;
        int32_t wallet;
        bool full; // 14 other items and the 15th slot below
        uint16_t bag;
        int32_t message;
        int32_t next;
        int32_t wallet_after;
        int pack_slot; // -1 none
    };
    // With a base price of 100 the packs cost 1000, 5000 and 10000. In the second case the bag
    // covers 10000, so the wallet keeps its 5000 and the pack goes to slot 1, beside the slot the
    // bag held. In the last case the bag would cover the 1000, but the sale is still refused: the
    // slot it would free does not count.
    const Case cases[] = {
        {"ten, exact money", kPackFirstSale, 0, 1000, false, 0, 1809, kPackPayBag, 0, 0},
        {"hundred with a bag", kPackFirstSale, 2, 5000, false, 0x2101, 1809, kPackPayBag, 5000, 1},
        {"fifty short", kPackFirstSale, 1, 4999, false, 0, 1808, kPackIdle, 4999, -1},
        {"fifty short again", kPackFurtherSale, 1, 4999, false, 0, 1815, kPackIdle, 4999, -1},
        {"pockets full", kPackFirstSale, 0, 99999, true, 0x2001, 1807, kPackIdle, 99999, -1},
        {"pockets full again", kPackFurtherSale, 0, 99999, true, 0x2001, 1814, kPackIdle, 99999, -1},
        {"full with the bag that would pay", kPackFirstSale, 0, 0, true, 0x2101, 1807, kPackIdle, 0, -1},
    };
    for (const Case& c : cases) {
        SellerRig rig;
        ASSERT_TRUE(rig.make());
        if (c.full)
            rig.fill_pockets(c.bag);
        else
            rig.pockets({c.bag});
        set_current_wallet(c.wallet);
        rig.go(c.process);
        // The sale reads the pack when the process runs, not when it is entered, so it can be
        // chosen here.
        rig.s->pack = c.pack;
        rig.msgs.waits_at(1790);
        rig.run();
        EXPECT_EQ(rig.next(), c.message) << c.what;
        EXPECT_EQ(rig.s->process, c.next) << c.what;
        EXPECT_EQ(current_wallet(), c.wallet_after) << c.what;
        const uint8_t* me = player_current();
        if (c.pack_slot >= 0) {
            EXPECT_EQ(player_pocket_item(me, c.pack_slot), kTurnipPacks[c.pack].item) << c.what;
            EXPECT_EQ(player_pocket_find(me, 0x2101), -1) << c.what; // a bag used up
        } else {
            for (uint16_t item : {0x2F00, 0x2F01, 0x2F02}) EXPECT_EQ(player_pocket_find(me, item), -1) << c.what;
            if (c.bag != 0) EXPECT_EQ(player_pocket_item(me, c.full ? 14 : 0), c.bag) << c.what;
        }
    }
}

TEST(PackSeller, PaidPackHandedOverThenAnotherOffered) {
    SellerRig rig;
    ASSERT_TRUE(rig.make());
    set_current_wallet(5000);
    rig.go(kPackFirstSale);
    rig.s->pack = 1;
    rig.msgs.waits_at(1790);
    rig.run();
    ASSERT_EQ(rig.s->process, kPackPayBag);
    // The item asked for is the bag 0x2101 even though the pockets held none and the price came
    // out of the wallet.
    EXPECT_EQ(g_asked, std::vector<uint16_t>{0x2101});
    // Nothing has moved in the hand-over yet, so a further run must wait.
    rig.run();
    EXPECT_EQ(rig.s->process, kPackPayBag);
    // State 2 with the player as giver lets the seller go on; he then waits again until the giver
    // is cleared.
    rig.shop->handover.state = 2;
    rig.shop->handover.giver = &rig.player()->actor;
    rig.run();
    EXPECT_EQ(demo_board_get(4, 1), 3);
    EXPECT_EQ(rig.s->process, kPackPaid);
    rig.run();
    EXPECT_EQ(rig.s->process, kPackPaid);
    rig.shop->handover.giver = nullptr;
    rig.run();
    EXPECT_EQ(rig.s->process, kPackHandOver);
    rig.run();
    EXPECT_EQ(rig.s->process, kPackHandOver);
    // The signal that releases the pack: 0x2F01, the item of pack 1, is placed on the board for
    // the hand-over.
    demo_board_set(4, 1, 2);
    rig.run();
    EXPECT_EQ(rig.s->process, kPackAnother);
    EXPECT_EQ(demo_board_get(5, 0), 0x2F01);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 0);
    // The next pack is bought as a further purchase.
    demo_board_set(4, 9, 1);
    rig.msgs.waits_at(1810, 0);
    rig.run();
    EXPECT_EQ(rig.s->process, kPackFurtherSale);
}

TEST(PackSeller, GreetingByTheMetListAcrossScenes) {
    SellerRig rig;
    // Kept to compare with the met entry, which must hold this player's identity.
    uint8_t* first = make_town_player(0, "Pat", 0x3001, true);
    ASSERT_TRUE(rig.make());
    EXPECT_EQ(rig.greet(), 1789);
    EXPECT_EQ(rig.s->process, kPackPriceList);
    EXPECT_NE(player_id_equal_bool(pack_seller_met_entry(0), first), 0);
    EXPECT_EQ(rig.greet(), 1816);
    // The scene is left and entered again: the list stays.
    m_actor_delete_request(rig.a);
    // The delete request is carried out during a frame, so one has to pass before the seller is
    // spawned again.
    rig.world.frame();
    ASSERT_TRUE(rig.make());
    EXPECT_EQ(rig.greet(), 1816);
    // Another player number, then player 0's place taken by another identity.
    make_town_player(1, "Kim", 0x3002, true);
    common_data.rt.player_no = 1;
    EXPECT_EQ(rig.greet(), 1789);
    // Same player number, new identity: the list matches on who the player is, so Lou gets the
    // first greeting although Pat had met the seller from this place.
    make_town_player(0, "Lou", 0x3003, true);
    common_data.rt.player_no = 0;
    EXPECT_EQ(rig.greet(), 1789);
    EXPECT_EQ(rig.greet(), 1816);
}

// Each Sunday's seller meets the players anew: the calendar's weekly rule clears the met list
// when a new Sunday begins (at its first scene start), but not when a scene of the same Sunday
// starts again.
TEST(PackSeller, ANewSundayClearsTheMetList) {
    SellerRig rig;
    make_town_player(0, "Pat", 0x3001, true);
    // Forgets any week stored by an earlier test; the reset at the end does the same for later
    // ones.
    event_save_area() = EventSaveArea{};
    // The clock must be set first, since the weekly rule works from the current date.
    const auto scene_start = [](int day, int hour) {
        set_game_now(rtc_at(2003, 5, day, hour, 0, 0, 0));
        event_weekly_days();
    };
    scene_start(11, 6); // Sunday 11 May 2003
    ASSERT_TRUE(rig.make());
    EXPECT_EQ(rig.greet(), 1789);
    EXPECT_EQ(rig.greet(), 1816);
    scene_start(11, 9);
    EXPECT_EQ(rig.greet(), 1816) << "met earlier this Sunday";
    scene_start(18, 6);
    EXPECT_EQ(rig.greet(), 1789) << "still met on the next Sunday";
    EXPECT_EQ(rig.greet(), 1816);
    event_save_area() = EventSaveArea{};
}

TEST(PackSeller, TalkEndSetsTheEventFlag) {
    SellerRig rig;
    ASSERT_TRUE(rig.make());
    rig.go(kPackIdle);
    // Removes earlier entries, so the flag call found below can only come from talk_end.
    rig.fakes.log.clear();
    rig.fakes.demo_running = 1;
    // While the demo still runs, talk_end returns 0 and sets no flag; it is meant to be called
    // again until it returns 1.
    EXPECT_EQ(rig.s->npc.talk_end(rig.a), 0);
    EXPECT_FALSE(rig.fakes.log.has("event_set_flags(69,64)"));
    rig.fakes.demo_running = 0;
    EXPECT_EQ(rig.s->npc.talk_end(rig.a), 1);
    EXPECT_TRUE(rig.fakes.log.has("event_set_flags(69,64)"));
}

} // namespace
