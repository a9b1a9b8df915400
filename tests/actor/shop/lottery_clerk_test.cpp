// The lottery clerk in the shop room under the indoor villager controller: his first think state,
// the offer talk against the month's tickets, the draw and its prize (full pockets keep the prize
// on display), the walks of a prize's three sequences, the pick-up that clears the furniture and
// marks the unit, the hand-over talk, the counter checks and the resident's greeting walk.
#include "actor/control/ac_handover.h"
#include "actor/furniture/furniture_manager.h"
#include "actor/shop/ac_lottery_clerk.h"
#include "actor/shop/lottery_drum.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_shop.h"
#include "game/player_records.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

float g_r = 0.0f;
float fixed_r() { return g_r; }

std::vector<std::string> g_furniture;
bool furniture_at(uint16_t* code, int32_t* slot, int32_t x, int32_t z, int32_t layer) {
    g_furniture.push_back("at(" + std::to_string(x) + "," + std::to_string(z) + "," + std::to_string(layer) + ")");
    *code = 0x1234;
    *slot = 6;
    return true;
}
void furniture_remove(int32_t slot) { g_furniture.push_back("remove(" + std::to_string(slot) + ")"); }

std::vector<std::string> g_drum;
lottery_service_table g_drum_table = {
    nullptr,
    [](int32_t result) -> int32_t {
        g_drum.push_back("spin(" + std::to_string(result) + ")");
        return 1;
    },
    []() { g_drum.push_back("stop"); },
};

constexpr uint16_t kPrizes[3] = {0x1100, 0x1104, 0x1108};

// The shop room with the clerk behind the counter (shop level 0: base (160, 140)) and the player
// in front of him; three prizes on display, the drum and a recording furniture table.
struct ClerkRig : ShopFloorRig {
    furniture_service_table furniture{};
    lottery_clerk_actor* clerk = nullptr;
    Actor* a = nullptr;

    explicit ClerkRig(std::initializer_list<uint16_t> prizes = {kPrizes[0], kPrizes[1], kPrizes[2]},
                      float player_z = 220.0f)
        : ShopFloorRig(true) {
        int k = 0;
        for (uint16_t p : prizes) shop_record()->featured[k++] = p;
        game_clock().now.month = 5;
        furniture.furniture_at_unit = &furniture_at;
        furniture.remove_slot = &furniture_remove;
        service_table_pointers().furniture_service = &furniture;
        service_table_pointers().lottery_service = &g_drum_table;
        g_furniture.clear();
        g_drum.clear();
        random_set_source(&fixed_r);
        place_player(160.0f, player_z);
        demo_board_clear();
    }
    ~ClerkRig() {
        random_set_source(nullptr);
        service_table_pointers().furniture_service = nullptr;
        service_table_pointers().lottery_service = nullptr;
        for (uint16_t& p : shop_record()->featured) p = 0;
        demo_board_clear();
    }
    bool make() {
        a = reinterpret_cast<Actor*>(spawn(kLotteryClerkProfile, kLotteryClerkId, 160.0f, 140.0f));
        clerk = a != nullptr ? lottery_clerk_of(a) : nullptr;
        if (clerk != nullptr) world.frame();
        return clerk != nullptr;
    }
    // One think frame with the running action over.
    void think_after(uint8_t action_kind) {
        clerk->npc.action_kind = action_kind;
        clerk->npc.action_state = kNpcNone;
        reinterpret_cast<void (*)(Actor*, PlayState*, int32_t)>(clerk->npc.own_think)(a, world.play(), 1);
    }
    void talk_proc() { clerk->think.talk_proc(a, world.play()); }
    uint8_t* record() { return player_current(); }
    void pocket(int slot, uint16_t item, int condition = 0) { player_pocket_set(record(), slot, item, condition); }
    void fill_pockets() {
        for (int s = 0; s < 15; s++) pocket(s, 0x2100);
    }
};

