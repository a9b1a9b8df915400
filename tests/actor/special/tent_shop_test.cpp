// The tent-shop keeper: how he follows the player, the price talk (four times the shop price)
// and the purchase with exactly that money, full pockets, the third sale that sells out, the
// price told twice, the exit, and a press on a unit that holds none of the goods on offer.
#include "actor/special/ac_tent_shop.h"
#include "actor/special/ac_tent_shop_barker.h"
#include "actor/special/special_think.h"
#include "actor/furniture/furniture_manager.h"
#include "actor/structure/ac_room_sale.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_scene.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// The one value the rigs' random source hands out, so a message picked at random can be worked out
// beforehand. A test sets it just before the call whose draw matters.
float keeper_r = 0.0f;
float keeper_fixed_r() { return keeper_r; }

// What lies on each floor unit, keyed by x and z. This map and the list below stand outside the
// rig because lambdas without captures cannot reach a rig's members.
std::map<std::pair<int, int>, uint16_t> room_units;
// The units the keeper asked to have cleared, as "x,z" in the order of the calls.
std::vector<std::string> taken;

// The goods (fixed prices 160, 600 and 500).
constexpr uint16_t kGoods[3] = {0x2514, 0x2516, 0x251E};
constexpr uint16_t kTentItemForReturn = 0x5826;

// A shop floor with a faked room sale, three goods in stock and a player with empty pockets and no
// money. The keeper is not spawned until make(), so a test can change the stock, the door or the
// tables he will find. The sale table is a member whose address is published, so it is valid only
// while the rig lives.
struct KeeperRig : ShopFloorRig {
    room_sale_service_table sale{};
    tent_shop_keeper* k = nullptr;

    KeeperRig() {
        install_tent_shop();
        // The map and the list outlive a rig, so what an earlier test left in them has to go
        // first.
        room_units.clear();
        taken.clear();
        // A unit missing from the map reads as 0xFFFF. The lookup uses find, since operator[]
        // would add an entry holding 0 for each unit asked about.
        sale.item_at_unit = [](int32_t x, int32_t z) -> uint16_t {
            const auto it = room_units.find({x, z});
            return it != room_units.end() ? it->second : 0xFFFF;
        };
        // Only notes the unit and reports success; the map keeps its entry, so a test sees the
        // request and not a changed room.
        sale.take_item = [](uint32_t x, uint32_t z) -> int32_t {
            taken.push_back(std::to_string(x) + "," + std::to_string(z));
            return 1;
        };
        service_table_pointers().room_sale_service = &sale;
        std::memset(tent_shop(), 0, sizeof(tent_shop_record));
        for (int i = 0; i < 3; i++) sale_stock_items()[i] = kGoods[i];
        random_set_source(&keeper_fixed_r);
        keeper_r = 0.0f;
        for (int s = 0; s < kPockets; s++) player_pocket_set(player_current(), s, 0, 0);
        wallet(0);
    }
    // Takes back the random source and the sale pointer, which would otherwise point into a
    // destroyed rig, and zeroes the global shop record so that sales do not carry over to the next
    // test.
    ~KeeperRig() {
        random_set_source(nullptr);
        service_table_pointers().room_sale_service = nullptr;
        std::memset(tent_shop(), 0, sizeof(tent_shop_record));
    }
    // Spawns the keeper at (300, 300). False means that the spawn or the lookup gave null; k is
    // then null and the other helpers must not be used.
    bool make() {
        Actor* a = spawn_character(kTentShopProfile, kTentShopKeeperId, 300.0f, 300.0f);
        k = a != nullptr ? tent_shop_keeper_of(a) : nullptr;
        return k != nullptr;
    }
    Actor* a() { return &k->npc.head.actor; }
    // The wallet is four bytes at an offset in the raw player record, so it is copied bytewise
    // both ways and no alignment is assumed.
    void wallet(int32_t v) { std::memcpy(player_current() + kPrWallet, &v, 4); }
    int32_t wallet() {
        int32_t v;
        std::memcpy(&v, player_current() + kPrWallet, 4);
        return v;
    }
    // Calls the keeper's stored step function once, without a world frame, so nothing else moves
    // between two checks.
    void step() { k->step(k, world.play()); }
    // Through the price talk of stock item i with the answer to buy, at the buy step.
    void buy(int index) {
        // The index is set by hand in place of a press on the good. With the window waiting on
        // 1944, the first of the yes lines, a single step settles the sale.
        k->stock_index = static_cast<uint8_t>(index);
        tent_shop_set_state(k, world.play(), kKeeperBuy);
        window_waits(1944, 0);
        step();
    }
    // The message a step has lined up in the window, as opposed to talk_message, which the tests
    // read after a talk's start function.
    int32_t next_message() { return mMsg_get_window()->next_message; }
};

