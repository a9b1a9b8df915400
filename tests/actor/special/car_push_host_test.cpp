// The car-push game's host: the game's presses against the timer (a win with exactly 360 frames
// left is late, with 361 fast, a time-out ends it), the push power, the invitation by pockets,
// played game and recorded reward, the reward drawn unlike the earlier ones and recorded for
// three players, the time-out's relocation flag with no item, and each visit of the car push
// starting with no player rewarded whatever the visits before it left in the event data.
#include "actor/special/ac_car_push_host.h"
#include "actor/special/ac_tent_shop.h"
#include "actor/special/car_push_record.h"
#include "actor/special/tent_shop_record.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"
#include "support/game/event_town.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

using namespace orv::game_test;

constexpr uint16_t kFastRewards[3] = {0x2401, 0x2402, 0x2403};
constexpr uint16_t kLateRewards[2] = {0x2411, 0x2412};

struct HostRig : ShopFloorRig {
    GoodsFixture goods;
    car_push_host* h = nullptr;
    Actor* a = nullptr;

    HostRig() {
        install_car_push_host();
        goods.list(2, 3, {kFastRewards[0], kFastRewards[1], kFastRewards[2]});
        goods.list(2, 0, {kLateRewards[0], kLateRewards[1]});
        car_push_rewards_store(car_push_rewards{});
        demo_board_clear();
        game_current_state = &world.play()->state;
        wear(0x24F0); // on no list
    }
    static void wear(uint16_t item) { std::memcpy(player_current() + kPrClothing + 2, &item, 2); }
    ~HostRig() { demo_board_clear(); }
    bool make() {
        a = spawn_character(kCarPushHostProfile, kCarPushHostId, 300.0f, 300.0f);
        h = a != nullptr ? car_push_host_of(a) : nullptr;
        return h != nullptr;
    }
    PlayState* play() { return world.play(); }
    car_push_game game() {
        car_push_game g{-1, -1};
        car_push_game_load(&g);
        return g;
    }
    void step() { h->think.step(a, play()); }
    void press(bool down) { play()->state.pads[0].on.buttons = down ? 0x8000 : 0; }
    void run() { h->think.talk_proc(a, play()); }
    bool in(int32_t n) {
        const SpecialProc now = h->think.talk_proc;
        car_push_host_set_talk(a, n);
        const bool same = h->think.talk_proc == now;
        h->think.talk_proc = now;
        return same;
    }
    int32_t next() { return mMsg_get_window()->next_message; }
    // The invitation as the demo manager starts it; the message it set.
    int32_t invite() {
        talk_message = -1;
        car_push_host_invitation(a, play());
        return talk_message;
    }
};

TEST(CarPushHost, OpensTheGameSlotWithATimeOutAndStandsBesideTheCar) {
    HostRig rig;
    ASSERT_TRUE(rig.make());
    const car_push_game g = rig.game();
    EXPECT_EQ(g.result, kCarPushTimeOut);
    EXPECT_EQ(rig.h->think.state, kHostWait);
}

TEST(CarPushHost, HundredPressesWinFastWithMoreThan360FramesLeftLateOtherwiseTimeOutLoses) {
    const struct {
        int16_t timer_before; // the timer loses one frame step before the test
        int32_t presses_before;
        bool pressed;
        int32_t result; // -1: the game goes on
    } cases[] = {
        {362, 99, true, kCarPushFastWin}, // 361 left
        {361, 99, true, kCarPushLateWin}, // exactly 360 left
        {2, 99, true, kCarPushLateWin},   // 1 left
        {1, 99, true, kCarPushTimeOut},   // the timer runs out first
        {1, 50, false, kCarPushTimeOut},
        {500, 98, true, -1}, // 99 presses
        {500, 99, false, -1},
    };
    for (const auto& c : cases) {
        HostRig rig;
        ASSERT_TRUE(rig.make());
        car_push_host_set_state(rig.a, rig.play(), kHostGame);
        EXPECT_EQ(rig.h->timer, kCarPushTimer);
        EXPECT_EQ(rig.game().press_count, 0);
        rig.h->timer = c.timer_before;
        car_push_game_store({c.presses_before, kCarPushTimeOut});
        rig.press(c.pressed);
        rig.step();
        const std::string what = std::to_string(c.timer_before) + "/" + std::to_string(c.presses_before);
        EXPECT_EQ(rig.game().press_count, c.presses_before + (c.pressed ? 1 : 0)) << what;
        EXPECT_EQ(rig.h->timer, c.timer_before - 1) << what;
        if (c.result < 0) {
            EXPECT_EQ(rig.h->think.state, kHostGame) << what;
            continue;
        }
        EXPECT_EQ(rig.game().result, c.result) << what;
        EXPECT_EQ(rig.h->think.state, kHostResult) << what;
        EXPECT_EQ(rig.h->played, 1) << what;
    }
}

