// The walk-in shops of the four shop levels and the travelling sale's stall: the door areas, the
// closed-door talk by shop state, the door sounds, the lights, the door open behind a player
// coming out, and the stall's opening rule and the unit in front of it.
#include "structure_test_support.h"

#include "actor/structure/ac_br_shop.h"
#include "actor/structure/shop_building.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_shop.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace orv::game_test;

using ShopBuildings = BuildingTest;

TEST_F(ShopBuildings, TheDoorAreasAnswerByDistanceAndFacing) {
    struct Case {
        uint16_t item;
        float dx, dz;
        int16_t facing;
        int32_t area;
    };
    // From each door area's centre: the shop (-38, 42), radius squared 550 facing in; the
    // convenience store (-14, 76) 260 facing in, 800 any way; the supermarket (-38, 96) 240, 820.
    const Case cases[] = {
        {0x5804, -38, 42, 0x6000, 2},      {0x5804, -38, 42, 0x3000, 0},      {0x5804, -38 + 24, 42, 0x6000, 0},
        {0x5804, -38 + 23, 42, 0x6000, 2}, {0x5805, -14, 76, 0x6000, 2},      {0x5805, -14, 76, 0x3000, 1},
        {0x5805, -14 + 20, 76, 0x6000, 1}, {0x5805, -14 + 28, 76, 0x6000, 1}, {0x5805, -14 + 29, 76, 0x6000, 0},
        {0x5806, -38, 96 + 15, 0x6000, 2}, {0x5806, -38, 96 + 16, 0x6000, 1}, {0x5807, -38, 96 + 29, 0x6000, 0},
    };
    for (const Case& c : cases) {
        StructureActor* s = make(c.item, 8, 8);
        ASSERT_NE(s, nullptr);
        near(s, c.dx, c.dz, c.facing);
        EXPECT_EQ(shop_door_area(s, *shop_member_of(s), world.play()), c.area)
            << std::hex << c.item << std::dec << " " << c.dx << "," << c.dz;
        m_actor_delete(&world.play()->actors, &s->actor, world.play());
    }
}

TEST_F(ShopBuildings, TheClosedDoorTalkNamesTheStateOfTheShop) {
    const ShopMember* members[] = {&shop_member, &conveni_member, &super_member, &depart_member};
    // By shop state 0-6 for the shop, the convenience store, the supermarket and the store.
    const int16_t expected[4][7] = {
        {1997, 1997, 1997, 2008, 2001, 2009, 1997},
        {1998, 1998, 1997, 2008, 2002, 2009, 1997},
        {1999, 1999, 1999, 2008, 2003, 2009, 1999},
        {2000, 2000, 2000, 2008, 2004, 2009, 2000},
    };
    world.set_time(12, 0, 0, 5, 10);
    for (int m = 0; m < 4; m++)
        for (int state = 0; state < 7; state++)
            EXPECT_EQ(shop_closed_talk_message(*members[m], state), expected[m][state]) << m << " " << state;
    // The month's last day: before 6:00 each member's own; from 6:00 2006 before opening, else 2007.
    world.set_time(5, 59, 59, 5, 31);
    for (int m = 0; m < 4; m++)
        for (int state : {0, 3, 5}) EXPECT_EQ(shop_closed_talk_message(*members[m], state), expected[m][0]);
    world.set_time(6, 0, 0, 5, 31);
    for (const ShopMember* member : members) {
        EXPECT_EQ(shop_closed_talk_message(*member, 0), 2006);
        EXPECT_EQ(shop_closed_talk_message(*member, 1), 2007);
        EXPECT_EQ(shop_closed_talk_message(*member, 4), 2007);
    }
}

TEST_F(ShopBuildings, TheTalkStartsAtTheClosedDoorWithItsMessageAndColours) {
    world.set_time(7); // before opening: state 0
    StructureActor* shop = make(0x5804);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->action, kShopActionClosed);
    near(shop, -38, 42, 0x3000);
    world.frame();
    EXPECT_EQ(fakes.log.count("demo_queue_request(7)"), 0); // not facing the door
    near(shop, -38, 42, 0x6000);
    world.frame();
    ASSERT_EQ(fakes.log.count("demo_queue_request(7)"), 1);
    ASSERT_EQ(fakes.demo_actor, &shop->actor);
    static std::map<std::string, int32_t> words;
    words.clear();
    demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
    fakes.demo_start(&shop->actor, world.play());
    demo_talk_observer = nullptr;
    EXPECT_EQ(words["demo_set_talk_message"], 1997);
    EXPECT_EQ(words["demo_set_talk_camera"], 1);
    EXPECT_EQ(talk_window_rgba(words), (WindowRgba{145, 60, 40, 255}));
    EXPECT_TRUE(words.count("demo_set_talker_ready"));
    // Nothing more while the talk runs.
    fakes.demo_running = 1;
    world.frames(3);
    EXPECT_EQ(fakes.log.count("demo_queue_request(7)"), 1);
}

TEST_F(ShopBuildings, TheShopAndTheStoresPlayTheirOwnDoorSounds) {
    StructureActor* shop = make(0x5804, 6, 6); // noon: open at once
    ASSERT_NE(shop, nullptr);
    world.set_time(23); // closed for the day
    sounds();
    world.frame();
    EXPECT_EQ(shop->action, kShopActionClosing);
    EXPECT_EQ(frames_until_action(shop, kShopActionClosed), 30);
    EXPECT_EQ(sounds(), (std::vector<int>{8, 9}));

    world.set_time(12);
    StructureActor* store = make(0x5805, 8, 40);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->action, kShopActionClosed); // a store opens only as the player comes near
    near(store, -14 + 25, 76, 0x3000);
    world.frame();
    EXPECT_EQ(store->action, kShopActionOpening);
    EXPECT_EQ(sounds(), std::vector<int>{1099});
    frames_until_action(store, kShopActionOpen);
    near(store, 100, 100);
    world.frame();
    EXPECT_EQ(store->action, kShopActionClosing);
    frames_until_action(store, kShopActionClosed);
    EXPECT_EQ(sounds(), std::vector<int>{1100});
}