// The villager draw skips a hidden character: the keeper is shown from his first frame on,
// whether the room was entered through the tent's door or not.
TEST(TentShopKeeper, IsShownInHisRoomFromTheStart) {
    for (uint16_t door : {kTentItemForReturn, uint16_t{0xFFFF}}) {
        SCOPED_TRACE(door);
        KeeperRig rig;
        // Set before the spawn, so the keeper already finds this door when he is set up.
        scene_door_data.door_name = door;
        ASSERT_TRUE(rig.make());
        rig.world.frame();
        EXPECT_EQ(rig.k->npc.hidden, 0);
        EXPECT_EQ(rig.k->npc.requested_hidden, 0);
        scene_door_data.door_name = 0;
    }
}

// Both limits belong to the faster gait: 59 stands, 60 and 89 walk, 90 runs. The player is moved
// along z only, so the distance is exactly d.
TEST(TentShopKeeper, StandsWalksAndRunsByTheDistanceToThePlayer) {
    KeeperRig rig;
    ASSERT_TRUE(rig.make());
    const struct {
        float d;
        int32_t state;
    } cases[] = {{59.0f, kKeeperStand}, {60.0f, kKeeperWalk}, {89.0f, kKeeperWalk}, {90.0f, kKeeperRun}};
    for (const auto& c : cases) {
        rig.place_player(300.0f, 300.0f + c.d);
        EXPECT_EQ(tent_shop_movement(rig.k, rig.world.play()), c.state) << c.d;
    }
}

TEST(TentShopKeeper, NamesFourTimesTheShopPriceOnceThenSaysHeToldIt) {
    KeeperRig rig;
    ASSERT_TRUE(rig.make());
    rig.k->stock_index = 1;
    keeper_r = 0.99f;
    tent_shop_price_start(rig.a(), rig.world.play());
    EXPECT_EQ(rig.talk_message, 1943);
    EXPECT_EQ(rig.k->quoted, 2);
    // Same good and same draw as before, so the change from 1943 to 1953 can come only from the
    // keeper having noted the first quote.
    tent_shop_price_start(rig.a(), rig.world.play());
    EXPECT_EQ(rig.talk_message, 1953);
    // Yes to the price: 1944 + floor(5 r); no: 1949.
    tent_shop_set_state(rig.k, rig.world.play(), kKeeperPrice);
    // 5 * 0.5 = 2.5, rounded down to 2, so the yes line is 1944 + 2 = 1946.
    keeper_r = 0.5f;
    rig.window_waits(1940, 0);
    rig.step();
    EXPECT_EQ(rig.next_message(), 1946);
    EXPECT_EQ(rig.k->state, kKeeperBuy);
    // The yes moved him on to the buy step, so he is put back at the price question before the
    // answer 1, which is no.
    tent_shop_set_state(rig.k, rig.world.play(), kKeeperPrice);
    rig.window_waits(1940, 1);
    rig.step();
    EXPECT_EQ(rig.next_message(), 1949);
    EXPECT_EQ(rig.k->state, kKeeperWaitTalk);
}