TEST(CarPushHost, PowerRisesByPressesToItsCapAndFallsEachFrameWithout) {
    HostRig rig;
    ASSERT_TRUE(rig.make());
    rig.player()->action = 84;
    car_push_host_set_state(rig.a, rig.play(), kHostGame);
    const struct {
        bool pressed;
        float power;
    } frames[] = {{true, 0.61f},  {true, 1.22f},  {true, 1.83f}, {true, 2.25f}, {true, 2.25f},
                  {false, 2.18f}, {false, 2.11f}, {true, 2.25f}, {false, 2.18f}};
    for (const auto& f : frames) {
        rig.press(f.pressed);
        rig.step();
        EXPECT_NEAR(rig.h->power, f.power, 1e-4f);
        EXPECT_NEAR(rig.player()->anime_main.frame.speed, f.power, 1e-4f) << "the push follows the power";
    }
    // Without presses the power reaches 0 and stays there.
    rig.press(false);
    for (int n = 0; n < 40; n++) rig.step();
    EXPECT_EQ(rig.h->power, 0.0f);
}

TEST(CarPushHost, FullPocketsAreNotInvitedToPlay) {
    const struct {
        bool pockets_full;
        int32_t action;
        int32_t message;
        int32_t process;
        int32_t after;
    } cases[] = {
        {true, 7, -1, kHostTalkTurn, kHostWait},
        {false, 7, 1863, kHostTalkTurn, kHostBring},        // index 19
        {false, 65, 1868, kHostTalkWaitAnswer, kHostBring}, // index 26 in the talk hold
    };
    for (const auto& c : cases) {
        HostRig rig;
        ASSERT_TRUE(rig.make());
        uint8_t* me = player_current();
        for (int s = 0; s < 15; s++) player_pocket_set(me, s, c.pockets_full ? 0x2101 : 0, 0);
        rig.fakes.player_action = c.action;
        rig.invite();
        EXPECT_TRUE(rig.in(kHostTalkAnswer));
        rig.window_waits(1825);
        mMsg_get_window()->next_message = -1;
        demo_board_set(4, 9, 1);
        rig.run();
        EXPECT_EQ(demo_board_get(4, 9), 0);
        EXPECT_TRUE(rig.in(c.process)) << c.pockets_full << " " << c.action;
        EXPECT_EQ(rig.h->think.param[1], c.after);
        if (c.message > 0) EXPECT_EQ(rig.next(), c.message);
    }
}

TEST(CarPushHost, InvitationsByPlayedGameFormFlagAndRecordedReward) {
    ScriptedRandom random;
    {
        // After a game in the life of the host every talk is 1865-1867.
        HostRig rig;
        ASSERT_TRUE(rig.make());
        rig.h->played = 1;
        for (const auto& [r, message] : {std::pair{0.0f, 1865}, {0.4f, 1866}, {0.9f, 1867}}) {
            random.queue({r});
            EXPECT_EQ(rig.invite(), message) << r;
            EXPECT_EQ(rig.h->think.param[1], kHostWait);
            EXPECT_TRUE(rig.in(kHostTalkTurn));
        }
    }
    {
        // A new player: 1825-1828, 1829-1832 for form 1, 1833 once someone has played today.
        HostRig rig;
        ASSERT_TRUE(rig.make());
        uint8_t* me = player_current();
        random.queue({0.3f});
        EXPECT_EQ(rig.invite(), 1826);
        EXPECT_EQ(rig.h->think.param[1], kHostBring);
        EXPECT_EQ(rig.h->npc.chat_cooldown, -1.0f);
        EXPECT_TRUE(rig.in(kHostTalkAnswer));
        me[0x14] = 1;
        random.queue({0.8f});
        EXPECT_EQ(rig.invite(), 1832);
        event_flag_set(0xC0000000u);
        rig.fakes.event_flag_numbers.insert(0xC0000000u);
        EXPECT_EQ(rig.invite(), 1833);
    }
    {
        // A recorded player hears of the reward: 1842 for a list-3 reward, 1843 for another.
        for (const auto& [reward, message] : {std::pair{kFastRewards[1], 1842}, {kLateRewards[0], 1843}}) {
            HostRig rig;
            ASSERT_TRUE(rig.make());
            car_push_rewards r{};
            std::memcpy(r.player[0], player_current(), 20);
            r.reward[0] = reward;
            r.count = 1;
            car_push_rewards_store(r);
            EXPECT_EQ(rig.invite(), message);
            EXPECT_EQ(rig.h->think.param[1], kHostWait);
        }
    }
    {
        // Wearing a list-3 item the second table speaks: index 1 is 1845.
        HostRig rig;
        ASSERT_TRUE(rig.make());
        HostRig::wear(kFastRewards[2]);
        random.queue({0.3f});
        EXPECT_EQ(rig.invite(), 1845);
    }
}

