// The series seller: the stock drawn and filled for the event, the pages of three unsold items
// with their closing answer, the listing from the first unsold item after a sale, the sale with
// its pockets and money checks (money bags counting), the last sale and the sold-out greeting,
// the talk offered only face to face, the held tool and the walk home after a talk.
#include "actor/special/ac_series_seller.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/m_message.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// Counts as 1000 when he is paid: with an empty wallet and one bag, a 680 sale goes through and
// leaves 320.
constexpr uint16_t kThousandBag = 0x2100;

// Reads one signed 16-bit entry of an event slot. The index counts entries, not bytes, so byte
// offsets such as kSeriesAt are halved by the caller. An entry of 0 is a sold item.
int16_t stock_at(const uint8_t* stock, int i) {
    int16_t v;
    std::memcpy(&v, stock + 2 * i, 2);
    return v;
}

// The fake event slot keeps a pointer into stock, so a rig must stay where it was built; a copy
// would still share the first rig's array.
struct SellerRig {
    ShopFloorRig rig;
    ScriptedRandom random;
    uint8_t stock[32] = {};
    Actor* actor = nullptr;
    series_seller* s = nullptr;
    // With a series (0-2) the stock is the test's, all unsold; else the event's own slot.
    explicit SellerRig(int series = 1, float r = 0.0f) {
        install_series_seller();
        if (series >= 0) {
            // A series is eight item numbers in a row. Series 0 starts at 0x2254, so its last item
            // is 0x225B, shown as "I23" by the name service below.
            for (int i = 0; i < kSeriesStock; i++) {
                const auto item = static_cast<int16_t>(series_rows[series].first_item + i);
                std::memcpy(stock + 2 * i, &item, 2);
            }
            const auto v = static_cast<int16_t>(series);
            std::memcpy(stock + kSeriesAt, &v, 2);
            // Registered before the spawn, so the seller finds this stock from his first frame and
            // a sale writes zeros straight into the array the tests read.
            rig.fakes.event_slots[{kSeriesSellerEvent, 0}] = stock;
        }
        rig.msgs.install();
        // Item 0x2244 + k is named "I<k>".
        message_services().item_name_get = [](uint8_t* text, uint16_t item) {
            // The name field is 16 characters padded with blanks and has no terminator, so only
            // the digits' own length is copied over the blanks.
            std::memset(text, ' ', 16);
            const std::string name = "I" + std::to_string(item - 0x2244);
            std::memcpy(text, name.data(), name.size());
        };
        // Queued before the spawn because the series is drawn while the seller is set up; with
        // three series, 0.5 picks series 1.
        random.queue({r});
        PlayState* p = rig.world.play();
        actor = m_actor_spawn(&p->actors, p, kSeriesSellerProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1, kSeriesSellerId, -1,
                              255, -1);
        rig.world.frames(2);
        s = actor != nullptr ? series_seller_of(actor) : nullptr;
        // Cleared after the frames, so no signal left on the board can move the first talk step
        // on.
        demo_board_clear();
        for (int i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, 0, 0);
        set_current_wallet(10000);
    }
    int32_t start() {
        // No message has the number -1, so a start that asks for no talk can't pass with the
        // message of an earlier one.
        rig.talk_message = -1;
        series_seller_talk_start(actor, rig.world.play());
        s->npc.talk_start(actor, rig.world.play());
        return rig.talk_message;
    }
    // The text's signal on the board with the answer chosen, and one step of the talk process.
    void answer(int32_t message, int32_t a) {
        rig.window_waits(message, a);
        // Next message 1 is a marker: if the step chooses no line, next() still gives 1, which is
        // how the refused offer is recognised.
        mMsg_set_next_message(rig.msgs.window(), 1);
        demo_board_set(4, 9, 1);
        s->talk_proc(s, rig.world.play());
    }
    std::string answer_text(int i) {
        const choice_window* c = choice_get_window();
        // An index past the answer count gives an empty string instead of a stale entry, so the
        // tests can also check that a page has no further answer.
        return i < c->answer_count ? field_text(c->answers[i], 16) : std::string();
    }
    int32_t next() { return rig.msgs.window()->next_message; }
    // The first `n` answers' texts trimmed to their names ("I<k>" for item 0x2244 + k).
    std::vector<std::string> answers(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; i++) {
            std::string t = answer_text(i);
            if (t.rfind("I'm", 0) != 0 && t.rfind("I don", 0) != 0) t = t.substr(0, t.find(' '));
            if (t.empty()) t = "-";
            out.push_back(t);
        }
        return out;
    }
};