// Good 0 costs 160 in the shop, so the keeper asks 4 * 160 = 640. The two refusals come first and
// must leave money and record untouched, since the sale at the end starts from what they left.
TEST(TentShopKeeper, SellsForExactlyThePriceAndRefusesFullPocketsOrTooLittle) {
    KeeperRig rig;
    ASSERT_TRUE(rig.make());
    // Too little: 639 for 640.
    rig.wallet(639);
    rig.buy(0);
    EXPECT_EQ(rig.next_message(), 1952);
    EXPECT_EQ(rig.wallet(), 639);
    EXPECT_EQ(tent_shop()->sales, 0);
    // Full pockets: 1951, nothing changes.
    rig.wallet(640);
    // The wallet now holds the full price, so only the pockets can be the reason for the refusal.
    for (int s = 0; s < kPockets; s++) player_pocket_set(player_current(), s, 0x2100, 0);
    rig.buy(0);
    EXPECT_EQ(rig.next_message(), 1951);
    EXPECT_EQ(rig.wallet(), 640);
    EXPECT_EQ(tent_shop()->sales, 0);
    EXPECT_TRUE(taken.empty());
    // Exactly the price with a free slot: the good, the money, the display unit, the record.
    player_pocket_set(player_current(), 7, 0, 0);
    // Slot 7 is the only free one, so the good has to land there, and 640 - 640 leaves a wallet of
    // 0.
    rig.buy(0);
    EXPECT_EQ(rig.next_message(), 1950);
    EXPECT_EQ(rig.wallet(), 0);
    EXPECT_EQ(player_pocket_find(player_current(), kGoods[0]), 7);
    EXPECT_EQ(taken, std::vector<std::string>{"2,2"});
    EXPECT_EQ(tent_shop()->sales, 1);
    EXPECT_EQ(tent_shop()->bought[0], kGoods[0]);
    // The buyer is kept as the first 20 bytes of the player's record, the same bytes by which the
    // barker's tests tell players apart.
    EXPECT_EQ(std::memcmp(tent_shop()->buyer[0], player_current(), 20), 0);
    EXPECT_EQ(rig.k->bought, 1);
    EXPECT_EQ(rig.k->state, kKeeperWaitTalk);
}

// The room sale-item actor's own table behind the keeper: the good bought is the furniture on its
// display unit, which the sale removes, marking the unit empty (0xFE10) and the good sold (0).
TEST(TentShopKeeper, ABuyTakesTheFurnitureOffTheRoomSalesDisplayUnit) {
    KeeperRig rig;
    static std::vector<int32_t> removed;
    removed.clear();
    furniture_service_table furniture{};
    // A single piece of furniture stands in the room: code 0x3105 in slot 6, on unit x 4, z 2. Any
    // other unit reports nothing there.
    furniture.furniture_at_unit = [](uint16_t* code, int32_t* slot, int32_t x, int32_t z, int32_t) {
        if (x != 4 || z != 2) return false;
        *code = 0x3105;
        *slot = 6;
        return true;
    };
    furniture.remove_slot = [](int32_t slot) { removed.push_back(slot); };
    service_table_pointers().furniture_service = &furniture;
    // The rig's fake is withdrawn, so the pointer found after the spawn below must have been
    // published by the sale actor itself.
    service_table_pointers().room_sale_service = nullptr;
    // The middle good has the same code as the furniture on unit (4, 2), so buying index 1 has a
    // piece to remove.
    const uint16_t stock[3] = {0x1100, 0x3105, 0x1108};
    for (int i = 0; i < 3; i++) sale_stock_items()[i] = stock[i];
    PlayState* p = rig.world.play();
    m_actor_register_profile(kRoomSaleProfile, &room_sale_profile);
    Actor* sale = m_actor_spawn(&p->actors, p, kRoomSaleProfile, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, -1, 255, -1);
    ASSERT_NE(sale, nullptr);
    ASSERT_NE(service_table_pointers().room_sale_service, nullptr);
    ASSERT_TRUE(rig.make());
    // Far more than the price, which this test does not check.
    rig.wallet(99999);
    rig.buy(1);
    EXPECT_EQ(rig.next_message(), 1950);
    EXPECT_EQ(player_pocket_find(player_current(), 0x3105) >= 0, true);
    EXPECT_EQ(removed, std::vector<int32_t>{6});
    // Items lie in rows of 16 units: z 2 and x 4 give index 2 * 16 + 4 = 36.
    EXPECT_EQ(field_block_items(0, 0)[2 * 16 + 4], kEmptyDisplayUnit);
    EXPECT_EQ(sale_stock_items()[0], 0x1100);
    EXPECT_EQ(sale_stock_items()[1], 0);
    m_actor_delete(&p->actors, sale, p);
    // The table is a local declared after the rig and is destroyed before it, so its pointer is
    // cleared here and not left to the rig's destructor.
    service_table_pointers().furniture_service = nullptr;
}

