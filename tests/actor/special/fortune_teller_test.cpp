// The paid fortune teller: the fee taken from the wallet alone, the draw's results, the fortune
// told again for free, the second talk after paying and his turn back after a talk.
#include "actor/special/ac_fortune_teller.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/player_records.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// The random source is a plain function without state of its own, so the roll reaches it through
// this global. The source reads it at each draw, which lets a test change the roll after the rig
// is built.
float teller_r = 0.0f;
float teller_fixed_r() { return teller_r; }

struct TellerRig : ShopFloorRig {
    fortune_teller* t = nullptr;
    TellerRig() {
        install_fortune_teller();
        random_set_source(&teller_fixed_r);
        teller_r = 0.0f;
        player_current()[kPrFortune] = 0;
        for (int s = 0; s < kPockets; s++) player_pocket_set(player_current(), s, 0, 0);
        demo_board_clear();
    }
    // The random source, the fortune byte and the demo board outlive the rig. Putting them back
    // here keeps one test, or one pass of a loop, from leaking into the next.
    ~TellerRig() {
        random_set_source(nullptr);
        player_current()[kPrFortune] = 0;
        demo_board_clear();
    }
    // On false, t is null and a() and talk_proc() would dereference it, so the tests assert on
    // this before doing anything else.
    bool make() {
        Actor* a = spawn_character(kFortuneTellerProfile, kFortuneTellerId, 300.0f, 300.0f);
        t = a != nullptr ? fortune_teller_of(a) : nullptr;
        return t != nullptr;
    }
    Actor* a() { return &t->npc.head.actor; }
    // The record is addressed as bytes, so the 32-bit amount is copied in and out instead of being
    // read through a cast pointer.
    void wallet(int32_t v) { std::memcpy(player_current() + kPrWallet, &v, 4); }
    int32_t wallet() {
        int32_t v;
        std::memcpy(&v, player_current() + kPrWallet, 4);
        return v;
    }
    int32_t next_message() { return mMsg_get_window()->next_message; }
    // Runs whichever step the current process has installed; after a change of process the same
    // call runs the new step.
    void talk_proc() { t->talk_proc(t, world.play()); }
};

TEST(FortuneTeller, TheWalletAlonePaysTheFee) {
    TellerRig rig;
    ASSERT_TRUE(rig.make());
    EXPECT_EQ(rig.a()->talk_range, 80.0f);
    // 49 in the wallet and a bag of 10,000 in the pockets: refused.
    rig.wallet(49);
    player_pocket_set(player_current(), 0, 0x2100, 0);
    // The start picks the opening message and the ready call then picks the process. With no
    // fortune held that is the fee question, 2416, and process 1.
    fortune_talk_start(rig.a(), rig.world.play());
    EXPECT_EQ(rig.talk_message, 2416);
    fortune_talk_ready(rig.a(), rig.world.play());
    EXPECT_EQ(rig.t->process, 1);
    // The second argument is the answer chosen in the window: 0 accepts the fee, 1 declines it.
    rig.window_waits(2416, 0);
    rig.talk_proc();
    EXPECT_EQ(rig.next_message(), 2418);
    EXPECT_EQ(rig.t->process, 0);
    EXPECT_EQ(rig.wallet(), 49);
    // No thanks: 2417.
    fortune_set_process(rig.t, rig.world.play(), 1);
    rig.window_waits(2416, 1);
    rig.talk_proc();
    EXPECT_EQ(rig.next_message(), 2417);
    EXPECT_EQ(rig.t->told, 0);
    // 50: paid, the saying's words, told.
    rig.wallet(50);
    // The refusal left process 0, so the question is entered again by hand. Exactly 50 is enough
    // and leaves 50 - 50 = 0, while 49 above was refused.
    fortune_set_process(rig.t, rig.world.play(), 1);
    rig.window_waits(2416, 0);
    rig.talk_proc();
    EXPECT_EQ(rig.next_message(), 2419);
    EXPECT_EQ(rig.t->process, 2);
    EXPECT_EQ(rig.wallet(), 0);
    EXPECT_EQ(rig.t->told, 1);
}