TEST(SeriesSeller, StockDrawnAndFilledForTheEvent) {
    struct Case {
        float r;
        int16_t series;
        uint16_t first;
    };
    const Case cases[] = {{0.0f, 0, 0x2254}, {0.5f, 1, 0x224C}, {0.99f, 2, 0x2244}};
    for (const Case& c : cases) {
        // The save area outlives each rig. With the used marks cleared, the next seller has to
        // draw and fill a stock again instead of meeting the one from the last case.
        event_save_area().slot_a_used = 0;
        SellerRig t(-1, c.r);
        ASSERT_NE(t.s, nullptr);
        const uint8_t* stock = event_slot_data_real(kSeriesSellerEvent, 0);
        ASSERT_NE(stock, nullptr);
        for (int i = 0; i < kSeriesStock; i++) EXPECT_EQ(stock_at(stock, i), c.first + i) << c.r << " " << i;
        // Unlike the rig's hand-made stock, which leaves the count at 0, the drawn one also
        // records its eight items.
        EXPECT_EQ(stock_at(stock, kSeriesCountAt / 2), 8);
        EXPECT_EQ(stock_at(stock, kSeriesAt / 2), c.series);
    }
}

TEST(SeriesSeller, GreetingAndPriceBySeries) {
    struct Case {
        int series;
        int32_t greeting, price;
    };
    // The greeting is 5976 plus the series number, while the price falls from 780 to 480.
    const Case cases[] = {{0, 5976, 780}, {1, 5977, 680}, {2, 5978, 480}};
    for (const Case& c : cases) {
        SellerRig t(c.series);
        ASSERT_NE(t.s, nullptr);
        EXPECT_EQ(t.start(), c.greeting);
        EXPECT_EQ(t.rig.talk_camera, 9);
        EXPECT_EQ(t.s->price, c.price);
        EXPECT_EQ(t.s->process, 1);
    }
}

// Listing takes two steps: process 1 fills the answers and moves to 3, and process 3 acts on the
// choice. Declining a page moves page_start on and returns to process 1.
TEST(SeriesSeller, PagesOfThreeWithTheClosingAnswer) {
    SellerRig t(2);
    ASSERT_NE(t.s, nullptr);
    t.start();
    // Process 1 waits for the text's signal; answer 1 leaves the offer.
    t.s->talk_proc(t.s, t.rig.world.play());
    EXPECT_EQ(t.s->process, 1);
    t.answer(5978, 0);
    EXPECT_EQ(demo_board_get(4, 9), 0);
    EXPECT_EQ(t.s->process, 3);
    EXPECT_EQ(field_text(t.rig.msgs.window()->insert_words[0], 3), "480");
    EXPECT_EQ(t.answers(4), (std::vector<std::string>{"I0", "I1", "I2", "I don't want it!"}));
    EXPECT_EQ(t.answer_text(4), "");
    EXPECT_EQ(t.next(), 5986);
    // "I don't want it!": the next page.
    t.answer(5986, 3);
    // The closing answer is always the one after the page's items, here index 3, and on the
    // two-item last page index 2.
    EXPECT_EQ(t.next(), 5991);
    EXPECT_EQ(t.s->page_start, 3);
    EXPECT_EQ(t.s->process, 1);
    t.answer(5991, 0);
    EXPECT_EQ(t.answers(4), (std::vector<std::string>{"I3", "I4", "I5", "I don't want it!"}));
    EXPECT_EQ(t.next(), 5986);
    t.answer(5986, 3);
    EXPECT_EQ(t.s->page_start, 6);
    t.answer(5991, 0);
    EXPECT_EQ(t.answers(3), (std::vector<std::string>{"I6", "I7", "I'm not buying! "}));
    EXPECT_EQ(t.answer_text(3), "");
    EXPECT_EQ(t.next(), 5985);
    // The last page's closing answer ends the talk.
    t.answer(5985, 2);
    EXPECT_EQ(t.next(), 5987);
    EXPECT_EQ(t.s->process, 4);
    // Answer 1 of the offer: nothing more.
    t.start();
    t.answer(5978, 1);
    EXPECT_EQ(t.s->process, 4);
    EXPECT_EQ(t.next(), 1);
}