TEST(LotteryClerk, FirstThinkStateBySituation) {
    {
        ClerkRig rig;
        ASSERT_TRUE(rig.make());
        EXPECT_EQ(rig.clerk->think.state, kClerkIdleNear);
        EXPECT_EQ(rig.a->talk_range, 100.0f);
        EXPECT_EQ(rig.clerk->month, 5);
        EXPECT_EQ(rig.a->collision.weight, 254);
        // A second clerk is refused by the framework and leaves nothing behind.
        PlayState* p = rig.world.play();
        Actor* twin = m_actor_spawn(&p->actors, p, kLotteryClerkProfile, 100.0f, 0.0f, 100.0f, 0, 0, 0, 1, 1, -1,
                                    kLotteryClerkId, -1, 255, -1);
        if (twin != nullptr) {
            EXPECT_EQ(twin->destroy, nullptr);
            EXPECT_EQ(twin->save, nullptr);
        }
    }
    {
        ClerkRig rig({kPrizes[0], kPrizes[1], kPrizes[2]}, 60.0f); // the player behind him
        ASSERT_TRUE(rig.make());
        EXPECT_EQ(rig.clerk->think.state, kClerkIdleFar);
        EXPECT_EQ(rig.a->talk_range, 55.0f);
    }
    {
        ClerkRig rig({0, kLotteryPrizeTaken, 0});
        ASSERT_TRUE(rig.make());
        EXPECT_EQ(rig.clerk->think.state, kClerkIdleGone);
    }
    {
        ClerkRig rig;
        rig.fakes.event_flag_numbers.insert(0x2000000E);
        ASSERT_TRUE(rig.make());
        EXPECT_EQ(rig.clerk->think.state, kClerkGreet);
        EXPECT_EQ(rig.clerk->sequence, 9);
        EXPECT_EQ(rig.clerk->point, 7);
        EXPECT_EQ(rig.clerk->state_after_walk, kClerkGreetLeave);
        // The greeting's walk: 9 leads to the flag cleared and sequence 5.
        lottery_clerk_set_state(rig.a, rig.world.play(), kClerkGreetLeave);
        EXPECT_EQ(rig.fakes.event_flag_numbers.count(0x2000000E), 0u);
        EXPECT_EQ(rig.clerk->sequence, 5);
        EXPECT_EQ(rig.clerk->state_after_walk, kClerkGreetEnd);
    }
}

TEST(LotteryClerk, OfferTalkCountsTheMonthsTickets) {
    ClerkRig rig;
    ASSERT_TRUE(rig.make());
    // The player-started talk of state 0: message 4305, talk process 0.
    rig.fakes.log.clear();
    rig.clerk->npc.talk_request(rig.a, rig.world.play());
    EXPECT_EQ(rig.fakes.log.starting("demo_queue_request"), (std::vector<std::string>{"demo_queue_request(7)"}));
    ASSERT_NE(rig.fakes.demo_start, nullptr);
    rig.fakes.demo_start(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 4305);
    EXPECT_EQ(rig.talk_camera, 3);
    // Four of May's tickets over two slots (a June ticket and a present do not count): 4307.
    rig.pocket(0, lottery_ticket(5, 2));
    rig.pocket(3, lottery_ticket(6, 8));
    rig.pocket(4, lottery_ticket(5, 8), 1);
    rig.pocket(6, lottery_ticket(5, 2));
    rig.window_waits(4305, 0);
    rig.talk_proc();
    EXPECT_EQ(mMsg_get_window()->next_message, 4307);
    EXPECT_EQ(player_pocket_item(rig.record(), 0), lottery_ticket(5, 2));
    EXPECT_EQ(rig.clerk->next_state, 3);
    // Five in slots of 3 and 4: 4308, the draw, one slot left with 2.
    rig.pocket(0, lottery_ticket(5, 3));
    rig.pocket(6, lottery_ticket(5, 4));
    rig.clerk->think.talk_proc = nullptr;
    special_set_talk_proc(&rig.clerk->think, 0);
    g_r = 0.5f;
    rig.talk_proc();
    EXPECT_EQ(mMsg_get_window()->next_message, 4308);
    EXPECT_EQ(player_pocket_item(rig.record(), 0), 0);
    EXPECT_EQ(player_pocket_item(rig.record(), 6), lottery_ticket(5, 2));
    EXPECT_EQ(rig.clerk->result, 3);
    EXPECT_EQ(rig.clerk->next_state, kClerkPlayerWalk);
}