// Sales are recorded directly, without talk or money. The first two keep good and buyer; the third
// keeps the time instead, so the second buyer's entry is saved beforehand and compared afterwards
// to show that it was not overwritten.
TEST(TentShopKeeper, TheThirdSaleRecordsTheTimeNotTheBuyerAndLaterChatsSaySoldOut) {
    KeeperRig rig;
    ASSERT_TRUE(rig.make());
    game_clock().now = rtc_at(2003, 6, 2, 14, 30, 5);
    tent_shop_record_sale(kGoods[0]);
    tent_shop_record_sale(kGoods[1]);
    uint8_t second[20];
    std::memcpy(second, tent_shop()->buyer[1], 20);
    tent_shop_record_sale(kGoods[2]);
    EXPECT_EQ(tent_shop()->sales, 3);
    EXPECT_EQ(tent_shop_sold_count(), 3);
    EXPECT_EQ(tent_shop()->sold_out.hour, 14);
    EXPECT_EQ(tent_shop()->sold_out.min, 30);
    EXPECT_EQ(tent_shop()->bought[1], kGoods[1]);
    EXPECT_EQ(std::memcmp(tent_shop()->buyer[1], second, 20), 0);
    tent_shop_chat_start(rig.a(), rig.world.play());
    EXPECT_EQ(rig.talk_message, 1954);
}

// A press counts when the button is down and the unit in front of the player holds a good still in
// stock. The position is the centre of unit (2, 4), and only what lies on that unit changes
// between the cases.
TEST(TentShopKeeper, APressStartsAPriceTalkOnlyForAGoodStillOnOffer) {
    KeeperRig rig;
    ASSERT_TRUE(rig.make());
    PlayerActor* p = rig.player();
    p->action_button_pressed = 1;
    const Vec3f at = at_unit(2, 4);
    p->front_position[0] = at.x;
    p->front_position[2] = at.z;
    const struct {
        uint16_t on_unit;
        bool price;
        uint8_t index;
    } cases[] = {
        {kGoods[2], true, 2}, // the third good
        {0x1100, false, 255}, // room furniture: no good of the sale
        {kGoods[0], false, 255},
    };
    sale_stock_items()[0] = 0; // good 0 already sold, still shown by a stale unit
    for (const auto& c : cases) {
        room_units[{2, 4}] = c.on_unit;
        // Index, log and state are reset for each case, or the talk started by the first would
        // show up in the next two.
        rig.k->stock_index = 255;
        rig.fakes.log.clear();
        tent_shop_set_state(rig.k, rig.world.play(), kKeeperStand);
        rig.step();
        EXPECT_EQ(rig.fakes.log.has("demo_queue_request(8)"), c.price) << c.on_unit;
        EXPECT_EQ(rig.k->stock_index, c.index) << c.on_unit;
    }
    // A sold good leaves 0 in the stock, so a search for item 0 would match slot 0; it must answer
    // 255, none, instead.
    EXPECT_EQ(tent_shop_stock_index(0), 255);
}

// The exit is checked in three parts: the exit item in front of him leads to the goodbye state,
// the farewell is 1937 or, after a purchase, 1938, and the scene changes only once the window is
// suspended. The pending scene is stored plus one, so scene 6 reads as 7 and 0 means none.
TEST(TentShopKeeper, TheExitItemBringsTheGoodbyeAndTheSceneChange) {
    KeeperRig rig;
    ASSERT_TRUE(rig.make());
    rig.player()->front_item = kRoomExitItem;
    tent_shop_set_state(rig.k, rig.world.play(), kKeeperStand);
    rig.step();
    EXPECT_EQ(rig.k->state, kKeeperGoodbye);
    tent_shop_goodbye_start(rig.a(), rig.world.play());
    EXPECT_EQ(rig.talk_message, 1937);
    rig.k->bought = 1;
    tent_shop_goodbye_start(rig.a(), rig.world.play());
    EXPECT_EQ(rig.talk_message, 1938);
    // The window hidden at the goodbye's end: the way back to the town.
    scene_return_record = SceneExit{6, 0, 0, 3, 100, 0, 200, kTentItemForReturn, 1, {}};
    scene_pending.scene_plus_1 = 0;
    tent_shop_set_state(rig.k, rig.world.play(), kKeeperLeave);
    rig.step();
    EXPECT_EQ(scene_pending.scene_plus_1, 0); // the window not yet hidden
    mMsg_get_window()->state = kMsgSuspended;
    rig.step();
    EXPECT_EQ(scene_pending.scene_plus_1, 6 + 1);
    scene_pending.scene_plus_1 = 0;
}

// The player actions asked for by the barker, as numbers in the order of the requests: "74" from
// request_talk and "4" from request_wait_timed.
std::vector<std::string> player_requests;

