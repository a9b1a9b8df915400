// The night collector of the night hunt: whether he is made (rewarded today, visitors, too few
// weeds), the waiting talk by the weighted sum of collected items, the reward choice with the
// clearing message by the field's weeds, the house look value and the catalogue gift, leaving
// after 4:00, the first meeting and his alpha.
#include "actor/npc/svc_npc.h"
#include "actor/shop/ac_shop_owner.h"
#include "actor/shop/shop_counter.h"
#include "actor/special/ac_night_collector.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

constexpr float kX = 960.0f, kZ = 960.0f; // the middle of block (1, 1), where he is made
// A global because the look hook is a plain function pointer, whose lambda cannot capture the rig.
int32_t g_look_kept = 0;
// The items the player was asked to hand over (action 70).
std::vector<uint16_t> g_asked;
// Records the item and returns 1 without starting a real handover; tests play the handover
// themselves through the shop's giver field.
int32_t record_give(PlayState*, Actor*, int32_t, int32_t, uint16_t item, int32_t, int32_t, int32_t, int32_t) {
    g_asked.push_back(item);
    return 1;
}

// The collector at night in a town with `weeds` weeds, the hunt's slots empty, player 0 current
// and owning house 0.
struct NightRig : ShopFloorRig {
    GoodsFixture goods;
    ScriptedRandom random;
    night_collector* n = nullptr;
    Actor* a = nullptr;
    int32_t (*saved_kept)() = nullptr;

    explicit NightRig(int weeds = 8) {
        install_night_collector();
        message_services().event_slot_data = &event_slot_data_real;
        // Both slots are released first, so a visit recorded by an earlier test cannot decide
        // whether he is made here.
        event_slot_release(kNightHuntEvent, kNightSlotKind);
        event_slot_b_release(kNightHuntEvent, kNightSecondKind);
        std::memset(common_data.save.town_items, 0, sizeof common_data.save.town_items);
        // Weeds are the items 8, 9 and 10, laid in turn along rows of 16 units in one block: weed
        // 17 (i = 16) starts the second row. One block has room for 256.
        for (int i = 0; i < weeds; i++) town_unit(2, 3, i % 16, i / 16) = static_cast<uint16_t>(8 + i % 3);
        common_data.rt.player_no = 0;
        house_assign(0, 0);
        // The date must agree with the one seen_today writes (2026, month 4, day 3), or that slot
        // would count as an old one. Hour 1 and 3600 seconds name the same time.
        game_clock().now = {0, 0, 1, 3, 5, 4, 2026};
        game_clock().day_seconds = 3600;
        // A value other than 0, so that a test can see a collecting visit reset it.
        event_save_area().roaming_day = 0x0405;
        demo_board_clear();
        // Saved before the replacement, so the destructor can give the shared table its own
        // function back.
        saved_kept = npc_neighbours.player_house_look_kept;
        npc_neighbours.player_house_look_kept = [] { return g_look_kept; };
        g_look_kept = 0;
        place_player(kX + 100.0f, kZ);
        player()->service_table.request_exchange_give = &record_give;
        g_asked.clear();
    }
    ~NightRig() {
        npc_neighbours.player_house_look_kept = saved_kept;
        demo_board_clear();
    }
    night_slot* slot() { return reinterpret_cast<night_slot*>(event_slot_data(kNightHuntEvent, kNightSlotKind)); }
    // The slot of today with the players' seen bits.
    void seen_today(uint16_t bits) {
        // The bits hold one seen flag per player from bit 0 up, and 0x8000 for a reward already
        // given. The date matches the rig's clock, so he takes the slot as today's and keeps the
        // bits.
        auto* s = reinterpret_cast<night_slot*>(event_slot_open(kNightHuntEvent, kNightSlotKind));
        *s = {7, bits, 2026, 4, 3};
    }
    bool make() {
        a = spawn_character(kNightCollectorProfile, kNightCollectorId, kX, kZ);
        n = a != nullptr ? night_collector_of(a) : nullptr;
        return n != nullptr;
    }
    // Whether he still lives in the villager list (no deletion asked).
    bool alive() {
        // The list is searched before the move pointer is read: if he is no longer listed, the
        // test stops there and does not read through a pointer to a removed actor.
        const std::vector<Actor*> v = world.villagers();
        return a != nullptr && std::find(v.begin(), v.end(), a) != v.end() && a->move != nullptr;
    }
    int32_t next() { return mMsg_get_window()->next_message; }
    // His talk: the offer (twice for the waiting row, whose first frame is skipped) and its start.
    int32_t talk() {
        // Stays at -1 when neither offer leads to a talk, so a missing talk cannot look like a
        // message.
        talk_message = -1;
        fakes.demo_start = nullptr;
        for (int i = 0; i < 2 && fakes.demo_start == nullptr; i++) n->npc.talk_request(a, world.play());
        if (fakes.demo_start != nullptr) fakes.demo_start(a, world.play());
        return talk_message;
    }
    // One call advances the talk by one step of its current process; it returns 1 when the talk is
    // over and 0 while it goes on.
    int32_t step_talk() { return n->npc.talk_end(a); }
    void pockets(std::initializer_list<std::pair<uint16_t, int>> items) {
        uint8_t* me = player_current();
        // All 15 pockets are emptied first, so what an earlier step left cannot add to the sum.
        // The given items then fill the pockets from 0 up.
        for (int s = 0; s < 15; s++) player_pocket_set(me, s, 0, 0);
        int s = 0;
        for (const auto& [item, condition] : items) player_pocket_set(me, s++, item, condition);
    }
};