TEST(LotteryClerk, DrawGivesThePrizeOrNone) {
    struct Case {
        float r;
        std::initializer_list<uint16_t> prizes;
        bool full_pockets;
        int result;
        int sequence;
    };
    const Case cases[] = {
        {0.04f, {kPrizes[0], kPrizes[1], kPrizes[2]}, false, 0, 0},
        {0.14f, {kPrizes[0], kPrizes[1], kPrizes[2]}, false, 1, 3},
        {0.34f, {kPrizes[0], kPrizes[1], kPrizes[2]}, false, 2, 6},
        {0.35f, {kPrizes[0], kPrizes[1], kPrizes[2]}, false, 3, -1},
        // The slot of the result is empty: no prize.
        {0.14f, {kPrizes[0], kLotteryPrizeTaken, kPrizes[2]}, false, 3, -1},
        // Full pockets: the prize stays on display and the draw counts as no prize.
        {0.14f, {kPrizes[0], kPrizes[1], kPrizes[2]}, true, 3, -1},
    };
    for (const Case& c : cases) {
        ClerkRig rig(c.prizes);
        ASSERT_TRUE(rig.make());
        if (c.full_pockets) rig.fill_pockets();
        rig.pocket(0, lottery_ticket(5, 6)); // one left: the pockets stay full
        rig.clerk->sequence = -1;
        rig.clerk->state_after_walk = -1;
        g_r = c.r;
        special_set_talk_proc(&rig.clerk->think, 0);
        rig.window_waits(4305, 0);
        rig.talk_proc();
        EXPECT_EQ(rig.clerk->result, c.result) << c.r;
        EXPECT_EQ(rig.clerk->sequence, c.sequence) << c.r;
        const uint16_t before[3] = {c.prizes.begin()[0], c.prizes.begin()[1], c.prizes.begin()[2]};
        for (int k = 0; k < 3; k++) EXPECT_EQ(shop_record()->featured[k], before[k]);
        if (c.result < 3) {
            EXPECT_EQ(rig.clerk->state_after_walk, kClerkPickUp);
            EXPECT_GE(player_pocket_find(rig.record(), kPrizes[c.result]), 0);
            const int slot = player_pocket_find(rig.record(), kPrizes[c.result]);
            EXPECT_EQ(player_pocket_condition(rig.record(), slot), 1);
        } else {
            EXPECT_EQ(rig.clerk->state_after_walk, -1);
            for (uint16_t p : kPrizes)
                if (!c.full_pockets) EXPECT_LT(player_pocket_find(rig.record(), p), 0);
        }
    }
}

// The prizes are the month's three featured items that the shop picks for the month: with them
// the clerk has prizes to give, a winning draw hands over the picked item and its slot of the
// shop's record is marked as handed over.
TEST(LotteryClerk, TheMonthsFeaturedItemsAreThePrizes) {
    ClerkRig rig({0, 0, 0});
    GoodsFixture goods;
    goods.list(0, 5, GoodsFixture::run(0x1400, 8, 4));
    random_set_source(nullptr); // three different draws
    shop_pick_featured();
    random_set_source(&fixed_r);
    const uint16_t picked[3] = {shop_record()->featured[0], shop_record()->featured[1], shop_record()->featured[2]};
    for (uint16_t p : picked) ASSERT_EQ(p & 0xFFE3, 0x1400) << p; // one of 0x1400-0x141C
    ASSERT_TRUE(rig.make());
    EXPECT_EQ(rig.clerk->think.state, kClerkIdleNear); // not the prizes-gone idle
    rig.pocket(0, lottery_ticket(5, 5));
    g_r = 0.14f; // result 1
    special_set_talk_proc(&rig.clerk->think, 0);
    rig.window_waits(4305, 0);
    rig.talk_proc();
    ASSERT_EQ(rig.clerk->result, 1);
    EXPECT_GE(player_pocket_find(rig.record(), picked[1]), 0);
    special_set_talk_proc(&rig.clerk->think, 4);
    rig.talk_proc();
    EXPECT_EQ(demo_board_get(5, 0), picked[1]);
    EXPECT_EQ(shop_record()->featured[1], kLotteryPrizeTaken);
    EXPECT_EQ(shop_record()->featured[0], picked[0]);
}