TEST_F(ShopBuildings, LightsFollowTheStateTheHourAndTheEntry) {
    world.set_time(23); // closed, night
    StructureActor* shop = make(0x5804, 6, 6);
    StructureActor* store = make(0x5805, 8, 40);
    ASSERT_TRUE(shop != nullptr && store != nullptr);
    EXPECT_FALSE(shop_lights_on(shop, shop_member));
    EXPECT_FALSE(shop_lights_on(store, conveni_member));
    shop->action = store->action = kShopActionEntering;
    EXPECT_TRUE(shop_lights_on(shop, shop_member));
    EXPECT_TRUE(shop_lights_on(store, conveni_member));
    fakes.event_flag_a_c_d = 1; // the player's shop event flag: only the open shop is lit
    EXPECT_FALSE(shop_lights_on(shop, shop_member));
    fakes.event_flag_a_c_d = 0;
    world.set_time(12); // open, day: the stores are lit by day, the shop only at night
    shop->action = store->action = kShopActionOpen;
    EXPECT_FALSE(shop_lights_on(shop, shop_member));
    EXPECT_TRUE(shop_lights_on(store, conveni_member));
}

TEST_F(ShopBuildings, ComingOutOfTheSupermarketTheDoorIsOpenAndClosesBehind) {
    const Vec3f home = at_unit(8, 8);
    // The player stands where the return exit puts it: the door spot, in whole units.
    world.place_player(static_cast<float>(static_cast<int>(home.x - 20.0f - 62.0f)),
                       static_cast<float>(static_cast<int>(home.z - 20.0f + 118.57f)));
    StructureActor* store = make(0x5806);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->action, kShopActionOpen);
    near(store, 0, 200);
    world.frame();
    EXPECT_EQ(store->action, kShopActionClosing);
}

TEST_F(ShopBuildings, TheStallOpensWithItsEventAndTakesTheUnitInFront) {
    // Units in front of the stall (one unit toward +z): a fallen coin turns into its item.
    fakes.pickup_results[50] = 0x2101;
    world.field().item(8, 10, 50);
    StructureActor* stall = make(kBrShopItem, 8, 8);
    ASSERT_NE(stall, nullptr);
    EXPECT_EQ(*field_item_ptr_at_unit(8, 10), 0xFFFF);
    EXPECT_EQ(common_data.save.lost_and_found[0], 0x2101);
    EXPECT_EQ(br_shop_open_test(stall), 1); // the sale's event flag 2 is clear
    EXPECT_EQ(stall->action, kBrActionClosed);
    fakes.event_flag_numbers.insert(2); // the sale's event flag
    EXPECT_EQ(br_shop_open_test(stall), 2);
    world.frame();
    EXPECT_EQ(stall->action, kBrActionOpening);
    // A snowman in front stays; a stall that goes gives the unit back empty.
    world.field().item(8, 42, 0xA009);
    StructureActor* second = make(kBrShopItem, 8, 40);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*field_item_ptr_at_unit(8, 42), 0xA009);
    m_actor_delete(&world.play()->actors, &second->actor, world.play());
    EXPECT_EQ(*field_item_ptr_at_unit(8, 42), 0);
}

TEST_F(ShopBuildings, AClosedStallTalksToAPlayerInFront) {
    StructureActor* stall = make(kBrShopItem, 8, 8);
    ASSERT_NE(stall, nullptr);
    ASSERT_EQ(stall->action, kBrActionClosed);
    // Beside the stall (a quarter turn off its front) nothing; in front of it the talk.
    near(stall, 120.0f, 0.0f);
    world.frame();
    EXPECT_FALSE(fakes.log.has("demo_queue_request(7)"));
    near(stall, 0.0f, 120.0f);
    world.frame();
    ASSERT_TRUE(fakes.log.has("demo_queue_request(7)"));
    ASSERT_EQ(fakes.demo_actor, &stall->actor);
    const TalkWords words = talk_words_of(fakes.demo_start, &stall->actor, world.play());
    EXPECT_EQ(words.at("demo_set_talk_message"), 2005);
    EXPECT_EQ(words.at("demo_set_talk_voiced"), 0);
    EXPECT_EQ(words.at("demo_set_talk_camera"), 1);
    EXPECT_EQ(talk_window_rgba(words), (WindowRgba{145, 60, 40, 255}));
}

TEST_F(ShopBuildings, AStallLeftByThePlayerClosesOnceItsDayHasPassed) {
    fakes.event_flag_numbers.insert(2); // the sale's event flag
    const Vec3f home = at_unit(8, 8);
    world.place_player(home.x, home.z + 100.0f); // just come out of it
    StructureActor* stall = make(kBrShopItem, 8, 8);
    ASSERT_NE(stall, nullptr);
    EXPECT_EQ(stall->action, kBrActionOpen);
    EXPECT_EQ(br_shop_open_test(stall), 2);
    world.set_time(0, 0, 1, 5, 11);
    EXPECT_EQ(br_shop_open_test(stall), 1);
}

} // namespace