TEST(NightCollector, MadeOnlyForAnUnrewardedTownPlayerWithWeedsOrAMeeting) {
    struct Case {
        const char* what;
        int weeds;
        int player;
        int slot; // -1 none, else the seen bits of a slot of today
        bool lives;
        int32_t row;
        uint8_t alpha;
    };
    // Eight weeds are enough for an unseen player and seven are not. A player he has already seen
    // needs none, but the bit must be the player's own: 0x0002 belongs to player 1 and does not
    // help player 0. 0x8001 is seen and rewarded, which ends the night even with 30 weeds.
    const Case cases[] = {
        {"unseen with 8 weeds", 8, 0, -1, true, kNightFirstCall, 0},
        {"unseen with 7 weeds", 7, 0, -1, false, 0, 0},
        {"seen without weeds", 0, 0, 0x0001, true, kNightWaiting, 140},
        {"another player seen", 0, 0, 0x0002, false, 0, 0},
        {"rewarded today", 30, 0, 0x8001, false, 0, 0},
        {"a visitor", 30, 4, -1, false, 0, 0},
    };
    for (const Case& c : cases) {
        NightRig rig(c.weeds);
        if (c.slot >= 0) rig.seen_today(static_cast<uint16_t>(c.slot));
        common_data.rt.player_no = static_cast<uint8_t>(c.player);
        // Player number 4 is the visitor, and the current record must change with the number so
        // that the two agree.
        if (c.player == 4) common_data.rt.player_record = player_visitor_record();
        rig.a = rig.spawn_character(kNightCollectorProfile, kNightCollectorId, kX, kZ);
        rig.n = rig.a != nullptr ? night_collector_of(rig.a) : nullptr;
        if (rig.n != nullptr) rig.world.frame();
        EXPECT_EQ(rig.alive(), c.lives) << c.what;
        // Where he is not expected to live, his fields are not read, since his actor may be gone.
        if (!c.lives || rig.n == nullptr) continue;
        EXPECT_EQ(rig.n->row, c.row) << c.what;
        EXPECT_EQ(rig.n->alpha, c.alpha) << c.what;
    }
}

