// The shop counter's talks: the openers, the first meeting, the purchase rows with the month's
// bonus item, trying clothes on, previews, orders, the code town check and the owner's extension
// choices at the counter line.
#include "actor/shop/ac_shop_owner.h"
#include "actor/shop/shop_counter.h"
#include "actor/shop/shop_counter_steps.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_mail.h"
#include "game/mail_letter.h"
#include "game/native_fields.h"
#include "game/m_message.h"
#include "game/m_post_office.h"
#include "game/m_room.h"
#include "game/m_shop.h"
#include "game/player_records.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

// Drives the owner actor through its talk processes on a simulated floor and checks the message
// chosen, the process that follows and what changed in the player, house and shop data. Each case
// builds its own ShopFloorRig and spawns an owner, then enters a process with shop_set_process,
// which already runs that process's start. A test then supplies the window's message and answer
// with window_waits, sets demo board entry (4, 9) where the process needs it, and calls step.
// Calls to the faked services are read back from the rig's log. State in common_data is shared
// between cases, so tests that switch the current player put it back.
constexpr int32_t kBase = 4219; // owner file messages 0-99

// Prices of the class-2 goods used here: clothes, stationery kinds 2, carpets, wallpaper.
class PricedGoods {
public:
    // One array serves all four categories, indexed by the item's low bits, so 0x2401 reads entry
    // 1 of category 4. Only entries 0 to 7 have a price.
    PricedGoods() {
        for (int c : {2, 4, 6, 7}) goods_install_category_prices(c, prices, 8);
    }
    // Takes the prices out again so that the next test does not find the ones from this object,
    // whose array ends with it.
    ~PricedGoods() {
        for (int c : {2, 4, 6, 7}) goods_install_category_prices(c, nullptr, 0);
    }
    uint16_t prices[8] = {1'000, 1'000, 1'000, 1'000, 1'000, 1'000, 1'000, 1'000};
};

// Leaves the last slots empty and puts a filler item in those before them. With free 3 the first
// empty slot is kPockets - 3; with free equal to kPockets every slot is emptied.
void fill_pockets(int free) {
    for (int i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, i < kPockets - free ? 0x2503 : 0, 0);
}

TEST(ShopTalk, GoodsOpenersByClass) {
    struct Case {
        const char* name;
        uint16_t goods;
        bool visitor;
        int32_t message, camera;
    };
    // Messages come from two ranges, one counted from kBase and one from 11750. The same house
    // colour gives a different message to a visitor, so the opener depends on the player as well
    // as on the goods.
    const Case cases[] = {
        {"clothes", 0x2401, false, kBase + 18, 13},
        {"carpet", 0x2601, false, kBase + 40, 1},
        {"wallpaper", 0x2701, false, kBase + 40, 1},
        {"furniture", 0x1100, false, kBase + 30, 13},
        {"boxed goods", 8708, false, kBase + 30, 13},
        {"house colour", 8749, false, 11750 + 202, 1},
        {"house colour, visitor", 8749, true, 11750 + 223, 1},
        {"stationery", 0x2001, false, 11750 + 222, 1},
        {"other class 2", 0x2201, false, kBase + 30, 1},
    };
    for (const Case& c : cases) {
        ShopFloorRig rig;
        PricedGoods prices;
        shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
        ASSERT_NE(owner, nullptr);
        // Player number 4 stands for a visitor here. It is set after the spawn and put back to 0
        // at the end of the case, because the cases that follow expect a resident.
        if (c.visitor) common_data.rt.player_no = 4;
        owner->goods = c.goods;
        owner->goods_unit_x = 5;
        owner->goods_unit_z = 2;
        // Units are 40 wide, so unit (5, 2) has its centre at 5 * 40 + 20 = 220 and 2 * 40 + 20 =
        // 100. Standing at z 100 leaves no z difference, and the expected yaw is exactly a quarter
        // turn, 0x4000 of 0x10000.
        rig.place_player(100, 100);
        shop_goods_opener(shop_base(owner), rig.world.play());
        EXPECT_EQ(rig.talk_message, c.message) << c.name;
        EXPECT_EQ(rig.talk_camera, c.camera) << c.name;
        EXPECT_EQ(owner->price, shop_item_price(c.goods)) << c.name;
        // The player turns to the unit's centre (220, 100), straight along x.
        EXPECT_EQ(rig.player()->actor.shape_angle.y, 0x4000) << c.name;
        common_data.rt.player_no = 0;
    }
}