// A sale clears the stock entry, fills a pocket and takes the money in the step that reads the
// answer; only the hand-over waits for a later signal.
TEST(SeriesSeller, SaleAndTheListingAfterIt) {
    SellerRig t(2);
    ASSERT_NE(t.s, nullptr);
    t.start();
    t.answer(5978, 0);
    t.answer(5986, 1); // I1
    EXPECT_EQ(t.next(), 5988);
    EXPECT_EQ(t.s->process, 5);
    EXPECT_EQ(t.s->sold_item, 0x2245);
    EXPECT_EQ(stock_at(t.stock, 1), 0);
    EXPECT_EQ(player_pocket_count(player_current(), 0x2245), 1);
    EXPECT_EQ(current_wallet(), 10000 - 480);
    EXPECT_EQ(t.s->start_process, 0);
    EXPECT_EQ(t.s->page_start, 0);
    // The hand-over on the text's signal, then the offer again.
    t.s->talk_proc(t.s, t.rig.world.play());
    // Entry (4, 1) is still 0, so the hand-over may not begin; it needs the value 2 there.
    EXPECT_EQ(t.s->process, 5);
    demo_board_set(4, 1, 2);
    t.s->talk_proc(t.s, t.rig.world.play());
    EXPECT_EQ(demo_board_get(5, 0), 0x2245);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 0);
    EXPECT_EQ(t.next(), 5990);
    EXPECT_EQ(t.s->process, 0);
    // Process 0 waits for the new offer's text before it lets process 1 read an answer.
    t.rig.window_waits(5990);
    t.s->talk_proc(t.s, t.rig.world.play());
    EXPECT_EQ(t.s->process, 1);
    // The listing starts again at the first unsold item.
    t.answer(5990, 0);
    EXPECT_EQ(t.answers(4), (std::vector<std::string>{"I0", "I2", "I3", "I don't want it!"}));
    t.answer(5986, 3);
    // The page showed entries 0, 2 and 3, so the next one starts at 4: page_start follows the last
    // entry listed, not the number of items shown.
    EXPECT_EQ(t.s->page_start, 4);
    t.answer(5991, 0);
    EXPECT_EQ(t.answers(4), (std::vector<std::string>{"I4", "I5", "I6", "I don't want it!"}));
    EXPECT_EQ(t.next(), 5986);
    // Fewer than four left from the page start: the closing answer ends the talk.
    t.answer(5986, 3);
    EXPECT_EQ(t.s->page_start, 7);
    t.answer(5991, 0);
    EXPECT_EQ(t.answers(2), (std::vector<std::string>{"I7", "I'm not buying! "}));
    t.answer(5985, 1);
    EXPECT_EQ(t.next(), 5987);
}

TEST(SeriesSeller, LastSaleThenSoldOut) {
    SellerRig t(0);
    ASSERT_NE(t.s, nullptr);
    // Clearing entries 0 to 6 leaves only the eighth item, so this sale empties the stock.
    for (int i = 0; i < 7; i++) std::memset(t.stock + 2 * i, 0, 2);
    EXPECT_EQ(t.start(), 5976);
    t.answer(5976, 0);
    EXPECT_EQ(t.answers(2), (std::vector<std::string>{"I23", "I'm not buying! "}));
    EXPECT_EQ(t.next(), 5985);
    t.answer(5985, 0);
    EXPECT_EQ(t.next(), 5988);
    // With nothing left, later talks begin in process 4, the ended state, so the sold-out greeting
    // leads to no offer.
    EXPECT_EQ(t.s->start_process, 4);
    demo_board_set(4, 1, 2);
    t.s->talk_proc(t.s, t.rig.world.play());
    EXPECT_EQ(t.next(), 5989);
    EXPECT_EQ(t.s->process, 4);
    EXPECT_EQ(t.start(), 5975);
    EXPECT_EQ(t.s->process, 4);
    EXPECT_EQ(t.s->start_process, 4);
}