TEST(NightCollector, ANewDayRenewsTheSlot) {
    NightRig rig;
    auto* s = reinterpret_cast<night_slot*>(event_slot_open(kNightHuntEvent, kNightSlotKind));
    *s = {3, 0x8003, 2026, 4, 2}; // rewarded yesterday, players 0 and 1 seen
    // The renewed slot draws a new request, and 0.99 gives 31. The old slot held 3, so the value
    // also shows that a draw took place.
    rig.random.queue({0.99f});
    ASSERT_TRUE(rig.make());
    EXPECT_TRUE(rig.alive());
    s = rig.slot();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->seen, 0);
    EXPECT_EQ(s->request, 31);
    EXPECT_EQ(s->year, 2026);
    EXPECT_EQ(s->month, 4);
    EXPECT_EQ(s->day, 3);
    // Unseen again: he calls the player first.
    EXPECT_EQ(rig.n->row, kNightFirstCall);
}

TEST(NightCollector, WaitingTalkByTheWeightedSum) {
    struct Case {
        const char* what;
        std::initializer_list<std::pair<uint16_t, int>> pockets;
        int32_t message;
        bool collects;
    };
    // The items 0x2D28 to 0x2D2C weigh 1 to 5, and he collects once the sum reaches 5. So 2 + 3 is
    // enough, while four items of weight 1 fall one short. 0x2D2D adds nothing, and an item whose
    // condition is not 0 is not counted: the weight 5 item with condition 1 gives the same line as
    // empty pockets.
    const Case cases[] = {
        {"nothing", {}, 12009, false},
        {"one of weight 1", {{0x2D28, 0}}, 12012, false},
        {"four of weight 1", {{0x2D28, 0}, {0x2D28, 0}, {0x2D28, 0}, {0x2D28, 0}}, 12015, false},
        {"one of weight 5", {{0x2D2C, 0}}, 12016, true},
        {"weights 2 and 3", {{0x2D29, 0}, {0x2D2A, 0}}, 12016, true},
        {"weight 4 and an unrelated item", {{0x2D2B, 0}, {0x2D2D, 0}}, 12015, false},
        {"weight 5 but not plain", {{0x2D2C, 1}}, 12009, false},
    };
    for (const Case& c : cases) {
        NightRig rig(0);
        rig.seen_today(0x0001);
        ASSERT_TRUE(rig.make()) << c.what;
        ASSERT_EQ(rig.n->row, kNightWaiting) << c.what;
        rig.pockets(c.pockets);
        rig.random.clear();
        rig.random.queue({0.5f});
        EXPECT_EQ(rig.talk(), c.message) << c.what;
        EXPECT_EQ(rig.n->process, c.collects ? kNightTalkCollect : kNightTalkNone) << c.what;
        // A visit that collects lets the calendar choose the next night anew.
        EXPECT_EQ(event_save_area().roaming_day, c.collects ? 0 : 0x0405) << c.what;
    }
}

TEST(NightCollector, CollectTakesEveryCollectedItemThenOffersTheRewards) {
    NightRig rig(0);
    rig.seen_today(0x0001);
    ASSERT_TRUE(rig.make());
    // Two plain collected items, one unrelated item, and one collected item with condition 1; the
    // last two must stay in their pockets.
    rig.pockets({{0x2D2C, 0}, {0x2D28, 0}, {0x2001, 0}, {0x2D29, 1}});
    rig.n->process = kNightTalkCollect;
    rig.fakes.demo_running = 1;
    rig.step_talk();
    EXPECT_EQ(player_pocket_item(player_current(), 0), 0x2D2C); // the text has not asked yet
    // Board entry (4, 9) is how the text asks for the next action. Until it is 1 the step leaves
    // the pockets alone.
    demo_board_set(4, 9, 1);
    rig.step_talk();
    const uint8_t* me = player_current();
    EXPECT_EQ(player_pocket_item(me, 0), 0);
    EXPECT_EQ(player_pocket_item(me, 1), 0);
    EXPECT_EQ(player_pocket_item(me, 2), 0x2001);
    EXPECT_EQ(player_pocket_item(me, 3), 0x2D29);
    EXPECT_EQ(demo_board_get(4, 9), 2);
    EXPECT_EQ(demo_board_get(4, 1), 3);
    // Two items leave the pockets, but the player hands over one: 0x2D28, the later of the two in
    // pocket order.
    EXPECT_EQ(g_asked, std::vector<uint16_t>{0x2D28});
    // A giver in the shop's handover means that the handover is still running. The rewards wait
    // until it is cleared, and then the request on the board is reset to 0.
    rig.shop->handover.giver = &rig.player()->actor;
    rig.step_talk();
    EXPECT_EQ(rig.n->process, kNightTalkCollect);
    rig.shop->handover.giver = nullptr;
    rig.step_talk();
    EXPECT_EQ(rig.n->process, kNightTalkReward);
    EXPECT_EQ(demo_board_get(4, 9), 0);
}