// Adds the barker to the keeper's rig, so one test can hold both. The player's two request
// functions are replaced by ones that log and report success. On the way out this destructor runs
// before the keeper rig's, which then clears the shop.
struct BarkerRig : KeeperRig {
    tent_shop_barker* b = nullptr;
    BarkerRig() {
        install_barker();
        player_requests.clear();
        std::memset(tent_visitor(), 0, sizeof(tent_visitor_record));
        common_data.rt.player.m_player_exists = 1;
        player()->service_table.request_talk = [](PlayState*, int32_t, void*, int32_t) {
            player_requests.push_back("74");
            return 1;
        };
        player()->service_table.request_wait_timed = [](PlayState*, int32_t, float, int32_t) {
            player_requests.push_back("4");
            return 1;
        };
    }
    ~BarkerRig() {
        std::memset(tent_visitor(), 0, sizeof(tent_visitor_record));
        common_data.rt.player.m_player_exists = 0;
    }
    // By default he stands about 424 units from the keeper's place, too far for the two to crowd
    // each other.
    bool make_barker(float x = 600.0f, float z = 600.0f) {
        Actor* a = spawn_character(kBarkerProfile, kBarkerId, x, z);
        b = a != nullptr ? barker_of(a) : nullptr;
        return b != nullptr;
    }
    Actor* ba() { return &b->npc.head.actor; }
};

// The first block shows the barker at work, so the silence in the others is due to their one
// change. Each change is made before he is spawned, because he settles his mode while being set
// up.
TEST(TentShopBarker, SilentWhenSoldOutCrowdedOrAfterThePlayerLeftTheRoom) {
    {
        BarkerRig rig;
        ASSERT_TRUE(rig.make_barker());
        EXPECT_EQ(rig.b->next_mode, kBarkerFaceSouth);
        EXPECT_NE(rig.b->npc.talk_request, &special_no_talk);
        EXPECT_EQ(rig.b->npc.hidden, 0);
    }
    {
        BarkerRig rig;
        for (int i = 0; i < 3; i++) sale_stock_items()[i] = 0;
        ASSERT_TRUE(rig.make_barker());
        EXPECT_EQ(rig.b->next_mode, kBarkerIdle);
        EXPECT_EQ(rig.b->npc.talk_request, &special_no_talk);
    }
    {
        BarkerRig rig;
        // The keeper has to be there first for the barker to find him 39 units away.
        ASSERT_TRUE(rig.make()); // the keeper 39 units away
        ASSERT_TRUE(rig.make_barker(300.0f, 339.0f));
        EXPECT_EQ(rig.b->next_mode, kBarkerIdle);
        EXPECT_EQ(rig.b->npc.talk_request, &special_no_talk);
    }
    {
        BarkerRig rig;
        tent_visitor()->exit = 1; // the keeper was removed: the player came out
        ASSERT_TRUE(rig.make_barker());
        EXPECT_EQ(rig.b->npc.hidden, 1);
        // He stays hidden while the scene lasts.
        rig.world.frames(4);
        EXPECT_EQ(rig.b->npc.hidden, 1);
        EXPECT_EQ(rig.b->next_mode, kBarkerIdle);
        EXPECT_EQ(rig.b->npc.talk_request, &special_no_talk);
        m_actor_delete(&rig.world.play()->actors, rig.ba(), rig.world.play());
        // Removing him clears the exit mark, so he is hidden for this one scene and not on the
        // next visit.
        EXPECT_EQ(tent_visitor()->exit, 0);
    }
}

// The conditions are added one on top of the other: nobody known gives 1928, the last visitor
// 1929, a buyer 1930. The visitor's identity is still set at the third talk, so having bought
// outranks having visited.
TEST(TentShopBarker, TellsABuyerOfItem1AndTheLastVisitorTheirOwnLines) {
    BarkerRig rig;
    ASSERT_TRUE(rig.make_barker());
    barker_talk_start(rig.ba(), rig.world.play());
    EXPECT_EQ(rig.talk_message, 1928);
    EXPECT_EQ(rig.player()->held_pointer, rig.ba());
    std::memcpy(tent_visitor()->identity, player_current(), 20);
    barker_talk_start(rig.ba(), rig.world.play());
    EXPECT_EQ(rig.talk_message, 1929);
    std::memcpy(tent_shop()->buyer[0], player_current(), 20);
    std::memcpy(tent_shop()->buyer[1], player_current(), 20);
    tent_shop()->bought[0] = kGoods[0];
    tent_shop()->bought[1] = kGoods[1];
    rig.fakes.item_names[kGoods[0]] = "first good";
    rig.fakes.item_names[kGoods[1]] = "second good";
    barker_talk_start(rig.ba(), rig.world.play());
    EXPECT_EQ(rig.talk_message, 1930);
}

