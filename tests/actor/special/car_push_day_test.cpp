// A day of the car-push event: the car stands on its unit, the host made beside it takes his
// place by it and invites the player, brings the player into the push position at the car,
// explains, counts the scripted A presses to a win while the car brightens and gleams, hands the
// reward over and records it; the host goes when the car goes.
#include "actor/special/ac_car_push_host.h"
#include "actor/special/car_push_record.h"
#include "actor/structure/event_structures.h"
#include "actor/structure/structure_service.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace orv::game_test;

constexpr uint16_t kFastRewards[3] = {0x2401, 0x2402, 0x2403};

PlayerActor* g_player = nullptr;
FakeNeighbours* g_fakes = nullptr;
Vec3f g_push_point{};

TEST(CarPushDay, TheHostBringsThePlayerToTheCarAndAWinIsRewardedAndRecorded) {
    ShopFloorRig rig;
    GoodsFixture goods;
    goods.list(2, 3, {kFastRewards[0], kFastRewards[1], kFastRewards[2]});
    goods.list(2, 0, {0x2411, 0x2412});
    install_car_push_host();
    m_actor_register_profile(car_profile.id, &car_profile);
    PlayState* play = rig.world.play();
    game_current_state = &play->state;
    structure_service_install();
    ASSERT_NE(service_table_pointers().structure, nullptr);
    car_push_rewards_store(car_push_rewards{});
    demo_board_clear();
    const uint16_t none = 0x24F0;
    std::memcpy(player_current() + kPrClothing + 2, &none, 2);
    for (int s = 0; s < 15; s++) player_pocket_set(player_current(), s, 0, 0);

    // Today is a day of the event.
    event_clear_active();
    const RtcDateTime& now = game_clock().now;
    const EventScheduleRow row{{1, 1, 0}, {12, 31, 23}, static_cast<uint8_t>(kCarPushEvent)};
    event_activate(static_cast<uint16_t>(now.month << 8 | now.day), &row);
    ASSERT_NE(event_entry(kCarPushEvent), nullptr);

    // The car on its unit, the player near it, the host made beside it.
    const Vec3f unit = at_unit(7, 5);
    Actor* car = service_table_pointers().structure->make_structure(play, kCarItem, -1, unit.x, unit.z);
    ASSERT_NE(car, nullptr);
    car->flags |= kActorInView; // the world draws no culling pass: the car stands in view
    rig.place_player(car->world.pos.x + 40.0f, car->world.pos.z + 160.0f);
    Actor* a =
        rig.spawn_character(kCarPushHostProfile, kCarPushHostId, car->world.pos.x - 60.0f, car->world.pos.z + 100.0f);
    ASSERT_NE(a, nullptr);
    car_push_host* h = car_push_host_of(a);
    EXPECT_EQ(a->world.pos.x, car->world.pos.x + 40.0f);
    EXPECT_EQ(a->world.pos.z, car->world.pos.z + 80.0f);
    rig.world.frame();
    EXPECT_EQ(h->car, car) << "the car watched from the second frame";
    EXPECT_EQ(h->think.state, kHostWait);
    ASSERT_NE(car_push_game_bytes(), nullptr);

    // The invitation: the player talks to him and hears 1825-1828, then 1843 (go to the car).
    rig.fakes.demo_start = nullptr;
    h->npc.talk_request(a, play);
    ASSERT_NE(rig.fakes.demo_start, nullptr);
    rig.fakes.demo_running = 1;
    rig.fakes.demo_start(a, play);
    EXPECT_GE(rig.talk_message, 1825);
    EXPECT_LE(rig.talk_message, 1828);
    EXPECT_EQ(h->npc.talk_start(a, play), 1);
    rig.window_waits(rig.talk_message);
    demo_board_set(4, 9, 1);
    EXPECT_EQ(h->npc.talk_end(a), 0);
    EXPECT_EQ(mMsg_get_window()->next_message, 1863);
    rig.fakes.demo_running = 0;
    EXPECT_EQ(h->npc.talk_end(a), 1);
    EXPECT_EQ(h->think.state, kHostBring);

    // He asks the player into the push position at the car; once there, he explains.
    g_player = rig.player();
    g_fakes = &rig.fakes;
    rig.player()->service_table.request_carried = [](PlayState*, const Vec3f* at, const Vec3f*, uint16_t, uint64_t,
                                                     int32_t priority) -> int32_t {
        g_push_point = *at;
        g_player->action = 84;
        g_fakes->player_action = 84;
        return priority == 19 ? 1 : 0;
    };
    for (int n = 0; n < 10 && h->think.state == kHostBring; n++) rig.world.frame();
    EXPECT_EQ(h->think.state, kHostExplain);
    EXPECT_EQ(g_push_point.x, car->world.pos.x);
    EXPECT_EQ(g_push_point.z, car->world.pos.z);
    rig.fakes.demo_start = nullptr;
    h->npc.talk_request(a, play);
    ASSERT_NE(rig.fakes.demo_start, nullptr);
    rig.fakes.demo_running = 1;
    rig.fakes.demo_start(a, play);
    EXPECT_EQ(rig.talk_message, 1835);
    EXPECT_EQ(rig.talk_camera, 8);
    EXPECT_EQ(h->npc.talk_start(a, play), 1);
    EXPECT_EQ(h->npc.talk_end(a), 0);
    rig.fakes.demo_running = 0;
    EXPECT_EQ(h->npc.talk_end(a), 1);
    EXPECT_EQ(h->think.state, kHostGame);

    // The game: A pressed on every frame; 100 presses win with time to spare.
    int frames = 0;
    for (; frames < 300 && h->think.state == kHostGame; frames++) {
        play->state.pads[0].on.buttons = 0x8000;
        rig.world.frame();
    }
    play->state.pads[0].on.buttons = 0;
    EXPECT_EQ(h->think.state, kHostResult);
    EXPECT_LE(frames, 110);
    car_push_game game{};
    ASSERT_TRUE(car_push_game_load(&game));
    EXPECT_EQ(game.press_count, 100);
    EXPECT_EQ(game.result, kCarPushFastWin);
    EXPECT_EQ(h->played, 1);
    EXPECT_EQ(car_tint(&game.press_count), structure_rgba(255, 255, 255, 255));
    // Pushed 100 times, the car gleams on its next move.
    rig.fakes.log.clear();
    rig.world.frame();
    EXPECT_FALSE(rig.fakes.log.starting("effect_make(90,").empty());

    // The result: the reward of list 3 picked at the continue code, handed over on the board's
    // signal, into the pockets, then recorded for this player.
    rig.fakes.demo_start = nullptr;
    h->npc.talk_request(a, play);
    ASSERT_NE(rig.fakes.demo_start, nullptr);
    rig.fakes.demo_running = 1;
    rig.fakes.demo_start(a, play);
    EXPECT_EQ(rig.talk_message, 1836);
    EXPECT_EQ(rig.talk_camera, 3);
    EXPECT_EQ(h->npc.talk_start(a, play), 1);
    rig.window_waits(1836);
    h->npc.talk_end(a);
    EXPECT_EQ(mMsg_get_window()->next_message, 1837);
    const uint16_t reward = h->reward;
    EXPECT_TRUE(reward == kFastRewards[0] || reward == kFastRewards[1] || reward == kFastRewards[2]) << reward;
    demo_board_set(4, 1, 2);
    h->npc.talk_end(a);
    EXPECT_EQ(demo_board_get(5, 0), reward);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_GE(player_pocket_find(player_current(), reward), 0);
    mMsg_get_window()->state = kMsgSuspended;
    h->npc.talk_end(a);
    const car_push_rewards r = car_push_rewards_load();
    EXPECT_EQ(r.count, 1);
    EXPECT_NE(player_id_equal_bool(r.player[0], player_current()), 0);
    EXPECT_EQ(r.reward[0], reward);
    rig.fakes.demo_running = 0;
    EXPECT_EQ(h->npc.talk_end(a), 1);
    EXPECT_EQ(h->think.state, kHostWait);

    // The next talk is one of the after-game lines.
    h->npc.talk_request(a, play);
    rig.fakes.demo_start(a, play);
    EXPECT_GE(rig.talk_message, 1865);
    EXPECT_LE(rig.talk_message, 1867);

    // The car asks to go; the host goes with it.
    m_actor_delete_request(car);
    rig.world.frames(3);
    EXPECT_EQ(m_actor_find_name(&play->actors, kCarItem, kPartStructures), nullptr);
    EXPECT_EQ(m_actor_find_name(&play->actors, kCarPushHostId, kPartVillagers), nullptr);
    structure_service_remove();
    event_clear_active();
    g_player = nullptr;
    g_fakes = nullptr;
}

} // namespace