TEST(NightCollector, ClearingMessageByTheFieldsWeeds) {
    // Each message is tested on both sides of its limit: it changes at 50, 150, 450 and 900 weeds.
    const std::pair<int, int32_t> cases[] = {{0, 12017},   {49, 12017},  {50, 12018},  {149, 12018}, {150, 12019},
                                             {449, 12019}, {450, 12020}, {899, 12020}, {900, 12021}};
    for (const auto& [count, message] : cases) {
        NightRig rig(8);
        ASSERT_TRUE(rig.make());
        // He needs eight weeds to be made, so the field is emptied after that. Each block is 256
        // units of two bytes, hence 512.
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) std::memset(field_block_items(c, r), 0, 512);
        // Fills a block's 256 units, then the next block in the row, then the next row. With 900
        // weeds, 768 fill the first row's three blocks and 132 go into the first block of the
        // second.
        for (int i = 0; i < count; i++)
            field_block_items(i / 256 % 3, i / 768)[i % 256] = static_cast<uint16_t>(8 + i % 3);
        // Item 11 comes just after the weeds 8 to 10. If it were counted, 49 weeds would become 50
        // and the message 12018 instead of 12017.
        field_block_items(2, 2)[255] = 11; // not a weed
        rig.n->process = kNightTalkReward;
        rig.fakes.demo_running = 1;
        demo_board_set(4, 9, 1);
        rig.msgs.waits_at(12016, 0);
        EXPECT_EQ(rig.step_talk(), 0);
        EXPECT_EQ(rig.next(), message) << count;
        EXPECT_EQ(rig.n->process, kNightTalkClearing) << count;
        // He marks the reward as given at the choice, while the talk still runs, so it is already
        // recorded when the talk ends.
        EXPECT_EQ(rig.slot()->seen & 0x8000, 0x8000) << count;
        EXPECT_EQ(demo_board_get(4, 9), 0) << count;
        // At the talk's end the next daily update is told to clear the weeds, and he vanishes.
        reinterpret_cast<uint8_t*>(&common_data.save)[0x21395] = 0;
        rig.fakes.demo_running = 0;
        EXPECT_EQ(rig.step_talk(), 1);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(&common_data.save)[0x21395], 1) << count;
        EXPECT_EQ(rig.n->row, kNightVanishing) << count;
    }
}