TEST(CarPushHost, ATimeOutSetsTheRelocationFlagAndGivesNothing) {
    HostRig rig;
    ASSERT_TRUE(rig.make());
    car_push_game_store({40, kCarPushTimeOut});
    car_push_host_set_talk(rig.a, kHostTalkReward);
    rig.window_waits(1850);
    rig.run();
    EXPECT_TRUE(rig.fakes.log.has("event_set_flags(76,64)"));
    EXPECT_EQ(rig.h->reward, 0);
    EXPECT_EQ(rig.next(), 1841); // index 16
    EXPECT_TRUE(rig.in(kHostTalkTurn));
    EXPECT_EQ(car_push_rewards_load().count, 0);
}

int g_draws = 0;

TEST(CarPushHost, RewardsDifferAndThreePlayersAreRecorded) {
    HostRig rig;
    ASSERT_TRUE(rig.make());
    // The first two draws take the list's first item, the later ones go round the list: only the
    // recorded rewards make the second player's differ from the first's.
    g_draws = 0;
    random_set_source([] {
        const int n = g_draws++;
        return n < 2 ? 0.0f : static_cast<float>(n % 3) / 3.0f + 0.1f;
    });
    std::set<uint16_t> rewards;
    const uint16_t ids[4] = {0x3001, 0x3002, 0x3003, 0x3004};
    for (int n = 0; n < 4; n++) {
        uint8_t* me = make_town_player(n, "Pat", ids[n], true);
        common_data.rt.player_no = static_cast<uint8_t>(n);
        HostRig::wear(0x24F0);
        for (int s = 0; s < 15; s++) player_pocket_set(me, s, 0, 0);
        const std::string who = "player " + std::to_string(n);
        car_push_game_store({100, kCarPushFastWin});
        car_push_host_set_talk(rig.a, kHostTalkReward);
        rig.window_waits(1850);
        rig.run();
        EXPECT_EQ(rig.next(), 1837) << who; // index 12
        EXPECT_TRUE(rig.in(kHostTalkHand)) << who;
        const uint16_t reward = rig.h->reward;
        if (n < 3) EXPECT_TRUE(rewards.insert(reward).second) << who << " got an earlier reward";
        // The hand-over on the board's signal: the reward into the pockets.
        rig.run();
        EXPECT_TRUE(rig.in(kHostTalkHand));
        demo_board_set(4, 1, 2);
        rig.run();
        EXPECT_EQ(demo_board_get(5, 0), reward);
        EXPECT_EQ(demo_board_get(5, 1), 7);
        EXPECT_EQ(demo_board_get(5, 2), 1);
        EXPECT_GE(player_pocket_find(me, reward), 0) << who;
        EXPECT_TRUE(rig.in(kHostTalkRecord));
        // Recorded once the window is suspended and no hand-over runs.
        mMsg_get_window()->state = kMsgSuspended;
        rig.shop->handover.giver = rig.a;
        rig.run();
        EXPECT_TRUE(rig.in(kHostTalkRecord));
        rig.shop->handover.giver = nullptr;
        rig.run();
        EXPECT_TRUE(rig.in(kHostTalkTurn));
        const car_push_rewards r = car_push_rewards_load();
        EXPECT_EQ(r.count, std::min(n + 1, 3)) << who;
        if (n < 3) {
            EXPECT_NE(player_id_equal_bool(r.player[n], me), 0) << who;
            EXPECT_EQ(r.reward[n], reward) << who;
        }
        demo_board_clear();
    }
    random_set_source(nullptr);
    EXPECT_EQ(rewards.size(), 3u);
}

