// The shop keeper of the two plain floors (profiles 66 and 48) on the shop counter's machine: the
// first process, the counter line he keeps to, following the player over his floor plan (only
// turning when the player is close or at the door), and the sale and code answers of his talks.
#include "actor/shop/ac_shop_owner.h"
#include "actor/shop/shop_counter.h"
#include "actor/shop/shop_keeper_floor.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "game/player_records.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

struct Keeper {
    int16_t profile;
    uint16_t name_id;
    float line;
    // A node's centre where he stands, and a point of another node far from it.
    float x, z, far_x, far_z;
};
constexpr Keeper kKeepers[] = {{kShopKeeperProfile, 0xD00A, 420.0f, 260.0f, 240.0f, 100.0f, 420.0f},
                               {kShopKeeperSmallProfile, 0xD008, 260.0f, 220.0f, 140.0f, 100.0f, 220.0f}};

constexpr int32_t kFile = 4219;

shop_counter_actor* spawn_keeper(ShopFloorRig& rig, const Keeper& k) {
    return rig.spawn(k.profile, k.name_id, k.x, k.z);
}

TEST(ShopKeeper, FirstProcessAndTheCounterLine) {
    for (const Keeper& k : kKeepers) {
        for (int16_t argument : {0, -1}) {
            ShopFloorRig rig;
            scene_door_data.argument = argument;
            PlayState* p = rig.world.play();
            Actor* a = m_actor_spawn(&p->actors, p, k.profile, k.x, 0, k.z, 0, 0, 0, 1, 1, -1, k.name_id, -1, 255, -1);
            ASSERT_NE(a, nullptr) << k.profile;
            EXPECT_EQ(a->name_id, k.name_id);
            EXPECT_EQ(shop_of(a)->state.process, argument == -1 ? kShopStand : 0) << k.profile;
        }
        // Walking in beyond the line: z is set back to it and the talk's end follows at once.
        ShopFloorRig rig;
        shop_counter_actor* keeper = spawn_keeper(rig, k);
        ASSERT_NE(keeper, nullptr);
        shop_set_process(keeper, rig.world.play(), kOwnerWalkIn);
        shop_base(keeper)->world.pos.z = k.line - 5.0f;
        rig.fakes.demo_running = 1;
        rig.step(keeper);
        EXPECT_EQ(keeper->state.process, kOwnerWalkIn) << k.profile;
        shop_base(keeper)->world.pos.z = k.line + 12.0f;
        rig.step(keeper);
        EXPECT_EQ(shop_base(keeper)->world.pos.z, k.line) << k.profile;
        EXPECT_EQ(keeper->state.process, kOwnerTalkEnd) << k.profile;
    }
}

TEST(ShopKeeper, FollowsOverHisFloorPlan) {
    for (const Keeper& k : kKeepers) {
        struct Case {
            const char* name;
            float player_x, player_z;
            int32_t process;
        };
        const Case cases[] = {
            {"within 60", k.x + 40.0f, k.z + 20.0f, kShopStand},
            {"far, another node", k.far_x, k.far_z, kShopGoRun},
            {"at the door", k.x, k.profile == kShopKeeperProfile ? 445.0f : 285.0f, kShopStand},
        };
        for (const Case& c : cases) {
            ShopFloorRig rig;
            shop_counter_actor* keeper = spawn_keeper(rig, k);
            ASSERT_NE(keeper, nullptr);
            Actor* a = shop_base(keeper);
            rig.place_player(c.player_x, c.player_z);
            const float dx = c.player_x - k.x, dz = c.player_z - k.z;
            a->player_dist_xz = std::sqrt(dx * dx + dz * dz);
            keeper->own_zone = keeper->member->zone_of(keeper, k.x, k.z);
            keeper->player_zone = keeper->member->zone_of(keeper, c.player_x, c.player_z);
            // The door tests read the keeper's node: put him on a door node for that case.
            if (c.process == kShopStand && c.player_z > k.line)
                keeper->own_zone = k.profile == kShopKeeperProfile ? 24 : 3;
            keeper->talk_delay = -1;
            keeper->state.process = kShopStand;
            EXPECT_EQ(shop_idle_choice(keeper, rig.world.play()), c.process) << k.profile << " " << c.name;
            if (c.process == kShopGoRun) {
                const uint8_t next = keeper->member->route(keeper, keeper->own_zone, keeper->player_zone);
                EXPECT_EQ(keeper->target_zone, next) << k.profile;
                EXPECT_NE(next, keeper->own_zone) << k.profile;
            }
        }
        // Within 60 he stays where he is and only turns toward the player.
        ShopFloorRig rig;
        shop_counter_actor* keeper = spawn_keeper(rig, k);
        ASSERT_NE(keeper, nullptr);
        Actor* a = shop_base(keeper);
        shop_set_process(keeper, rig.world.play(), kShopStand);
        a->shape_angle.y = a->world.angle.y = 0;
        rig.place_player(k.x + 40.0f, k.z + 20.0f);
        for (int i = 0; i < 10; i++) rig.world.frame();
        EXPECT_EQ(keeper->state.process, kShopStand) << k.profile;
        EXPECT_NEAR(a->world.pos.x, k.x, 0.01f) << k.profile;
        EXPECT_NEAR(a->world.pos.z, k.z, 0.01f) << k.profile;
        EXPECT_GT(a->shape_angle.y, 0) << k.profile;
    }
}