TEST(NightCollector, HouseLookChosenInPagesOfThree) {
    struct Case {
        const char* what;
        std::vector<int> answers; // pages with answer 3, then the pick
        int32_t kept;
        uint8_t current, kept_byte;
    };
    // The look is the page's first number plus the answer, and answer 3 turns the page by adding
    // 3. {3, 3, 3, 2} gives 9 + 2 = 11, the last look; a fourth turn reaches 12 and goes back to
    // 0, so {3, 3, 3, 3, 1} gives 1. With a kept look set, just the current byte changes.
    const Case cases[] = {
        {"first page, first look", {0}, 0, 0, 0},
        {"first page, third look", {2}, 0, 2, 2},
        {"second page", {3, 1}, 0, 4, 4},
        {"fourth page", {3, 3, 3, 2}, 0, 11, 11},
        {"round to the first page", {3, 3, 3, 3, 1}, 0, 1, 1},
        {"kept look stays", {3, 0}, 1, 3, 0x77},
    };
    for (const Case& c : cases) {
        NightRig rig(8);
        ASSERT_TRUE(rig.make());
        g_look_kept = c.kept;
        uint8_t* house = house_record(0);
        // 0x77 lies outside the looks 0 to 11, so a byte that was not written can be told from a
        // chosen look.
        house[kHouseLookCurrent] = house[kHouseLookKept] = 0x77;
        // A leftover value, so that the check for 0 below proves the choice resets it.
        rig.n->look = 5;
        rig.fakes.demo_running = 1;
        // Answer 1 of the reward choice starts the look pages at 0.
        rig.n->process = kNightTalkReward;
        demo_board_set(4, 9, 1);
        rig.msgs.waits_at(12016, 1);
        rig.step_talk();
        ASSERT_EQ(rig.n->process, kNightTalkLook) << c.what;
        EXPECT_EQ(rig.n->look, 0) << c.what;
        for (int answer : c.answers) {
            // Checked before each answer: turning pages must not touch the house, which changes at
            // the pick alone.
            EXPECT_EQ(house[kHouseLookCurrent], 0x77) << c.what;
            demo_board_set(4, 9, 1);
            rig.msgs.waits_at(12022, answer);
            rig.step_talk();
            EXPECT_EQ(demo_board_get(4, 9), 0) << c.what;
        }
        EXPECT_EQ(rig.n->process, kNightTalkNone) << c.what;
        EXPECT_EQ(house[kHouseLookCurrent], c.current) << c.what;
        EXPECT_EQ(house[kHouseLookKept], c.kept_byte) << c.what;
        g_look_kept = 0;
    }
}

// A house colour bought at the shop counter is the house's kept look: the collector's look chosen
// the same day changes only the current look, and the houses' daily update shows the bought colour
// the next day; then the next choice is kept again.
TEST(NightCollector, HouseColourBoughtAtTheShopKeepsTheLookForTheDay) {
    NightRig rig(8);
    // The rig's constructor put a stub in this place; the program's own function is needed here
    // because the test depends on how it reads the two look bytes.
    npc_neighbours.player_house_look_kept = npc_neighbours_program_table().player_house_look_kept;
    ASSERT_TRUE(rig.make());
    uint8_t* house = house_record(0);
    house[kHouseLookCurrent] = house[kHouseLookKept] = 7;
    // The colour 8752 bought: the house's kept look is 3, the current one stays until the next day.
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300.0f, 200.0f);
    ASSERT_NE(owner, nullptr);
    // The wallet must cover the price of 1,000. It lies in a raw byte record, so the value is
    // copied in as four bytes.
    const int32_t wallet = 5'000;
    std::memcpy(player_current() + kPrWallet, &wallet, 4);
    owner->goods = 8752;
    owner->price = 1'000;
    shop_set_process(owner, rig.world.play(), kShopPurchase);
    demo_board_set(4, 9, 1);
    rig.window_waits(1, 0);
    rig.step(owner);
    // Item 8752 becomes look 3 in the kept byte, and 7 stays as the current look. This difference
    // between the two bytes is what the next pick meets.
    ASSERT_EQ(house[kHouseLookKept], 3);
    EXPECT_EQ(house[kHouseLookCurrent], 7);
    // The collector's look pages, first look picked: the current look changes, the kept one not.
    const auto pick_first_look = [&rig] {
        rig.fakes.demo_running = 1;
        rig.n->process = kNightTalkReward;
        demo_board_set(4, 9, 1);
        rig.msgs.waits_at(12016, 1);
        rig.step_talk();
        demo_board_set(4, 9, 1);
        rig.msgs.waits_at(12022, 0);
        rig.step_talk();
    };
    pick_first_look();
    EXPECT_EQ(house[kHouseLookCurrent], 0);
    EXPECT_EQ(house[kHouseLookKept], 3);
    // The next day the house shows the bought colour, and a new pick is kept too.
    houses_daily_update();
    // The update copies the kept 3 over the current 0. With both bytes equal again, the following
    // pick writes both.
    EXPECT_EQ(house[kHouseLookCurrent], 3);
    pick_first_look();
    EXPECT_EQ(house[kHouseLookCurrent], 0);
    EXPECT_EQ(house[kHouseLookKept], 0);
}

