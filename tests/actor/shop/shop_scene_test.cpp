// A visit to the shop, frame by frame through the owner's own move: the player presses A at the
// goods and buys them, sells a pocket item at the counter, and is seen out at the exit.
#include "actor/shop/ac_shop_owner.h"
#include "actor/shop/shop_counter.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_goods.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/player_records.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

constexpr int32_t kOwnerFile = 4219; // the owner's file messages 0-99 in the archive

TEST(ShopScene, BuySellAndLeave) {
    ShopFloorRig rig;
    uint16_t prices[8] = {4'000, 3, 64'000, 0, 0, 1'000, 0, 0};
    goods_install_category_prices(5, prices, 8);
    scene_door_data.argument = -1; // straight to standing
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 100);
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(owner->state.process, kShopStand);
    uint8_t* record = player_current();
    set_current_wallet(5'000);
    player_pocket_set(record, 0, 0x2500, 0);
    rig.shop->goods[{6, 2}] = 0x2505;
    rig.place_player(300, 150);
    PlayerActor* p = rig.player();
    message_window* w = mMsg_get_window();

    // A at the goods: a goods talk is asked for, its opener names them at their price.
    p->front_position[0] = 6 * 40 + 20;
    p->front_position[2] = 2 * 40 + 20;
    p->action_button_pressed = 1;
    rig.fakes.log.clear();
    rig.world.frame();
    p->action_button_pressed = 0;
    EXPECT_EQ(rig.fakes.log.count("demo_queue_request(8)"), 1);
    EXPECT_EQ(owner->goods, 0x2505);
    shop_goods_opener(shop_base(owner), rig.world.play());
    EXPECT_EQ(rig.talk_message, kOwnerFile + 30);
    EXPECT_EQ(owner->price, 1'000);

    // The talk runs: the owner faces the player and takes the goods talk.
    rig.fakes.demo_running_types = {8};
    demo_record.talker_ready = 0;
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopGoodsTalk);
    EXPECT_EQ(demo_record.talker_ready, 1);
    demo_board_set(4, 9, 1);
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopBuyOrNot);
    rig.window_waits(kOwnerFile + 30, 0);
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopPurchase);
    demo_board_set(4, 9, 1);
    rig.window_waits(kOwnerFile + 30, 0);
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopPaid);
    EXPECT_EQ(w->next_message, kOwnerFile + 34);
    EXPECT_EQ(player_pocket_item(record, 1), 0x2505);
    EXPECT_EQ(current_wallet(), 4'000);
    EXPECT_TRUE(rig.fakes.log.has("sell_at_unit(6,2)"));
    rig.fakes.demo_running_types.clear();
    rig.fakes.demo_running = 0;
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopStand);

    // At the counter: sell the first pocket item.
    rig.fakes.demo_running_types = {7};
    demo_record.talker_ready = 0;
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopMainMenu);
    demo_board_set(4, 9, 1);
    rig.window_waits(kOwnerFile + 23, 0);
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopSellStart);
    EXPECT_EQ(w->next_message, kOwnerFile + 26);
    demo_board_set(4, 9, 1);
    rig.world.frame();
    EXPECT_EQ(owner->state.process, 17);
    w->state = kMsgSuspended;
    rig.world.frame();
    EXPECT_EQ(owner->state.process, 18);
    submenu_manager& menu = rig.world.play()->submenu;
    menu.handover_list[0] = {0x2500, 0, 0};
    menu.handover_count = 1;
    menu.menu_open = 0;
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopSellJudge);
    w->state = kMsgWaiting;
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopSellConfirm);
    EXPECT_EQ(owner->sale_total, 1'000);
    rig.window_waits(kOwnerFile + 27, 0);
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopSellMore);
    EXPECT_EQ(player_pocket_item(record, 0), 0);
    EXPECT_EQ(current_wallet(), 5'000);
    rig.window_waits(kOwnerFile + 28, 1);
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopTalkEnd);
    EXPECT_EQ(owner->remembered_message, kOwnerFile + 21);
    rig.fakes.demo_running_types.clear();
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopStand);

    // At the exit the owner sees the player out.
    p->front_item = 0x4081;
    rig.world.frame();
    EXPECT_EQ(owner->state.process, kShopFarewell);
    rig.fakes.log.clear();
    rig.world.frame();
    EXPECT_EQ(rig.fakes.log.count("demo_queue_request(8)"), 1);
    p->front_item = 0;
    goods_install_category_prices(5, nullptr, 0);
}

} // namespace