TEST(ShopKeeper, SaleAnswers) {
    for (const Keeper& k : kKeepers) {
        struct Case {
            const char* name;
            uint16_t item;
            uint8_t condition;
            int weekday;
            int32_t message, process;
        };
        // A present is told apart before anything else, turnips on a Sunday among them.
        const Case cases[] = {
            {"turnips on Sunday", 0x2F00, 0, 0, 4255, kShopTalkEnd},
            {"spoiled turnips", 0x2F03, 0, 3, 4275, kShopWorthless},
            {"wrapped turnips on Sunday", 0x2F01, 2, 0, 4276, kShopMainMenu},
            {"wrapped spoiled turnips", 0x2F03, 2, 3, 4276, kShopMainMenu},
        };
        for (const Case& c : cases) {
            ShopFloorRig rig;
            shop_counter_actor* keeper = spawn_keeper(rig, k);
            ASSERT_NE(keeper, nullptr);
            player_pocket_set(player_current(), 1, c.item, c.condition);
            game_clock().now.weekday = static_cast<uint8_t>(c.weekday);
            submenu_manager& menu = rig.world.play()->submenu;
            menu.handover_count = 1;
            menu.handover_list[0].item = c.item;
            menu.handover_list[0].slot = 1;
            shop_set_process(keeper, rig.world.play(), kShopSellJudge);
            rig.step(keeper);
            EXPECT_EQ(mMsg_get_window()->next_message, c.message) << k.profile << " " << c.name;
            EXPECT_EQ(keeper->state.process, c.process) << k.profile << " " << c.name;
        }
        // A sale that takes the wallet to exactly 99,999 makes one 30,000-bell bag.
        ShopFloorRig rig;
        shop_counter_actor* keeper = spawn_keeper(rig, k);
        ASSERT_NE(keeper, nullptr);
        player_pocket_set(player_current(), 0, 0x2503, 0);
        set_current_wallet(98'999);
        keeper->selection[0] = {0x2503, 0};
        keeper->selection_count = 1;
        keeper->quantity = 1;
        shop_set_process(keeper, rig.world.play(), kShopSellConfirm);
        keeper->sale_total = 1'000;
        keeper->remembered_message = kFile + 27;
        rig.window_waits(kFile + 27, 0);
        rig.step(keeper);
        EXPECT_EQ(current_wallet(), 69'999) << k.profile;
        EXPECT_EQ(player_pocket_item(player_current(), 0), 8450) << k.profile;
        EXPECT_EQ(mMsg_get_window()->next_message, 4257) << k.profile;
        // The bag's line leads on to the "sell more?" question, 4247, which is answered in 23.
        ASSERT_EQ(keeper->state.process, 22) << k.profile;
        demo_board_set(4, 9, 1);
        rig.window_waits(4257, 0);
        rig.step(keeper);
        ASSERT_EQ(keeper->state.process, kShopSellMore) << k.profile;
        rig.window_waits(4247, 0);
        rig.step(keeper);
        EXPECT_EQ(keeper->state.process, 17) << k.profile;
    }
}

// The try-on's answers over clothes, a carpet and wallpaper: 0 shows them, 1 declines, 2 ends
// the talk with the keeper's own line.
TEST(ShopKeeper, TryOnThirdAnswerSaysItsLineAndEndsTheTalk) {
    for (const Keeper& k : kKeepers) {
        for (uint16_t goods : {uint16_t{0x2401}, uint16_t{0x2603}, uint16_t{0x2703}}) {
            ShopFloorRig rig;
            shop_counter_actor* keeper = spawn_keeper(rig, k);
            ASSERT_NE(keeper, nullptr);
            keeper->goods = goods;
            keeper->goods_unit_x = 6;
            keeper->goods_unit_z = 2;
            shop_set_process(keeper, rig.world.play(), kShopTryOn);
            rig.window_waits(goods == 0x2401 ? 4237 : 4259, 2);
            rig.step(keeper);
            EXPECT_EQ(mMsg_get_window()->next_message, 4250) << k.profile << " " << goods;
            EXPECT_EQ(keeper->state.process, kShopNoPurchase) << k.profile << " " << goods;
            EXPECT_EQ(keeper->preview_active, 0) << k.profile << " " << goods;
        }
    }
}

// Each wallpaper or carpet he shows turns the camera to the room's wall or floor and, once the
// preview ends, back to the player: a second preview in the same visit turns it again.
TEST(ShopKeeper, EveryRoomPreviewTurnsTheCameraAndBack) {
    const Keeper& k = kKeepers[0];
    ShopFloorRig rig;
    shop_counter_actor* keeper = spawn_keeper(rig, k);
    ASSERT_NE(keeper, nullptr);
    PlayState* play = rig.world.play();
    rig.place_player(160.0f, 240.0f);
    for (uint16_t goods : {uint16_t{0x2703}, uint16_t{0x2603}, uint16_t{0x2705}}) {
        SCOPED_TRACE(testing::Message() << "goods " << goods);
        keeper->goods = goods;
        shop_set_process(keeper, play, kShopTryOn);
        rig.window_waits(4259, 0);
        rig.step(keeper);
        ASSERT_EQ(keeper->preview_active, 1);
        for (int n = 0; n < 40; n++) play_camera_step(play);
        EXPECT_EQ(play->camera.mode, 10) << "the camera holds the preview's view";
        EXPECT_NEAR(play->camera.center.x, 160.0f, 0.5f);
        shop_set_process(keeper, play, kShopNoPurchase);
        for (int n = 0; n < 60; n++) play_camera_step(play);
        EXPECT_EQ(play->camera.mode, 1) << "the camera is back with the player";
    }
}

// Turning round toward the player he still answers: goods pressed at, or the player at the exit.
TEST(ShopKeeper, AnswersThePlayerWhileTurningRound) {
    for (const Keeper& k : kKeepers) {
        struct Case {
            const char* name;
            bool press_at_goods;
            uint16_t front_item;
            int32_t process;
        };
        const Case cases[] = {
            {"goods pressed at", true, 0, kShopFaceAround},
            {"at the exit", false, 0x4081, kShopFarewell},
        };
        for (const Case& c : cases) {
            ShopFloorRig rig;
            shop_counter_actor* keeper = spawn_keeper(rig, k);
            ASSERT_NE(keeper, nullptr);
            rig.shop->goods[{5, 2}] = 0x2401;
            PlayerActor* p = rig.player();
            p->front_position[0] = 5 * 40 + 10;
            p->front_position[2] = 2 * 40 + 30;
            p->action_button_pressed = c.press_at_goods ? 1 : 0;
            p->front_item = c.front_item;
            shop_set_process(keeper, rig.world.play(), kShopFaceAround);
            Actor* a = shop_base(keeper);
            a->world.angle.y = a->shape_angle.y = 0;
            keeper->player_angle = static_cast<int16_t>(0x8000);
            rig.fakes.log.clear();
            rig.step(keeper);
            EXPECT_EQ(keeper->state.process, c.process) << k.profile << " " << c.name;
            if (c.press_at_goods) {
                EXPECT_EQ(rig.fakes.log.starting("demo_queue_request"),
                          (std::vector<std::string>{"demo_queue_request(8)", "demo_queue_request(7)"}))
                    << k.profile;
                EXPECT_EQ(keeper->goods, 0x2401) << k.profile;
            }
        }
    }
}

// The steps waiting for the text's signal go on only once the window waits at its continue
// point too.
TEST(ShopKeeper, SignalStepsWaitForTheWindow) {
    for (const Keeper& k : kKeepers) {
        for (int32_t process : {16, 22, 25, 30, 41, 46, 52}) {
            ShopFloorRig rig;
            shop_counter_actor* keeper = spawn_keeper(rig, k);
            ASSERT_NE(keeper, nullptr);
            shop_set_process(keeper, rig.world.play(), process);
            demo_board_set(4, 9, 1);
            rig.step(keeper);
            EXPECT_EQ(keeper->state.process, process) << k.profile;
            EXPECT_EQ(demo_board_get(4, 9), 1) << k.profile << " " << process;
            rig.window_waits(4219, 0);
            rig.step(keeper);
            EXPECT_EQ(keeper->state.process, process + 1) << k.profile;
            EXPECT_EQ(demo_board_get(4, 9), 0) << k.profile << " " << process;
        }
        // The thanks for a bonus purchase: the day's ordinal and one of three lines, then the end.
        ShopFloorRig rig;
        shop_counter_actor* keeper = spawn_keeper(rig, k);
        ASSERT_NE(keeper, nullptr);
        shop_set_process(keeper, rig.world.play(), kShopPaidBonus);
        demo_board_set(4, 9, 1);
        rig.step(keeper);
        EXPECT_EQ(keeper->state.process, kShopPaidBonus) << k.profile;
        rig.window_waits(4219 + 51, 0);
        rig.step(keeper);
        EXPECT_EQ(keeper->state.process, kShopTalkEnd) << k.profile;
        const int32_t line = mMsg_get_window()->next_message;
        EXPECT_TRUE(line >= 4272 && line <= 4274) << k.profile << " " << line;
    }
}

// Trying again after a wrong code opens the entry window empty.
TEST(ShopKeeper, RetriedCodeIsTypedIntoAnEmptyWindow) {
    for (const Keeper& k : kKeepers) {
        ShopFloorRig rig;
        shop_counter_actor* keeper = spawn_keeper(rig, k);
        ASSERT_NE(keeper, nullptr);
        std::memset(keeper->code_text, 'A', sizeof keeper->code_text);
        shop_set_process(keeper, rig.world.play(), 56);
        keeper->remembered_message = 15883;
        rig.window_waits(15883, 0);
        rig.step(keeper);
        ASSERT_EQ(keeper->state.process, 53) << k.profile;
        for (int i = 0; i < 30 && keeper->state.process == 53; i++) {
            rig.msgs.frame(rig.world.play());
            rig.step(keeper);
        }
        ASSERT_EQ(keeper->state.process, 54) << k.profile;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(keeper->code_text), sizeof keeper->code_text),
                  std::string(sizeof keeper->code_text, ' '))
            << k.profile;
    }
}

TEST(ShopKeeper, ThreeCodesRedeemedAnswer15893) {
    for (const Keeper& k : kKeepers) {
        for (int redeemed : {2, 3}) {
            ShopFloorRig rig;
            shop_counter_actor* keeper = spawn_keeper(rig, k);
            ASSERT_NE(keeper, nullptr);
            for (int i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, 0, 0);
            common_data.rt.codes_redeemed = static_cast<uint8_t>(redeemed);
            shop_set_process(keeper, rig.world.play(), kShopSecondMenu);
            demo_board_set(4, 9, 1);
            rig.window_waits(15570 + 309, 2);
            rig.step(keeper);
            EXPECT_EQ(mMsg_get_window()->next_message, redeemed == 3 ? 15893 : 15882) << k.profile;
            EXPECT_EQ(keeper->state.process, redeemed == 3 ? kShopMainMenu : kShopCodeReadStart) << k.profile;
        }
    }
}

} // namespace