TEST(NightCollector, CatalogueGiftPrefersUnrecordedItems) {
    NightRig rig;
    const uint16_t a[] = {0x1000, 0x1004, 0x1008, 0};
    // A list ends at 0, and a null list is passed over, so these three hold four items in the
    // order 0x1000, 0x1004, 0x1008, 0x100C.
    const uint16_t b[] = {0x100C, 0};
    const uint16_t* lists[] = {a, nullptr, b};
    struct Case {
        std::vector<uint16_t> recorded;
        float r;
        uint16_t gift;
    };
    // The pick is floor(r x count) among the unrecorded items. With 0x1000 and 0x1008 recorded two
    // remain, and r = 0.6 gives index 1, 0x100C. With all four recorded the draw goes over the
    // whole four: floor(0.6 x 4) = 2, which is 0x1008.
    const Case cases[] = {
        {{}, 0.0f, 0x1000},
        {{}, 0.99f, 0x100C},
        {{0x1000, 0x1008}, 0.0f, 0x1004},
        {{0x1000, 0x1008}, 0.6f, 0x100C},
        {{0x1000, 0x1004, 0x1008, 0x100C}, 0.6f, 0x1008}, // all recorded: any of the four
    };
    for (const Case& c : cases) {
        uint8_t* me = player_current();
        // Clears everything from the furniture catalogue up to the towns field, so no mark from an
        // earlier case remains.
        std::memset(me + kPrFurnitureCatalog, 0, kPrTowns - kPrFurnitureCatalog);
        for (uint16_t item : c.recorded) player_catalog_mark(item);
        EXPECT_EQ(night_gift_pick(lists, 3, c.r), c.gift) << c.r;
    }
    // A null list and a pointer to a closing 0 hold no item between them, so the result is the
    // fallback 0x2800.
    const uint16_t* empty[] = {nullptr, b + 1};
    EXPECT_EQ(night_gift_pick(empty, 2, 0.5f), 0x2800);
}

TEST(NightCollector, GiftChosenFromTheCatalogueAndHandedOver) {
    NightRig rig(8);
    rig.goods.list(0, 0, {0x1000, 0x1004});
    ASSERT_TRUE(rig.make());
    uint8_t* me = player_current();
    std::memset(me + kPrFurnitureCatalog, 0, kPrTowns - kPrFurnitureCatalog);
    // With 0x1000 recorded, 0x1004 is the one unrecorded item left, so the gift is known whatever
    // the draw.
    player_catalog_mark(0x1000);
    rig.pockets({});
    rig.n->process = kNightTalkReward;
    rig.fakes.demo_running = 1;
    demo_board_set(4, 9, 1);
    rig.msgs.waits_at(12016, 2);
    rig.random.clear();
    rig.random.queue({0.0f});
    rig.step_talk();
    EXPECT_EQ(rig.n->process, kNightTalkGift);
    EXPECT_EQ(rig.n->gift, 0x1004);
    rig.step_talk();
    EXPECT_EQ(demo_board_get(5, 0), 0); // not before the text asks
    // The gift waits for board entry (4, 1) to become 2, unlike the choice before it, which waited
    // for (4, 9).
    demo_board_set(4, 1, 2);
    rig.step_talk();
    EXPECT_EQ(demo_board_get(5, 0), 0x1004);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 0);
    EXPECT_EQ(player_pocket_item(me, 0), 0x1004);
    EXPECT_EQ(rig.n->process, kNightTalkNone);
}