TEST(ShopTalk, AttentionAsksForGoodsAndCounterTalks) {
    ShopFloorRig rig;
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(owner, nullptr);
    rig.shop->goods[{5, 2}] = 0x2401;
    PlayerActor* p = rig.player();
    // The point in front of the player is off the unit's centre on purpose: 210 / 40 and 110 / 40
    // round down to 5 and 2, the unit that holds the goods.
    p->front_position[0] = 5 * 40 + 10;
    p->front_position[2] = 2 * 40 + 30;
    rig.fakes.log.clear();
    p->action_button_pressed = 1;
    // A return of 0 means that no talk has begun; the call only queues requests. The goods
    // request, type 8, goes in before the counter request, type 7.
    EXPECT_EQ(shop_attention(owner, rig.world.play()), 0);
    EXPECT_TRUE(rig.fakes.log.has("goods_at_unit(5,2)"));
    EXPECT_EQ(rig.fakes.log.starting("demo_queue_request"),
              (std::vector<std::string>{"demo_queue_request(8)", "demo_queue_request(7)"}));
    EXPECT_EQ(owner->goods, 0x2401);
    // Without a press, or at a unit without goods, only the counter talk is offered.
    p->action_button_pressed = 0;
    rig.fakes.log.clear();
    shop_attention(owner, rig.world.play());
    EXPECT_EQ(rig.fakes.log.starting("demo_queue_request"), (std::vector<std::string>{"demo_queue_request(7)"}));
    // The goods found by the earlier press must not linger, or a counter talk could carry on with
    // an item the player no longer faces.
    EXPECT_EQ(owner->goods, 0);
    // Without the goods service the owner does not react at all.
    service_table_pointers().shop_goods = nullptr;
    rig.fakes.log.clear();
    EXPECT_EQ(shop_attention(owner, rig.world.play()), 0);
    EXPECT_TRUE(rig.fakes.log.starting("demo_queue_request").empty());
}

// The first meeting is judged and recorded for name id 0xD008.
std::vector<uint16_t> seen_asks, marked;
// The entries are positional and are plain function pointers, so the lambdas cannot capture
// anything. That is why the two lists they write to stand at namespace scope.
const first_meeting_service_table kNotMet = {
    [](uint16_t id) -> int32_t {
        // Answering 0 for every id keeps the owner in the state of not having met the player,
        // however often it asks.
        seen_asks.push_back(id);
        return 0;
    },
    [](uint16_t id) -> int32_t {
        marked.push_back(id);
        return 1;
    },
    [](uint16_t id, int32_t mark) -> int32_t { return 7000 + (id == 0xD008 ? 1 : 0) + mark * 10; },
    nullptr,
};

TEST(ShopTalk, FirstMeetingGoesThroughTheFirstOwnersRecord) {
    ShopFloorRig rig;
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(owner, nullptr);
    first_meeting_service_table table = kNotMet;
    // The service pointer refers to a table on this test's stack, so it has to be cleared before
    // the test returns. The second half does so with nullptr, which is also the case it checks.
    service_table_pointers().first_meeting = &table;
    // The lists outlive a single run of the test, so entries from an earlier run would spoil the
    // exact comparison of the marked ids.
    seen_asks.clear();
    marked.clear();
    shop_counter_opener(shop_base(owner), rig.world.play());
    // The fake message shows both arguments: 7000 plus 1 for id 0xD008 plus 10 times the mark.
    // 7001 therefore means the right id with mark 0; a mark of 1 would give 7011.
    EXPECT_EQ(rig.talk_message, 7001); // the record's message, the meeting not recorded
    EXPECT_TRUE(marked.empty());
    // Type 7 is the counter talk queued by shop_attention. With it reported as running and the
    // owner already turned to the player's angle, the same function returns 1 and starts the talk.
    rig.fakes.demo_running_types = {7};
    demo_record.talker_ready = 0;
    shop_base(owner)->world.angle.y = owner->player_angle;
    EXPECT_EQ(shop_attention(owner, rig.world.play()), 1);
    EXPECT_EQ(owner->state.process, kShopTalkEnd);
    EXPECT_EQ(marked, std::vector<uint16_t>{0xD008});
    // The owner was spawned as 0xD009, yet the questions and the mark all use 0xD008, so owners
    // share one meeting record and the player is not introduced twice.
    for (uint16_t id : seen_asks) EXPECT_EQ(id, 0xD008);
    // Without the record the owner has met the player: the counter menu.
    service_table_pointers().first_meeting = nullptr;
    shop_counter_opener(shop_base(owner), rig.world.play());
    EXPECT_EQ(rig.talk_message, kBase + 23);
}