TEST(LotteryClerk, WalksPicksUpAndHandsOverPrizeOne) {
    ClerkRig rig;
    ASSERT_TRUE(rig.make());
    field_set_item_at_unit(kPrizes[1], 5, 3, 0);
    rig.pocket(0, lottery_ticket(5, 5));
    g_r = 0.14f;
    special_set_talk_proc(&rig.clerk->think, 0);
    rig.window_waits(4305, 0);
    rig.talk_proc();
    ASSERT_EQ(rig.clerk->result, 1);
    // After the announcement the walk of sequence 3: turn, then the legs to points 7 and 2.
    lottery_clerk_set_state(rig.a, rig.world.play(), kClerkWalkStart);
    EXPECT_EQ(rig.clerk->npc.request_kind, 3);
    const lottery_point p7 = rig.clerk->points[7];
    EXPECT_EQ(rig.clerk->npc.request_argument.x, p7.x);
    rig.think_after(3);
    EXPECT_EQ(rig.clerk->think.state, kClerkWalkLeg);
    EXPECT_EQ(rig.clerk->npc.request_kind, 2);
    EXPECT_EQ(rig.clerk->npc.request_sub_kind, 3);
    EXPECT_EQ(rig.clerk->npc.request_argument.z, p7.z);
    rig.think_after(2);
    EXPECT_EQ(rig.clerk->point, 2);
    EXPECT_EQ(rig.clerk->think.state, kClerkWalkLeg);
    rig.think_after(2);
    ASSERT_EQ(rig.clerk->think.state, kClerkPickUp);
    EXPECT_EQ(rig.clerk->npc.request_argument.z, rig.clerk->points[2].z - 10);
    EXPECT_EQ(rig.clerk->prize_unit_x, 5);
    EXPECT_EQ(rig.clerk->prize_unit_z, 3);
    // The countdown from 20: the furniture leaves at 10, the unit is marked at 0.
    int frames = 0;
    while (rig.clerk->think.state == kClerkPickUp && frames < 40) {
        rig.think_after(3);
        frames++;
        if (rig.clerk->countdown == 9) EXPECT_EQ(g_furniture, (std::vector<std::string>{"at(5,3,0)", "remove(6)"}));
        if (rig.clerk->countdown > 9) EXPECT_TRUE(g_furniture.empty());
    }
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(*field_item_ptr_at_unit(5, 3), kLotteryPrizeTaken);
    EXPECT_EQ(rig.clerk->think.state, kClerkWalkStart);
    EXPECT_EQ(rig.clerk->sequence, 4);
    EXPECT_EQ(rig.clerk->state_after_walk, kClerkHandOver);
    // The hand-over talk: the board asks for the item, the slot is taken, the return walk starts.
    special_set_talk_proc(&rig.clerk->think, 4);
    rig.talk_proc();
    EXPECT_EQ(demo_board_get(4, 1), 2);
    EXPECT_EQ(demo_board_get(5, 0), kPrizes[1]);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 0);
    EXPECT_EQ(shop_record()->featured[1], kLotteryPrizeTaken);
    EXPECT_EQ(rig.clerk->sequence, 5);
    EXPECT_EQ(rig.clerk->state_after_walk, kClerkDone); // no tickets left
}

TEST(LotteryClerk, CounterChecks) {
    ClerkRig rig;
    ASSERT_TRUE(rig.make());
    PlayerActor* p = rig.player();
    p->front_position[0] = 5 * 40.0f + 20.0f;
    p->front_position[2] = 3 * 40.0f + 20.0f;
    // A press on a unit whose prize was handed over does nothing; on a prize, the remark.
    rig.shop->goods[{5, 3}] = kLotteryPrizeTaken;
    p->action_button_pressed = 1;
    rig.think_after(0);
    EXPECT_EQ(rig.clerk->think.state, kClerkIdleNear);
    rig.shop->goods[{5, 3}] = kPrizes[0];
    rig.think_after(0);
    EXPECT_EQ(rig.clerk->think.state, kClerkPrizeRemark);
    EXPECT_EQ(rig.clerk->press_cooldown, 10);
    // The counter's mark calls the clerk out.
    lottery_clerk_set_state(rig.a, rig.world.play(), kClerkIdleNear);
    p->action_button_pressed = 0;
    p->front_item = 16513;
    rig.think_after(0);
    EXPECT_EQ(rig.clerk->think.state, kClerkCallOut);
    EXPECT_EQ(rig.clerk->next_state, kClerkFinal);
}