// A fast win of the current player at the host: the reward drawn, handed over and recorded.
void win_and_record(HostRig& rig) {
    car_push_game_store({100, kCarPushFastWin});
    car_push_host_set_talk(rig.a, kHostTalkReward);
    rig.window_waits(1850);
    rig.run();
    demo_board_set(4, 1, 2);
    rig.run();
    mMsg_get_window()->state = kMsgSuspended;
    rig.run();
    EXPECT_TRUE(rig.in(kHostTalkTurn));
    demo_board_clear();
}

// The host invites the player to play (1825-1833, the answer's talk) instead of telling of a
// reward recorded (1842 or 1843).
bool invited_to_play(HostRig& rig) {
    const int32_t message = rig.invite();
    return message >= 1825 && message <= 1833 && rig.in(kHostTalkAnswer);
}

// The rewards are the tail of the event data, which each visitor keeps as its own record: a new
// visit period clears it, so a car push after another car push, or after a travelling sale that
// filled the tail with its buyers and goods, invites last time's winner anew and records the win.
TEST(CarPushHost, EachVisitOfTheCarPushStartsWithNoPlayerRewarded) {
    ScriptedRandom random;
    struct Case {
        const char* name;
        RtcDateTime start;
        bool sale_first; // the day after the fourth Thursday of November brings the sale
    };
    // From 21 April 2003 the calendar chooses the car push (24 April), the item trader (30 April),
    // then the car push again (3 May); in 2004 the sale of 26 November is followed by the car
    // push (1 December).
    const Case cases[] = {
        {"a car push before", rtc_at(2003, 4, 20, 9), false},
        {"a sale before", rtc_at(2004, 11, 25, 9), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostRig rig;
        uint8_t* me = make_town_player(0, "Pat", 0x3001, true);
        common_data.rt.player_no = 0;
        common_data.rt.player_record = me;
        HostRig::wear(0x24F0);
        for (int s = 0; s < 15; s++) player_pocket_set(me, s, 0, 0);
        EventSaveArea& calendar = event_save_area();
        calendar = EventSaveArea{};
        RtcDateTime today = c.start;
        set_game_now(today);
        if (c.sale_first) {
            // A visit of 79 has run out: the next morning's scene start chooses the sale.
            calendar.visitor = 79;
            calendar.dates[3] = 11 << 8 | 20;
            calendar.dates[4] = 11 << 8 | 23;
            calendar.dates[5] = 11 << 8 | 24;
            event_visit_year() = 2004;
            ASSERT_TRUE(days_until_visit(today, 75));
            ASSERT_EQ(calendar.dates[4], 11 << 8 | 26);
            // The player buys the sale's first good.
            ASSERT_NE(tent_shop()->goods[0], 0);
            tent_shop_record_sale(tent_shop()->goods[0]);
            ASSERT_NE(player_id_equal_bool(tent_shop()->buyer[0], me), 0);
            ASSERT_NE(tent_shop()->goods[2], 0);
        } else {
            // The first car push: the player wins and is recorded.
            ASSERT_TRUE(days_until_visit(today, 76));
            ASSERT_EQ(calendar.dates[4], 4 << 8 | 24);
            ASSERT_TRUE(rig.make());
            random.queue({0.3f});
            EXPECT_TRUE(invited_to_play(rig));
            win_and_record(rig);
            ASSERT_EQ(car_push_rewards_load().count, 1);
        }
        // The host leaves with his day; other visits come and go; then the car push again, with
        // a host of its own.
        if (rig.a != nullptr) {
            m_actor_delete_request(rig.a);
            rig.world.frame();
        }
        ASSERT_TRUE(days_until_visit(today, 76));
        ASSERT_EQ(calendar.dates[4], c.sale_first ? 12 << 8 | 1 : 5 << 8 | 3);
        ASSERT_TRUE(rig.make());
        random.queue({0.3f});
        EXPECT_TRUE(invited_to_play(rig)) << "told of an earlier reward: " << rig.talk_message;
        EXPECT_EQ(car_push_host_recorded(), -1);
        win_and_record(rig);
        const car_push_rewards r = car_push_rewards_load();
        EXPECT_EQ(r.count, 1);
        EXPECT_NE(player_id_equal_bool(r.player[0], me), 0);
        EXPECT_EQ(r.reward[0], rig.h->reward);
        common_data.rt.player_record = nullptr;
    }
}

} // namespace