TEST(NightCollector, AfterFourHeLeavesOrSaysFarewell) {
    struct Case {
        const char* what;
        int32_t row;
        int32_t seconds;
        bool player_in_block;
        bool lives;
        int32_t row_after;
    };
    // 14400 seconds is exactly 4:00 and changes nothing; one second later he leaves. In the
    // calling, far and near rows he is removed at once, and while waiting he turns to the
    // farewell. If the player is in another block he vanishes instead of saying it.
    const Case cases[] = {
        {"far", kNightFar, 14401, true, false, 0},
        {"first call", kNightFirstCall, 14401, true, false, 0},
        {"call again", kNightCallAgain, 14401, true, false, 0},
        {"near", kNightNear, 14401, true, false, 0},
        {"waiting", kNightWaiting, 14401, true, true, kNightFarewell},
        {"waiting at 4:00", kNightWaiting, 14400, true, true, kNightWaiting},
        {"far at 4:00", kNightFar, 14400, true, true, kNightFar},
        {"player elsewhere", kNightWaiting, 14401, false, true, kNightVanishing},
        // A vanishing or departing collector finishes his spin or farewell.
        {"vanishing", kNightVanishing, 14401, true, true, kNightVanishing},
        {"farewell", kNightFarewell, 14401, true, true, kNightFarewell},
    };
    for (const Case& c : cases) {
        NightRig rig(0);
        rig.seen_today(0x0001);
        ASSERT_TRUE(rig.make()) << c.what;
        // With 960 the middle of block 1, a block is 640 wide and this one ends at 1280. An x of
        // 1210 is still inside, while a z of 1660 lies in the next block.
        rig.place_player(kX + (c.player_in_block ? 250.0f : 0.0f), kZ + (c.player_in_block ? 0.0f : 700.0f));
        night_collector_set_row(rig.n, rig.world.play(), c.row);
        game_clock().day_seconds = c.seconds;
        rig.world.frame();
        EXPECT_EQ(rig.alive(), c.lives) << c.what;
        if (!c.lives) continue;
        EXPECT_EQ(rig.n->row, c.row_after) << c.what;
        // These fields are checked when the frame itself turned him to the farewell, not when the
        // test put him in that row.
        if (c.row_after == kNightFarewell && c.row != kNightFarewell) {
            EXPECT_EQ(rig.n->talk_base, 11997) << c.what;
            EXPECT_EQ(rig.a->talk_range, 1000.0f) << c.what;
            EXPECT_EQ(rig.n->farewell, 1) << c.what;
        }
    }
}

TEST(NightCollector, FirstMeetingAtTheNearCall) {
    NightRig rig(8);
    ASSERT_TRUE(rig.make());
    uint8_t* second = event_slot_b_open(kNightHuntEvent, kNightSecondKind);
    // Emptied so that no earlier meeting is recorded; the test then expects the flag to appear in
    // this same slot.
    std::memset(second, 0, 16);
    EXPECT_FALSE(night_collector_seen());
    night_collector_set_row(rig.n, rig.world.play(), kNightNear);
    rig.fakes.log.clear();
    rig.random.clear();
    rig.random.queue({0.2f});
    // Reach and height are written by hand, and the talk is offered without a frame in between
    // that could work them out anew from the positions.
    rig.a->player_dist_xz = 50.0f;
    rig.a->player_height_diff = 10.0f;
    // Set to 0 so that the first offer counts and is not the skipped one.
    rig.n->skip_offer = 0;
    EXPECT_EQ(rig.talk(), 12003);
    EXPECT_TRUE(night_collector_seen());
    EXPECT_TRUE(rig.fakes.log.has("Vx_SystemSeStart(107)"));
    EXPECT_EQ(second[kNightSecondFlags + 1] & 0x40, 0x40);
    // A second near call does not meet him again.
    rig.fakes.log.clear();
    rig.n->skip_offer = 0;
    rig.talk();
    EXPECT_FALSE(rig.fakes.log.has("Vx_SystemSeStart(107)"));
}