TEST(LotteryClerk, TalkStepEntersTheNextStateAndGivesBackTheMelody) {
    ClerkRig rig;
    ASSERT_TRUE(rig.make());
    rig.clerk->npc.voice[0] = 33;
    // The character-started talk of state 7 (prize 1 announced): message 4314, melody set aside.
    lottery_clerk_set_state(rig.a, rig.world.play(), 7);
    rig.fakes.log.clear();
    rig.clerk->npc.talk_request(rig.a, rig.world.play());
    EXPECT_EQ(rig.fakes.log.starting("demo_queue_request"), (std::vector<std::string>{"demo_queue_request(8)"}));
    rig.fakes.demo_start(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 4314);
    EXPECT_EQ(rig.clerk->npc.voice[0], 0);
    EXPECT_EQ(rig.clerk->saved_melody, 33);
    EXPECT_EQ(rig.clerk->npc.talk_start(rig.a, rig.world.play()), 1);
    EXPECT_EQ(rig.clerk->npc.talk_request, &special_no_talk);
    // While the demo runs the talk goes on; then state 14 and the melody back.
    rig.fakes.demo_running = 1;
    EXPECT_EQ(rig.clerk->npc.talk_end(rig.a), 0);
    rig.fakes.demo_running = 0;
    EXPECT_EQ(rig.clerk->npc.talk_end(rig.a), 1);
    EXPECT_EQ(rig.clerk->think.state, kClerkWalkStart);
    EXPECT_EQ(rig.clerk->npc.voice[0], 33);
}

// The drum's own table behind the clerk: the colour he drew turns the shop's drum, whose ball of
// that colour drops 46 steps after the turn starts.
TEST(LotteryClerk, TheDrawnColourTurnsTheShopsOwnDrum) {
    ClerkRig rig;
    KeyAnimation turning{};
    turning.frame_count = 60; // the turn lasts past the ball's step
    LotteryDrumModels models{};
    models.turning = &turning;
    lottery_drum_set_models(&models);
    LotteryDrumActor drum{};
    service_table_pointers().lottery_service = nullptr;
    const int saved_mode = shop_day_kind;
    shop_day_kind = kShopDayMonthEnd; // the drum turns on lottery days
    lottery_drum_ct(&drum.actor, rig.world.play());
    shop_day_kind = saved_mode;
    ASSERT_EQ(service_table_pointers().lottery_service, &drum.service);
    ASSERT_TRUE(rig.make());
    m_player_fill_service_table(&rig.player()->service_table);
    rig.clerk->result = 2;
    lottery_clerk_set_state(rig.a, rig.world.play(), kClerkSpin);
    rig.player()->action = 86;
    rig.player()->anime_main.frame.current = 9.0f;
    rig.think_after(0);
    EXPECT_EQ(rig.clerk->think.state, kClerkSpinning);
    lottery_drum_move(&drum.actor, rig.world.play());
    EXPECT_EQ(drum.action, 1); // the turn starts
    for (int step = 0; step < 45; ++step) lottery_drum_move(&drum.actor, rig.world.play());
    EXPECT_EQ(drum.ball.state, 0);
    lottery_drum_move(&drum.actor, rig.world.play());
    EXPECT_EQ(drum.ball.state, 1);
    EXPECT_EQ(drum.ball.colour, 2);
    lottery_drum_dt(&drum.actor, rig.world.play());
    lottery_drum_set_models(nullptr);
}

TEST(LotteryClerk, SpinWaitsForThePlayerAtTheCounter) {
    ClerkRig rig;
    ASSERT_TRUE(rig.make());
    m_player_fill_service_table(&rig.player()->service_table);
    rig.clerk->result = 2;
    lottery_clerk_set_state(rig.a, rig.world.play(), kClerkSpin);
    rig.player()->action = 86;
    rig.player()->anime_main.frame.current = 8.0f;
    rig.think_after(0);
    EXPECT_TRUE(g_drum.empty());
    rig.player()->anime_main.frame.current = 9.0f;
    rig.think_after(0);
    EXPECT_EQ(g_drum, (std::vector<std::string>{"spin(2)"}));
    EXPECT_EQ(rig.clerk->think.state, kClerkSpinning);
    rig.player()->action = 1;
    rig.think_after(0);
    EXPECT_EQ(rig.clerk->think.state, 8);
}

} // namespace

// ---- A whole draw, frame by frame ---------------------------------------------------------------