// What the keeper sold is what the barker tells its buyer of: the good the player bought from
// him, named in the buyer's line; a player who bought nothing hears the first-visit line.
TEST(TentShopBarker, TheBuyerHearsOfTheGoodTheKeeperSoldThem) {
    BarkerRig rig;
    rig.msgs.install();
    // Names are 16 bytes filled up with spaces. Only good 1 gets letters, so reading LAMP later
    // proves that the barker named the good that was bought.
    message_services().item_name_get = [](uint8_t* text, uint16_t item) {
        std::memset(text, ' ', 16);
        if (item == kGoods[1]) std::memcpy(text, "LAMP", 4);
    };
    ASSERT_TRUE(rig.make());
    rig.wallet(99999);
    rig.buy(1);
    ASSERT_EQ(rig.next_message(), 1950) << "sold";
    ASSERT_TRUE(rig.make_barker());
    barker_talk_start(rig.ba(), rig.world.play());
    EXPECT_EQ(rig.talk_message, 1930);
    EXPECT_EQ(field_text(rig.msgs.window()->item_words[2], 4), "LAMP");
    uint8_t* me = player_current();
    uint8_t other[20];
    std::memcpy(other, me, 20);
    // One flipped bit is enough to make the 20 bytes differ from the recorded buyer. The full 20
    // were copied before, so the player can be put back at the end.
    me[0] = static_cast<uint8_t>(me[0] ^ 1); // another player's name
    barker_talk_start(rig.ba(), rig.world.play());
    EXPECT_EQ(rig.talk_message, 1928);
    std::memcpy(me, other, 20);
}

// Each mode's step sets done to 255 when its aim is reached, and barker_think_step then moves on
// to the next mode. The test drives both by hand and places the barker just short of each limit
// and then at or past it.
TEST(TentShopBarker, AfterATalkHeTurnsAboutWalksSixtyInAndHides) {
    BarkerRig rig;
    ASSERT_TRUE(rig.make_barker());
    PlayState* play = rig.world.play();
    // Stands in for a talk: he is marked as holding the player, and the player points back at him.
    // Both ends must be released when he hides.
    rig.b->held = 1;
    rig.player()->held_pointer = rig.ba();
    // The talk action has ended.
    rig.b->npc.action_state = 255;
    rig.b->npc.action_kind = 8;
    barker_think_step(rig.b, play);
    EXPECT_EQ(rig.b->next_mode, kBarkerTurnAbout);
    // The facing is a signed 16-bit angle in which a half turn is -32768; the cast makes it
    // comparable with 0x8000.
    EXPECT_EQ(static_cast<uint16_t>(rig.b->npc.target_facing), 0x8000);
    EXPECT_EQ(rig.b->npc.turn_speed, 0x0800);
    EXPECT_EQ(player_requests, std::vector<std::string>{"74"});
    barker_set_mode(rig.b, kBarkerTurnAbout);
    rig.b->npc.action_state = 0;
    // Still 0x1000 short of the half turn, so the turn must not count as done.
    rig.ba()->shape_angle.y = static_cast<int16_t>(0x7000);
    rig.b->step(rig.b, play);
    EXPECT_NE(rig.b->done, 255);
    rig.ba()->shape_angle.y = static_cast<int16_t>(0x8000);
    rig.b->step(rig.b, play);
    barker_think_step(rig.b, play);
    EXPECT_EQ(rig.b->mode, kBarkerWalkIn);
    EXPECT_EQ(rig.b->npc.target_speed, 1.0f);
    // Sixty units in: not yet; past sixty: hidden, the player released and idle.
    rig.ba()->world.pos.z = rig.ba()->home.pos.z - 60.0f;
    rig.b->step(rig.b, play);
    EXPECT_NE(rig.b->done, 255);
    // He walks towards -z. At 60 units the walk still goes on and at 61 it is over, so the limit
    // itself does not count as reached.
    rig.ba()->world.pos.z = rig.ba()->home.pos.z - 61.0f;
    rig.b->step(rig.b, play);
    barker_think_step(rig.b, play);
    EXPECT_EQ(rig.b->mode, kBarkerIdle);
    EXPECT_EQ(rig.b->npc.hidden, 1);
    EXPECT_EQ(rig.b->held, 0);
    EXPECT_EQ(rig.player()->held_pointer, nullptr);
    // The wait request follows the talk request, so the player is set idle only after the barker
    // has gone in.
    EXPECT_EQ(player_requests, (std::vector<std::string>{"74", "4"}));
}

} // namespace