TEST(NightCollector, TheCallNeedsReachAndLevelGround) {
    struct Case {
        float distance, height;
        uint8_t farewell;
        bool called;
    };
    // At a distance of 79 he calls and at 81 he does not. A height difference of -59 passes and
    // -60 fails, so the limit itself is already too far. During the farewell the height is not
    // looked at: 200 still leads to a call.
    const Case cases[] = {
        {50.0f, 10.0f, 0, true},  {79.0f, -59.0f, 0, true},  {81.0f, 10.0f, 0, false},
        {50.0f, 61.0f, 0, false}, {50.0f, -60.0f, 0, false}, {50.0f, 200.0f, 1, true},
    };
    for (const Case& c : cases) {
        NightRig rig(8);
        ASSERT_TRUE(rig.make());
        night_collector_set_row(rig.n, rig.world.play(), kNightNear);
        rig.n->skip_offer = 0;
        rig.n->farewell = c.farewell;
        rig.a->player_dist_xz = c.distance;
        rig.a->player_height_diff = c.height;
        rig.fakes.demo_start = nullptr;
        rig.n->npc.talk_request(rig.a, rig.world.play());
        EXPECT_EQ(rig.fakes.demo_start != nullptr, c.called) << c.distance << " " << c.height;
    }
}

TEST(NightCollector, AlphaClimbsToTheTalkValue) {
    NightRig rig(0);
    rig.seen_today(0x0001);
    ASSERT_TRUE(rig.make());
    ASSERT_EQ(rig.n->alpha, 140);
    rig.world.set_frame_factor(2.0);
    rig.fakes.demo_running = 1;
    std::vector<int> seen;
    // From 141 in steps of two he reaches 189 at the 25th frame and 190 at the 26th, so the limit
    // of 30 just stops the loop if the climb fails.
    for (int i = 0; i < 30 && rig.n->alpha != 190; i++) {
        rig.world.frame();
        seen.push_back(rig.n->alpha);
    }
    // One step from 140, then two a frame at this frame rate, the last step cut at 190.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], 141);
    EXPECT_EQ(seen[1], 143);
    EXPECT_EQ(seen.back(), 190);
    EXPECT_EQ(seen[seen.size() - 2], 189);
    // After the talk he sinks back to 140 while standing.
    rig.fakes.demo_running = 0;
    // Sinking 50 at two a frame takes about 25 frames, so 60 also show that he stops at 140 and
    // does not fade further.
    for (int i = 0; i < 60; i++) rig.world.frame();
    EXPECT_EQ(rig.n->alpha, 140);
}

TEST(NightCollector, UnseenHeFadesAndVanishes) {
    NightRig rig(8);
    ASSERT_TRUE(rig.make());
    rig.n->alpha = 20;
    night_collector_set_row(rig.n, rig.world.play(), kNightVanishing);
    EXPECT_EQ(rig.n->fade_delay, 43);
    // He keeps his alpha through the 43 frames of the delay; the fade starts after that and takes
    // the remaining 20 away within five frames.
    for (int i = 0; i < 43; i++) rig.world.frame();
    EXPECT_EQ(rig.n->alpha, 20);
    EXPECT_TRUE(rig.alive());
    for (int i = 0; i < 5; i++) rig.world.frame();
    EXPECT_EQ(rig.n->alpha, 0);
    // He is removed in a frame of his own after alpha has reached 0, not in the one that brings it
    // there.
    rig.world.frame();
    EXPECT_FALSE(rig.alive());
}

} // namespace