const std::string kContinue = msg_code(1);
std::string board_4(int column, int value) { return msg_code(9, {column, value >> 8, value & 0xFF}); }
std::string choice_yes_no() { return msg_code(22, {0, 1, 0, 2}) + msg_code(13); }

// The clerk's talks as the demo manager would run them: the talk's demo marked as running, the
// window opened on the message the talk's start chose, frames until the window has closed, then
// the demo over.
struct ClerkTalk {
    ClerkRig& rig;
    int frames = 0;
    std::function<void()> each; // the player's part, each frame
    void frame() {
        // The player's action step in brief: a pending request becomes the action.
        PlayerActor* p = rig.player();
        if (p->request_priority != 0) {
            p->action = p->requested_action;
            p->request_priority = 0;
        }
        if (each) each();
        rig.world.frame();
        message_window* w = mMsg_get_window();
        rig.msgs.frame(rig.world.play(), mMsg_is_waiting(w) ? 0x8000 : 0);
        frames++;
    }
    // Runs the talk the clerk offers (type 7 or 8); false when none was offered in time.
    bool run(int type) {
        rig.fakes.demo_start = nullptr;
        for (int i = 0; i < 400 && rig.fakes.demo_start == nullptr; i++) frame();
        if (rig.fakes.demo_start == nullptr) return false;
        rig.fakes.demo_start(rig.a, rig.world.play());
        rig.fakes.demo_running_types = {type};
        demo_record.running.type = type;
        demo_record.running.actor = rig.a;
        demo_record.talk_player = &rig.player()->actor;
        demo_record.talk_partner = rig.a;
        demo_record.talker_ready = 0;
        demo_record.player_ready = 1;
        const uint8_t colour[4] = {1, 2, 3, 4};
        mMsg_request_open(mMsg_get_window(), rig.a, 0, colour, rig.talk_message, 5);
        for (int i = 0; i < 2000; i++) {
            frame();
            if (mMsg_is_closed(mMsg_get_window()) && mMsg_get_window()->requested_state < 0 &&
                handover_has_giver() == 0)
                break;
        }
        rig.fakes.demo_running_types.clear();
        demo_record.running.type = 0;
        demo_record.running.actor = nullptr;
        for (int i = 0; i < 3; i++) frame();
        return true;
    }
    // Frames until the clerk's think state is n (false after the limit).
    bool until_state(int n, int limit = 600) {
        for (int i = 0; i < limit; i++) {
            if (rig.clerk->think.state == n) return true;
            frame();
        }
        return rig.clerk->think.state == n;
    }
};