TEST(FortuneTeller, TheDrawGivesNoFortuneForHalfAndStatesOneToFiveOtherwise) {
    const struct {
        float r;
        int state, message;
    } cases[] = {{0.0f, 0, 2420}, {0.49f, 0, 2420}, {0.5f, 1, 2421}, {0.65f, 2, 2422},
                 {0.7f, 3, 2423}, {0.8f, 4, 2424},  {0.99f, 5, 2425}};
    // The message is 2420 plus the state, so a roll of 0.65 gives state 2 and 2422. The rolls 0.49
    // and 0.5 sit on either side of the half where fortunes begin. Each case builds a new rig,
    // whose constructor clears the fortune drawn by the case before.
    for (const auto& c : cases) {
        TellerRig rig;
        ASSERT_TRUE(rig.make());
        rig.wallet(100);
        fortune_set_process(rig.t, rig.world.play(), 2);
        rig.talk_proc(); // waits for the text's signal
        EXPECT_EQ(rig.t->process, 2);
        // Set after the rig is built, because its constructor resets the roll to 0.
        teller_r = c.r;
        // A 1 in this board entry is the text's signal for the draw. The step sets it back to 0
        // when it acts, so one signal gives one draw.
        demo_board_set(4, 9, 1);
        rig.talk_proc();
        EXPECT_EQ(demo_board_get(4, 9), 0);
        EXPECT_EQ(fortune_state(), c.state) << c.r;
        EXPECT_EQ(rig.next_message(), c.message) << c.r;
        EXPECT_EQ(rig.t->process, 0);
    }
}

TEST(FortuneTeller, AFortuneIsToldAgainForFreeAndASecondTalkBeginsWith2434) {
    for (int state = 1; state <= 5; state++) {
        TellerRig rig;
        ASSERT_TRUE(rig.make());
        rig.wallet(500);
        // Writing the byte directly stands for a fortune drawn in an earlier talk. State 3, for
        // example, must lead to 2427 + 3 = 2430 with the 500 untouched.
        player_current()[kPrFortune] = static_cast<uint8_t>(state);
        fortune_talk_start(rig.a(), rig.world.play());
        EXPECT_EQ(rig.talk_message, 2427);
        fortune_talk_ready(rig.a(), rig.world.play());
        EXPECT_EQ(rig.t->process, 3);
        demo_board_set(4, 9, 1);
        rig.talk_proc();
        EXPECT_EQ(rig.next_message(), 2427 + state) << state;
        EXPECT_EQ(rig.wallet(), 500);
        // After paying him, the next talk opens with 2434 and follows the fortune held.
        rig.t->told = 1;
        fortune_talk_start(rig.a(), rig.world.play());
        EXPECT_EQ(rig.talk_message, 2434);
        fortune_talk_ready(rig.a(), rig.world.play());
        EXPECT_EQ(rig.t->process, 3);
        // The told mark is still set here, yet clearing the fortune sends him back to process 1:
        // the mark changes the opening message, the fortune held decides the process.
        player_current()[kPrFortune] = 0;
        fortune_talk_ready(rig.a(), rig.world.play());
        EXPECT_EQ(rig.t->process, 1);
    }
}

TEST(FortuneTeller, HeTurnsBackToTheFrontOnlyOutsideATalk) {
    TellerRig rig;
    ASSERT_TRUE(rig.make());
    // During a talk his own turn (1,024 a frame) waits; the framework may still turn him a little.
    rig.a()->shape_angle.y = 0x3000;
    rig.fakes.demo_running = 1;
    rig.world.frame();
    // A turn of less than 1,024 in this frame shows that his own step did not run, while leaving
    // room for the framework's smaller one.
    EXPECT_GT(rig.a()->shape_angle.y, 0x3000 - 1024);
    const int16_t before = rig.a()->shape_angle.y;
    rig.fakes.demo_running = 0;
    rig.world.frame();
    EXPECT_LE(rig.a()->shape_angle.y, before - 1024);
    EXPECT_EQ(rig.a()->world.angle.y, rig.a()->shape_angle.y);
    // From 0x3000, which is 12,288, steps of 1,024 need at most 12 frames, so 20 are ample. The
    // angle must then rest at 0 and not swing past it.
    rig.world.frames(20);
    EXPECT_EQ(rig.a()->shape_angle.y, 0);
}

} // namespace