TEST(SeriesSeller, PocketsAndMoneyChecks) {
    struct Case {
        bool full;
        int32_t wallet;
        uint16_t bag;
        int32_t next;
        int32_t wallet_after;
    };
    // The price is 680, so 679 is refused and 680 empties the wallet. The last row could pay with
    // its bag but is refused for pockets: that check comes first and does not count the pocket the
    // bag would free.
    const Case cases[] = {
        {true, 10000, 0, 5981, 10000},       {false, 679, 0, 5982, 679},       {false, 680, 0, 5988, 0},
        {false, 0, kThousandBag, 5988, 320}, {true, 0, kThousandBag, 5981, 0},
    };
    for (const Case& c : cases) {
        SellerRig t(1);
        ASSERT_NE(t.s, nullptr);
        for (int i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, c.full ? 0x2400 : 0, 0);
        // The bag replaces the filler in pocket 0, so a full set of pockets stays full.
        if (c.bag != 0) player_pocket_set(player_current(), 0, c.bag, 0);
        set_current_wallet(c.wallet);
        t.start();
        t.answer(5977, 0);
        t.answer(5986, 0);
        EXPECT_EQ(t.next(), c.next) << c.full << " " << c.wallet << " " << c.bag;
        EXPECT_EQ(current_wallet(), c.wallet_after);
        EXPECT_EQ(stock_at(t.stock, 0) == 0, c.next == 5988);
        if (c.next != 5988) EXPECT_EQ(t.s->process, 4);
    }
}

TEST(SeriesSeller, TalkOnlyFaceToFace) {
    SellerRig t(1);
    ASSERT_NE(t.s, nullptr);
    // The player stands 100 units in +z of him; the angle to him is then 0 for the seller.
    const Vec3f at = t.actor->world.pos;
    t.rig.place_player(at.x, at.z + 100.0f);
    struct Case {
        int16_t his_facing;
        int16_t player_facing;
        bool talks;
    };
    // Angles are 16-bit with 0x8000 as half a turn, so 8192 is 45 degrees. He may be turned less
    // than that to either side, and a player facing 0 looks away from him.
    const Case cases[] = {
        {0, static_cast<int16_t>(0x8000), true},
        {8191, static_cast<int16_t>(0x8000), true},
        {8192, static_cast<int16_t>(0x8000), false},
        {-8191, static_cast<int16_t>(0x8000), true},
        {0, 0, false},
    };
    for (const Case& c : cases) {
        t.rig.world.frame();
        // Set after the frame, so nothing in it can turn either of them before the request is
        // made.
        t.actor->shape_angle.y = c.his_facing;
        t.rig.player()->actor.shape_angle.y = c.player_facing;
        t.rig.fakes.demo_start = nullptr;
        t.s->npc.talk_request(t.actor, t.rig.world.play());
        EXPECT_EQ(t.rig.fakes.demo_start != nullptr, c.talks) << c.his_facing << " " << c.player_facing;
    }
}

TEST(SeriesSeller, HoldsHisToolAndWalksHomeAfterATalk) {
    SellerRig t(1);
    ASSERT_NE(t.s, nullptr);
    EXPECT_EQ(t.rig.fakes.log.count("make_tool(41,4)"), 1);
    EXPECT_NE(t.s->npc.held_tool_actor, nullptr);
    t.rig.world.frames(2);
    EXPECT_EQ(t.rig.fakes.log.count("make_tool(41,4)"), 1) << "made once";
    // Home is a point of its own: he was made at 300, 300.
    EXPECT_EQ(t.s->home_x, 350);
    EXPECT_EQ(t.s->home_z, 350);
    EXPECT_EQ(t.actor->collision.weight, 255);
    t.start();
    // Moved off home first, so the 350 checked below must come from the end of the talk.
    t.s->npc.goal_x = 0.0f;
    // While a demo of type 7 runs the talk is not over and talk_end gives 0; with type 8 running
    // it gives 1 and sets the goal.
    t.rig.fakes.demo_running_types = {7};
    EXPECT_EQ(t.s->npc.talk_end(t.actor), 0);
    t.rig.fakes.demo_running_types = {8};
    EXPECT_EQ(t.s->npc.talk_end(t.actor), 1);
    EXPECT_EQ(t.s->npc.goal_x, 350.0f);
    EXPECT_EQ(t.s->npc.goal_z, 350.0f);
}

} // namespace