TEST(LotteryClerk, ADrawTheWalkTheHandOverAndAnotherDraw) {
    ClerkRig rig;
    m_player_fill_service_table(&rig.player()->service_table);
    PlayState* play = rig.world.play();
    struct Profile {
        Profile() { m_actor_register_profile(kHandoverProfile, &handover_profile); }
        ~Profile() { m_actor_register_profile(kHandoverProfile, nullptr); }
    } handover_registered;
    service_table_pointers().handover = nullptr; // the shop's recording table makes way
    Actor* handover =
        m_actor_spawn(&play->actors, play, kHandoverProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    ASSERT_NE(handover, nullptr);
    ASSERT_EQ(service_table_pointers().handover->owner, handover);
    rig.msgs.answers[1] = "Yes";
    rig.msgs.answers[2] = "No";
    rig.msgs.messages[4305] = "Draw?" + choice_yes_no() + kContinue;
    rig.msgs.messages[4308] = "Spin!" + board_4(9, 1) + kMsgEnd;
    rig.msgs.messages[4314] = "Second prize!" + board_4(9, 1) + kMsgEnd;
    rig.msgs.messages[4323] = "Here it is." + msg_code(95) + msg_code(96) + "Enjoy!" + kMsgEnd;
    rig.msgs.messages[4317] =
        "Again?" + choice_yes_no() + board_4(9, 2) + msg_code(15, {4308 >> 8, 4308 & 0xFF}) + kContinue;
    rig.msgs.install();
    rig.msgs.strict();
    ASSERT_TRUE(rig.make());
    field_set_item_at_unit(kPrizes[1], 5, 3, 0);
    rig.pocket(0, lottery_ticket(5, 8));
    rig.pocket(1, lottery_ticket(5, 2));
    ClerkTalk talk{rig};

    // The offer: yes, five tickets go and the draw says the second prize.
    g_r = 0.10f;
    rig.msgs.choices = {0};
    ASSERT_TRUE(talk.run(7));
    EXPECT_EQ(rig.clerk->result, 1);
    EXPECT_EQ(player_pocket_item(rig.record(), 0), lottery_ticket(5, 3));
    const int prize_slot = player_pocket_find(rig.record(), kPrizes[1]);
    ASSERT_GE(prize_slot, 0);
    EXPECT_EQ(player_pocket_condition(rig.record(), prize_slot), 1);
    // The player is walked up (75) and then to the counter (86); the drum spins once he faces
    // the clerk there.
    ASSERT_TRUE(talk.until_state(kClerkPlayerWalking, 10));
    EXPECT_EQ(rig.player()->action, 75);
    // The walk's request {x, z, speed ratio, value}: 80 in front of the counter's base (160, 140)
    // at speed 2.0.
    float walk[3];
    int32_t walk_value;
    std::memcpy(walk, rig.player()->request_data.bytes, sizeof walk);
    std::memcpy(&walk_value, rig.player()->request_data.bytes + 12, sizeof walk_value);
    EXPECT_FLOAT_EQ(walk[0], 160.0f);
    EXPECT_FLOAT_EQ(walk[1], 220.0f);
    EXPECT_FLOAT_EQ(walk[2], 2.0f);
    EXPECT_EQ(walk_value, 0);
    rig.player()->action = 1;
    ASSERT_TRUE(talk.until_state(kClerkSpin, 10));
    EXPECT_EQ(rig.player()->action, 86);
    EXPECT_TRUE(g_drum.empty());
    rig.player()->anime_main.frame.current = 10.0f;
    ASSERT_TRUE(talk.until_state(kClerkSpinning, 10));
    EXPECT_EQ(g_drum, (std::vector<std::string>{"spin(1)"}));
    rig.player()->action = 1;
    ASSERT_TRUE(talk.until_state(7, 10));

    // The announcement, then the walk to the prize, the pick-up and the walk back.
    ASSERT_TRUE(talk.run(8));
    ASSERT_TRUE(talk.until_state(kClerkPickUp, 1200)) << rig.clerk->think.state;
    ASSERT_TRUE(talk.until_state(kClerkHandOver, 1200)) << rig.clerk->think.state;
    EXPECT_EQ(g_furniture, (std::vector<std::string>{"at(5,3,0)", "remove(6)"}));
    EXPECT_EQ(*field_item_ptr_at_unit(5, 3), kLotteryPrizeTaken);

    // The hand-over talk: the real hand-over actor carries the prize from the clerk's hand; the
    // player takes it (swap, 4) and puts it away (7).
    Actor* player = &rig.player()->actor;
    int taken_at = -1;
    std::vector<int> states;
    talk.each = [&] {
        handover_service_table* t = service_table_pointers().handover;
        if (states.empty() || states.back() != t->state) states.push_back(t->state);
        if (t->state == 2 && t->receiver == player && handover_player_swap(player)) {
            handover_player_set_state(player, 4);
            taken_at = talk.frames;
        }
        if (taken_at >= 0 && talk.frames == taken_at + 20) handover_player_set_state(player, 7);
    };
    EXPECT_EQ(shop_record()->featured[1], kPrizes[1]);
    ASSERT_TRUE(talk.run(8));
    talk.each = nullptr;
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 4, 7, 0}));
    EXPECT_EQ(handover_has_giver(), 0);
    EXPECT_EQ(shop_record()->featured[1], kLotteryPrizeTaken);

    // Back at the counter with five tickets left he offers another draw: yes, and no prize.
    ASSERT_TRUE(talk.until_state(kClerkAnother, 1200)) << rig.clerk->think.state;
    g_r = 0.90f;
    g_drum.clear();
    rig.msgs.choices = {0};
    ASSERT_TRUE(talk.run(8));
    EXPECT_EQ(g_drum, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(rig.clerk->result, 3);
    EXPECT_EQ(lottery_count_tickets(rig.record(), 5), 0);
    // The player is on his way to the counter again.
    EXPECT_EQ(rig.clerk->think.state, kClerkPlayerWalking);
    EXPECT_EQ(rig.player()->action, 75);
    EXPECT_TRUE(rig.msgs.unscripted.empty());
}