TEST(ShopTalk, PurchaseRows) {
    struct Case {
        const char* name;
        uint16_t goods;
        int32_t wallet;
        int free;
        int row;
    };
    // The rows overlap, so the order of the checks matters. Clothes at 1,000 with 999 in the
    // wallet give row 3 although slots are free, and a house colour gives row 9 with full pockets
    // because it takes no slot.
    const Case cases[] = {
        {"plain", 0x2505, 5'000, 3, 0},
        {"clothes with the bonus", 0x2401, 5'000, 3, 1},
        {"clothes, no room for the bonus", 0x2401, 5'000, 1, 2},
        {"too dear", 0x2401, 999, 3, 3},
        {"no free slot", 0x2505, 5'000, 0, 4},
        {"8704", 8704, 5'000, 3, 5},
        {"8705", 8705, 5'000, 3, 6},
        {"8706", 8706, 5'000, 3, 7},
        {"8707", 8707, 5'000, 3, 8},
        {"house colour", 8752, 5'000, 0, 9},
        {"9502", 9502, 5'000, 3, 10},
    };
    for (const Case& c : cases) {
        ShopFloorRig rig;
        PricedGoods prices;
        // 0x2505 belongs to category 5, which PricedGoods does not cover. It borrows the same
        // array and must be taken out by hand at the end of the case.
        goods_install_category_prices(5, prices.prices, 8);
        shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
        ASSERT_NE(owner, nullptr);
        fill_pockets(c.free);
        set_current_wallet(c.wallet);
        owner->goods = c.goods;
        owner->price = shop_item_price(c.goods);
        // The last argument is the month. It picks the bonus ticket, 0x2BF8 + 8 * 7 for July.
        EXPECT_EQ(shop_purchase_row(owner, player_current(), 7), c.row) << c.name;
        // The free slots are at the end, so the goods land in this one and the ticket in the next.
        // With one free slot the goods take it and the ticket has to be counted instead.
        const int32_t first_free = kPockets - c.free;
        if (c.row == 1) {
            EXPECT_EQ(player_pocket_item(player_current(), first_free), c.goods);
            EXPECT_EQ(player_pocket_item(player_current(), first_free + 1), 0x2BF8 + 8 * 7) << c.name;
        }
        if (c.row == 2) {
            EXPECT_EQ(player_current()[kPrMonthlyCount], 1) << c.name;
        }
        if (c.row == 9) {
            // The purchase writes only the kept look. The current look follows at the daily
            // update, and until then player_house_look_kept reports 1.
            EXPECT_EQ(house_record(house_of_player(0))[kHouseLookKept], 3);
            EXPECT_EQ(player_house_look_kept(), 1);
            // The houses' day update shows the bought colour and lets the kept look go again.
            house_set_owner(house_record(house_of_player(0)), 0);
            houses_daily_update();
            EXPECT_EQ(house_record(house_of_player(0))[kHouseLookCurrent], 3);
            EXPECT_EQ(player_house_look_kept(), 0);
        }
        goods_install_category_prices(5, nullptr, 0);
    }
}

// Clothes bought in July with no pocket slot left for the month's lottery ticket: the owner counts
// the ticket in the player's record, and the post office mails it to the player's house at the
// next catch-up (July's bundle of one ticket).
TEST(ShopTalk, ABonusTicketWithoutRoomIsMailedToThePlayersHouse) {
    FixedClock clock;
    ShopFloorRig rig;
    // The date decides the ticket, so the clock is held in July to match the item number expected
    // below.
    set_game_now(rtc_at(2026, 7, 12, 10));
    PricedGoods prices;
    goods_install_category_prices(5, prices.prices, 8);
    empty_houses();
    house_reset_map();
    post_office_reset();
    uint8_t* record = player_current();
    player_new(record);
    // The ticket is mailed to a house, so the player needs one. House 0 is assigned after the map
    // is reset, and its mailbox is the one read later.
    ASSERT_EQ(house_assign(common_data.rt.player_no, 0), 1);
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(owner, nullptr);
    // A single free slot, the last one, is enough for the clothes but not for the ticket.
    fill_pockets(1);
    set_current_wallet(5'000);
    owner->goods = 0x2401;
    owner->price = shop_item_price(0x2401);
    shop_set_process(owner, rig.world.play(), kShopPurchase);
    // The step must find an answer to act on. The board entry is set first, then the window is
    // left waiting on the talk's message with answer 0.
    demo_board_set(4, 9, 1);
    rig.window_waits(kBase + 18, 0);
    rig.step(owner);
    ASSERT_EQ(player_pocket_item(record, kPockets - 1), 0x2401) << "the clothes are in the pockets";
    EXPECT_LT(player_pocket_find(record, 0x2BF8 + 8 * 7), 0) << "no room for the ticket";

    const uint8_t* box = house_mailbox(0);
    ASSERT_EQ(mail_count_used(box, kHouseMailboxLetters), 0);
    post_office_catch_up();
    ASSERT_EQ(mail_count_used(box, kHouseMailboxLetters), 1);
    EXPECT_EQ(u16_at(box + kMailPresent), 0x2BF8 + 8 * 7) << "July's single ticket";
    // The first catch-up uses up the counted ticket. If the count stayed in the record, every
    // further call would add another letter.
    post_office_catch_up();
    EXPECT_EQ(mail_count_used(box, kHouseMailboxLetters), 1) << "mailed once";
    goods_install_category_prices(5, nullptr, 0);
}

TEST(ShopTalk, PaymentSellsTheGoodsAtTheirUnit) {
    ShopFloorRig rig;
    PricedGoods prices;
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(owner, nullptr);
    set_current_wallet(5'000);
    owner->goods = 0x2401;
    owner->price = 1'000;
    owner->goods_unit_x = 4;
    owner->goods_unit_z = 3;
    // Payment happens at the start of the process, without a step, so wallet, goods, price and
    // unit must all be set before this call.
    shop_set_process(owner, rig.world.play(), kShopPaid);
    EXPECT_EQ(current_wallet(), 4'000);
    EXPECT_TRUE(rig.fakes.log.has("sell_at_unit(4,3)"));
    EXPECT_EQ(owner->goods, 0);
}

TEST(ShopTalk, TryingClothesOnAndChangingBack) {
    ShopFloorRig rig;
    PricedGoods prices;
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(owner, nullptr);
    const uint16_t worn = 0x2410;
    // The worn item is a 16-bit value two bytes into the clothing field. It is copied bytewise
    // because the record is a plain byte array.
    std::memcpy(player_current() + kPrClothing + 2, &worn, 2);
    owner->goods = 0x2401;
    owner->goods_unit_x = 6;
    owner->goods_unit_z = 2;
    // Trying on takes the garment off its display and remembers what the player wore, so that both
    // can be put back if the purchase is declined.
    shop_set_process(owner, rig.world.play(), kShopTryOn);
    rig.window_waits(kBase + 18, 0);
    rig.step(owner);
    EXPECT_TRUE(rig.fakes.log.has("display_hide(6,2)"));
    EXPECT_EQ(owner->state.process, kShopDress);
    EXPECT_EQ(owner->preview_active, 1);
    EXPECT_EQ(owner->old_clothes, worn);
    EXPECT_EQ(mMsg_get_window()->next_message, kBase + 19);
    // The player is asked to put them on until its action is 101, then until it ends.
    rig.fakes.player_action = 7;
    rig.step(owner);
    // 9217 is 0x2401 in decimal, the garment on offer. The process stays at kShopDress and the
    // request is made while the player's action is not yet 101.
    EXPECT_TRUE(rig.fakes.log.has("request_27(9217,1,1)"));
    EXPECT_EQ(owner->state.process, kShopDress);
    rig.fakes.player_action = 101;
    rig.step(owner);
    // Action 101 moves the owner on to waiting. A second step with 101 changes nothing; only when
    // the action is over does the goods talk resume and the message window unlock.
    EXPECT_EQ(owner->state.process, kShopDressWait);
    rig.step(owner);
    EXPECT_EQ(owner->state.process, kShopDressWait);
    rig.fakes.player_action = 7;
    rig.step(owner);
    EXPECT_EQ(owner->state.process, kShopGoodsTalk);
    EXPECT_EQ(mMsg_get_window()->advance_locked, 0);
    // Declining: the old clothes go back on first, then the goods go back on display.
    shop_set_process(owner, rig.world.play(), kShopBuyOrNot);
    rig.window_waits(kBase + 30, 1);
    rig.step(owner);
    EXPECT_EQ(owner->state.process, kShopDress);
    EXPECT_EQ(owner->clothes_to_wear, worn);
    // The change of clothes is one shared process, and return_process tells it where to go
    // afterwards. Here it leads to the end without a purchase instead of back to the goods talk.
    EXPECT_EQ(owner->return_process, kShopNoPurchase);
    // The log is emptied so that the display_show entry can only come from the process started
    // next.
    rig.fakes.log.clear();
    shop_set_process(owner, rig.world.play(), kShopNoPurchase);
    EXPECT_TRUE(rig.fakes.log.has("display_show(6,2)"));
    EXPECT_EQ(owner->preview_active, 0);
    EXPECT_EQ(owner->goods, 0);
}

TEST(ShopTalk, CarpetPreviewIsUndoneAtThePurchase) {
    ShopFloorRig rig;
    PricedGoods prices;
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(owner, nullptr);
    // A carpet is laid in the shop's room, not worn, so no dressing steps follow and the owner
    // goes straight to the goods talk. 0x2603 is the 9731 in the log.
    owner->goods = 0x2603;
    shop_set_process(owner, rig.world.play(), kShopTryOn);
    rig.window_waits(kBase + 40, 0);
    rig.step(owner);
    EXPECT_TRUE(rig.fakes.log.has("room_carpet(9731)"));
    EXPECT_EQ(owner->state.process, kShopGoodsTalk);
    EXPECT_EQ(mMsg_get_window()->next_message, kBase + 41);
    // The preview has to go before the sale, or the shop would keep the carpet the player takes
    // home. The restore is already logged when the process starts.
    shop_set_process(owner, rig.world.play(), kShopPurchase);
    EXPECT_TRUE(rig.fakes.log.has("room_restore"));
    EXPECT_EQ(owner->preview_active, 0);
    // Answer 1 to a wallpaper: message 42, no preview.
    owner->goods = 0x2703;
    shop_set_process(owner, rig.world.play(), kShopTryOn);
    rig.window_waits(kBase + 40, 1);
    rig.step(owner);
    EXPECT_FALSE(rig.fakes.log.has("room_wallpaper(9987)"));
    EXPECT_EQ(mMsg_get_window()->next_message, kBase + 42);
}

// Buying from the player through the counter's processes: the pocket window's selection judged
// (19), the total offered (21's start) and the sale (21, answer 0). Stationery place 5 costs 65,532
// a sheet, so a four-sheet stack's code costs 262,128 and a plain item 4,000. Sold with another
// item, the stack counts once at a quarter of its own code's price: 65,532, the same as its four
// sheets sold alone ("sell all": four sheets at 65,532 / 4 = 16,383); one sheet of it brings
// 16,383 and leaves a three-sheet stack. Each sale empties what it was paid for.
TEST(ShopTalk, SellingStationeryPaysForTheSheetsThatLeaveThePockets) {
    // The low six bits are the stationery place and the two above them the sheets less one: 0xC5
    // is 3 * 0x40 + 5, four sheets of place 5, and 0x85 is three.
    constexpr uint16_t kFourSheets = 0x20C5, kThreeSheets = 0x2085, kPlain = 0x2500;
    struct Case {
        const char* name;
        std::vector<ShopSelection> chosen;
        int sell_all_answer; // -1: no "sell all" question
        int32_t total;
        uint16_t slot0, slot1;
    };
    // Only a stack chosen by itself raises the "sell all" question. Answer 0 sells the four sheets
    // and answer 1 a single one; the plain item in slot 1 stays in both cases.
    const Case cases[] = {
        {"the stack with another item", {{kFourSheets, 0}, {kPlain, 1}}, -1, 65'532 + 1'000, 0, 0},
        {"all four sheets", {{kFourSheets, 0}}, 0, 4 * 16'383, 0, kPlain},
        {"one sheet", {{kFourSheets, 0}}, 1, 16'383, kThreeSheets, kPlain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopFloorRig rig;
        // 65,532 still fits in 16 bits and divides evenly by four, so four sheets at 16,383 add up
        // to the same amount without rounding.
        uint16_t paper[8] = {0, 0, 0, 0, 0, 65'532, 0, 0};
        uint16_t plain[1] = {4'000};
        goods_install_category_prices(0, paper, 8);
        goods_install_category_prices(5, plain, 1);
        shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
        ASSERT_NE(owner, nullptr);
        PlayState* play = rig.world.play();
        // Passing kPockets as the free count empties every slot, so slots 0 and 1 hold the only
        // items in the pockets.
        fill_pockets(kPockets);
        player_pocket_set(player_current(), 0, kFourSheets, 0);
        player_pocket_set(player_current(), 1, kPlain, 0);
        // Starting from nothing, the wallet afterwards equals the total. The largest, 66,532,
        // stays below the limit at which money bags would take up the emptied slots.
        set_current_wallet(0);
        // Fills in the hand-over list as the pocket window would leave it. The judgement reads the
        // count and the entries from here.
        play->submenu.handover_count = static_cast<uint8_t>(c.chosen.size());
        for (size_t i = 0; i < c.chosen.size(); i++)
            play->submenu.handover_list[i] = {c.chosen[i].item, c.chosen[i].slot, 0};
        shop_set_process(owner, play, kShopSellJudge);
        rig.step(owner);
        if (c.sell_all_answer >= 0) {
            ASSERT_EQ(owner->state.process, kShopSellAll);
            EXPECT_EQ(owner->quantity, 4) << "four like sheets";
            demo_board_set(4, 9, 1);
            // The window shows whatever message the owner remembered, so this test does not depend
            // on the message numbers.
            rig.window_waits(owner->remembered_message, c.sell_all_answer);
            rig.step(owner);
        }
        ASSERT_EQ(owner->state.process, kShopSellConfirm);
        EXPECT_EQ(owner->sale_total, c.total);
        rig.window_waits(owner->remembered_message, 0);
        rig.step(owner);
        EXPECT_EQ(current_wallet(), c.total);
        EXPECT_EQ(player_pocket_item(player_current(), 0), c.slot0);
        EXPECT_EQ(player_pocket_item(player_current(), 1), c.slot1);
        goods_install_category_prices(0, nullptr, 0);
        goods_install_category_prices(5, nullptr, 0);
    }
}

TEST(ShopTalk, CatalogueOrders) {
    ShopFloorRig rig;
    PricedGoods prices;
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(owner, nullptr);
    uint8_t* record = player_current();
    // All five entries used: message 49 and the menu again.
    for (int i = 0; i < kShopOrders; i++) {
        const uint16_t item = 0x2400;
        // An order entry is four bytes with the item in the first two. A non-zero item marks the
        // entry as used.
        std::memcpy(record + kPrCatalogueOrders + i * 4, &item, 2);
    }
    shop_set_process(owner, rig.world.play(), kShopMainMenu);
    demo_board_set(4, 9, 1);
    rig.window_waits(kBase + 23, 1);
    rig.step(owner);
    EXPECT_EQ(mMsg_get_window()->next_message, kBase + 49);
    EXPECT_EQ(owner->state.process, kShopMainMenu);
    EXPECT_EQ(demo_board_get(4, 9), 0);
    // One free: the order is written with the shop's order byte and paid.
    std::memset(record + kPrCatalogueOrders + 2 * 4, 0, 4);
    common_data.rt.shop_order_byte = 6;
    set_current_wallet(3'000);
    owner->order_item = 0x2402;
    shop_set_process(owner, rig.world.play(), kShopOrderConfirm);
    // The price is looked up when the process starts: 0x2402 is entry 2 of category 4, so 1,000.
    EXPECT_EQ(owner->price, 1'000);
    owner->remembered_message = kBase + 44;
    rig.window_waits(kBase + 44, 0);
    rig.step(owner);
    uint16_t ordered;
    std::memcpy(&ordered, record + kPrCatalogueOrders + 2 * 4, 2);
    EXPECT_EQ(ordered, 0x2402);
    // The shop's byte of 6 is stored as 2, so it is not copied into the order unchanged.
    EXPECT_EQ(record[kPrCatalogueOrders + 2 * 4 + 2], 2);
    EXPECT_EQ(current_wallet(), 2'000);
    EXPECT_EQ(mMsg_get_window()->next_message, kBase + 47);
}

TEST(ShopTalk, SecondMenuRefusals) {
    struct Case {
        const char* name;
        bool visitor;
        int redeemed, free;
        int message, next;
    };
    // Three redeemed codes are the limit and two still pass. Each refusal has its own message and
    // returns to the main menu; only the accepted case goes on to reading a code.
    const Case cases[] = {
        {"a code to read", false, 2, 1, 312, kShopCodeReadStart},
        {"three codes redeemed", false, 3, 1, 323, kShopMainMenu},
        {"visitor", true, 0, 1, 321, kShopMainMenu},
        {"pockets full", false, 0, 0, 311, kShopMainMenu},
    };
    for (const Case& c : cases) {
        ShopFloorRig rig;
        shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
        ASSERT_NE(owner, nullptr);
        fill_pockets(c.free);
        common_data.rt.codes_redeemed = static_cast<uint8_t>(c.redeemed);
        if (c.visitor) {
            common_data.rt.player_no = 4;
            common_data.rt.player_record = player_visitor_record();
            // fill_pockets ran on player 0's record, before the switch. The visitor's own pockets
            // are emptied here so that the refusal comes from being a visitor and not from a lack
            // of room.
            std::memset(player_visitor_record() + kPrPockets, 0, kPockets * 2);
        }
        shop_set_process(owner, rig.world.play(), kShopSecondMenu);
        demo_board_set(4, 9, 1);
        rig.window_waits(15570 + 309, 2);
        rig.step(owner);
        EXPECT_EQ(mMsg_get_window()->next_message, 15570 + c.message) << c.name;
        EXPECT_EQ(owner->state.process, c.next) << c.name;
        // Choosing the entry must not use up a code; the count is the same after acceptance and
        // refusal.
        EXPECT_EQ(common_data.rt.codes_redeemed, c.redeemed) << c.name;
        common_data.rt.player_no = 0;
        common_data.rt.player_record = ::player_record(0);
    }
}

TEST(ShopTalk, ACodeForThisTownIsRefused) {
    for (bool own_town : {true, false}) {
        ShopFloorRig rig;
        shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
        ASSERT_NE(owner, nullptr);
        shop_set_process(owner, rig.world.play(), kShopCodeMakeJudge);
        // Town names are eight bytes padded with spaces and without a terminator, so exactly eight
        // are copied. The name is set after the process has started, since the step is what judges
        // it.
        std::memcpy(owner->code_town,
                    own_town ? common_data.save.town.name : reinterpret_cast<const uint8_t*>("FARAWAY "), 8);
        rig.window_waits(0, 0);
        rig.step(owner);
        EXPECT_EQ(owner->state.process, own_town ? kShopCodeMakeStart : 45);
        EXPECT_EQ(owner->remembered_message, 15570 + (own_town ? 302 : 303));
    }
}

TEST(ShopOwnerExtension, ChoicesAtTheCounterLine) {
    struct Case {
        int16_t profile;
        uint16_t name_id;
        float start_z, line;
    };
    // The two owners stop at different counter lines, z 260 and z 500. Both begin 20 beyond their
    // line.
    const Case cases[] = {{kShopOwnerProfile, 0xD009, 280.0f, 260.0f},
                          {kShopOwnerUpperProfile, 0xD00B, 520.0f, 500.0f}};
    for (const Case& c : cases) {
        ShopFloorRig rig;
        shop_counter_actor* owner = rig.spawn(c.profile, c.name_id, 300, 200);
        ASSERT_NE(owner, nullptr);
        uint8_t* house = house_record(house_of_player(0));
        // The low three bits hold the present size and the next three the ordered size. Equal
        // values, here 1 and 1, mean that nothing is on order; an extension makes the second one
        // 2.
        house[kHouseSize] = 1 | 1 << 3;
        shop_set_process(owner, rig.world.play(), kOwnerExtension);
        EXPECT_EQ(owner->npc.target_speed, 1.0f);
        shop_base(owner)->world.pos.z = c.start_z;
        rig.window_waits(0, 0);
        rig.step(owner); // column 9 not reached: no answer yet
        EXPECT_EQ(shop_base(owner)->world.pos.z, c.line);
        // Reaching the line stops the walk, but the process stays until the choice is made, so the
        // house is not touched by this step.
        EXPECT_EQ(owner->npc.target_speed, 0.0f);
        EXPECT_EQ(owner->state.process, kOwnerExtension);
        demo_board_set(4, 9, 1);
        rig.window_waits(0, 2);
        rig.step(owner);
        EXPECT_EQ(owner->state.process, kOwnerTalkEnd);
        EXPECT_EQ((house[kHouseSize] >> 3) & 7, 2);
        EXPECT_EQ(house[kHouseOption], 2);
        // The nine-way choice stores the answer plus three times the column's value.
        house[kHouseSize] = 1 | 1 << 3;
        shop_set_process(owner, rig.world.play(), kOwnerExtensionNine);
        demo_board_set(4, 9, 2);
        rig.window_waits(0, 1);
        rig.step(owner);
        EXPECT_EQ(house[kHouseOption], 1 + 3 * 2);
        // The column's value is cleared once used, so that the next question does not take it for
        // its own answer.
        EXPECT_EQ(demo_board_get(4, 9), 0);
    }
}

// The colour chosen with an extension is the house's look once the houses' daily update carries
// the order out on a later day; the colour painted before gives way to it.
TEST(ShopOwnerExtension, TheChosenColourIsTheHouseLookWhenTheOrderIsCarriedOut) {
    struct Case {
        const char* what;
        int32_t process, column, answer;
        uint8_t look;
    };
    // The first page stores the answer itself, 2. The nine-way page adds three times the column: 1
    // + 3 * 3 = 10.
    const Case cases[] = {{"first page", kOwnerExtension, 1, 2, 2}, {"fourth page", kOwnerExtensionNine, 3, 1, 10}};
    for (const Case& c : cases) {
        ShopFloorRig rig;
        shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
        ASSERT_NE(owner, nullptr);
        const int32_t h = house_of_player(0);
        uint8_t* house = house_record(h);
        house_set_owner(house, 0);
        ASSERT_FALSE(player_id_is_empty(house)) << c.what;
        house[kHouseSize] = 1 | 1 << 3;
        // The earlier colour, 5, differs from both expected looks, so a look that was never
        // replaced is noticed.
        house[kHouseLookCurrent] = house[kHouseLookKept] = 5;
        game_clock().now = rtc_at(2001, 3, 3, 10);
        shop_set_process(owner, rig.world.play(), c.process);
        demo_board_set(4, 9, c.column);
        rig.window_waits(0, c.answer);
        rig.step(owner);
        ASSERT_EQ((house[kHouseSize] >> 3) & 7, 2) << c.what;
        // The order's day: nothing changes yet.
        houses_daily_update();
        EXPECT_EQ(house[kHouseSize] & 7, 1) << c.what;
        EXPECT_EQ(house[kHouseLookCurrent], 5) << c.what;
        // Only 20 hours have passed since the order. The change of day carries it out, not a full
        // 24 hours.
        game_clock().now = rtc_at(2001, 3, 4, 6);
        houses_daily_update();
        EXPECT_EQ(house[kHouseSize] & 7, 2) << c.what;
        EXPECT_EQ(house[kHouseLookCurrent], c.look) << c.what;
        // The kept look must follow as well, or a later update could bring the old colour back.
        EXPECT_EQ(house[kHouseLookKept], c.look) << c.what;
    }
}

// The third room ordered at the counter of a size-1 house is built by the houses' daily update on
// a later day: the first floor then has the stairs down (its model with the third room), and the
// owner's next talk charges for it.
TEST(ShopOwnerExtension, TheThirdRoomOrderedIsBuiltOnALaterDay) {
    ShopFloorRig rig;
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(owner, nullptr);
    const int32_t h = house_of_player(0);
    uint8_t* house = house_record(h);
    house_set_owner(house, 0);
    // Size 1 with 1 in the order bits: the third room is ordered without raising the size, which
    // is checked again at the end.
    house[kHouseSize] = 1 | 1 << 3;
    game_clock().now = rtc_at(2001, 3, 3, 10);
    shop_set_process(owner, rig.world.play(), kOwnerSmallOrder);
    rig.window_waits(0, 1);
    rig.step(owner);
    EXPECT_EQ(owner->state.process, kOwnerTalkEnd);
    const uint32_t saved_scene = common_data.save.header.scene;
    // The model lookup depends on the scene in the save header. The helper sets scene 21 for the
    // one call and puts the saved scene back, so the daily updates in between run with the usual
    // one.
    const auto first_floor_model = [&] {
        common_data.save.header.scene = 21;
        // The house number goes into the low bits of an id based on 0x6000. 260 is the model
        // passed in, and it comes back unchanged until the room is built.
        const uint16_t model = room_house_model(static_cast<uint16_t>(0x6000 | h), 260);
        common_data.save.header.scene = saved_scene;
        return model;
    };
    houses_daily_update(); // the order's own day
    EXPECT_EQ(first_floor_model(), 260);
    game_clock().now = rtc_at(2001, 3, 4, 6);
    houses_daily_update();
    EXPECT_EQ(first_floor_model(), 286) << "the first floor with the stairs down";
    EXPECT_EQ(house[kHouseSize] & 7, 1) << "the size stays";
    // The charge is made by the statement, after the room exists, and the loan is then read as a
    // 32-bit value from the player's record.
    shop_owner_loan_statement(0xD009);
    int32_t loan = 0;
    std::memcpy(&loan, player_current() + kPrCounter, 4);
    EXPECT_EQ(loan, 49'800);
}

} // namespace
