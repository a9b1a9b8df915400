// Game pads over the recording fake of the PAD interface.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "pad_fake.h"
#include "static/Qsystem/QPad/QUTGamePad.h"

namespace {

constexpr uint16_t kA = 0x0100, kB = 0x0200, kX = 0x0400, kStart = 0x1000;

uint32_t g_switch = 0;
// Each run of the reset callback adds its port and argument here, so the size tells how often it
// fired.
std::vector<std::pair<int32_t, void*>> g_resets;

class PadTest : public ::testing::Test {
protected:
    // Replaces the whole fake, which drops the records, calls and time left by the test before.
    // The clock and the reset switch read globals, so a test moves time or presses the switch by
    // plain assignment.
    void SetUp() override {
        fake = FakePad{};
        g_switch = 0;
        g_resets.clear();
        QUTGamePad::set_clock([] { return fake.time; });
        QUTGamePad::set_reset_switch([] { return g_switch; });
        QUTGamePad::reset_module_for_testing();
        // The address of g_switch serves as a recognisable argument: the combination test checks
        // that the callback gets it back.
        QUTGamePad::set_reset_callback([](int32_t port, void* argument) { g_resets.emplace_back(port, argument); },
                                       &g_switch);
    }
};

TEST_F(PadTest, Sticks) {
    struct Case {
        int8_t x, y;
        float scale;
        float want_x, want_y, deflection;
        // A full turn is 0x10000, counted from stick down: down is 0, right 0x4000, up 0x8000 and
        // left 0xC000. Up-right lies halfway between right and up, at 0x6000.
        uint16_t angle;
        // Direction bits: 1 left, 2 right, 4 down, 8 up. A diagonal sets two of them, so up-right
        // is 8 + 2 = 10.
        uint32_t bits;
    } cases[] = {
        {54, 0, 54, 1.0f, 0.0f, 1.0f, 0x4000, 2},
        {-54, 0, 54, -1.0f, 0.0f, 1.0f, 0xC000, 1},
        {60, 60, 54, 0.70710677f, 0.70710677f, 1.0f, 0x6000, 10}, // clamped onto the circle; up-right
        {0, 42, 42, 0.0f, 1.0f, 1.0f, 0x8000, 8},
        {0, -42, 42, 0.0f, -1.0f, 1.0f, 0x0000, 4},
        {0, 0, 54, 0.0f, 0.0f, 0.0f, 0x1234, 0}, // centred: the angle is kept
    };
    for (const Case& c : cases) {
        PadStick s;
        // A start value that no other row expects, so the centred row can show that update leaves
        // the angle alone.
        s.angle = int16_t(0x1234);
        const uint32_t bits = s.update(c.x, c.y, c.scale, 1);
        EXPECT_NEAR(s.x, c.want_x, 1e-5) << int(c.x) << "," << int(c.y);
        EXPECT_NEAR(s.y, c.want_y, 1e-5);
        EXPECT_NEAR(s.deflection, c.deflection, 1e-5);
        // Both angles are compared as unsigned 16-bit numbers, since 0xC000 would be negative as
        // int16_t. One unit of rounding is allowed.
        EXPECT_NEAR(double(uint16_t(s.angle)), double(c.angle), 1.0) << int(c.x) << "," << int(c.y);
        EXPECT_EQ(bits, c.bits);
    }
    PadStick between;
    // 0.3 * 54 = 16.2 rounds to 16, so the stick really stands at 16 / 54, about 0.296.
    EXPECT_EQ(between.update(int8_t(std::lround(0.3 * 54)), 0, 54.0f, 1), 0u); // x = 0.3: no direction
}

// The press itself fires at frame 0, the delay of 10 gives frame 10, and the interval of 3 then
// gives 13 and 16. The next would be 19, past the end of the loop.
TEST_F(PadTest, RepeatDelayAndInterval) {
    PadButtons b;
    b.repeat_mask = kA;
    b.repeat_delay = 10;
    b.repeat_interval = 3;
    PADStatusRecord s{};
    s.buttons = kA;
    std::vector<int> fired;
    for (int frame = 0; frame <= 17; ++frame) {
        b.update(&s, 0);
        if (b.repeated & kA) fired.push_back(frame);
    }
    EXPECT_EQ(fired, (std::vector<int>{0, 10, 13, 16}));
    s.buttons = 0;
    b.update(&s, 0);
    EXPECT_EQ(b.released, kA);
    EXPECT_EQ(b.repeat_count, 0u);
    // Outside the repeat mask a press counts as one repeat.
    s.buttons = kB;
    b.update(&s, 0);
    EXPECT_EQ(b.repeated, uint32_t(kB));
}

// Ports 0 and 3 report no controller, so the two unbound pads take ports 1 and 2 in the order they
// were made. Port 1 then goes through a passing error and a disconnect, which must treat the held
// buttons differently.
TEST_F(PadTest, ErrorBytesAndBinding) {
    QUTGamePad first, second;
    fake.next[0].error = -1; // no controller
    fake.next[1].buttons = kA;
    fake.next[1].stick_x = 54;
    fake.next[1].trigger_l = 75;
    fake.next[2].buttons = kB;
    fake.next[3].error = -1;
    QUTGamePad::read_all();
    // Unbound objects take the free connected ports in order.
    EXPECT_EQ(first.port(), 1);
    EXPECT_EQ(second.port(), 2);
    // The stick at 54 counts as a held direction next to the A button, because stick directions
    // share the button word.
    EXPECT_EQ(first.buttons().held, kA | kPadMainRight);
    EXPECT_EQ(first.buttons().pressed, kA | kPadMainRight);
    EXPECT_FLOAT_EQ(first.buttons().trigger_left, 0.5f);
    // The reset mask has one bit per port, 0x80000000 shifted right by the port number. Ports 0
    // and 3 are asked for in one call.
    EXPECT_EQ(fake.resets, (std::vector<uint32_t>{0x80000000u | 0x10000000u}));

    // Any other error keeps the held buttons and reports no edges; 255 is not re-queued.
    fake.next[1].error = 2;
    fake.next[1].buttons = 0;
    QUTGamePad::read_all();
    EXPECT_EQ(first.buttons().held, kA | kPadMainRight);
    EXPECT_EQ(first.buttons().pressed, 0u);
    EXPECT_EQ(first.buttons().released, 0u);
    EXPECT_EQ(first.error(), 2);
    EXPECT_EQ(fake.resets.size(), 1u);

    // The controller leaves: all released, sticks centred.
    fake.next[1].error = -1;
    QUTGamePad::read_all();
    EXPECT_EQ(first.buttons().held, 0u);
    EXPECT_EQ(first.buttons().released, kA | kPadMainRight);
    EXPECT_EQ(first.main_stick().x, 0.0f);
    // 0x80000000 >> 1: only port 1 is new among the disconnected ports.
    EXPECT_EQ(fake.resets.back(), 0x40000000u);
}

TEST_F(PadTest, ResetCombinationFiresOnceAfterHalfASecond) {
    QUTGamePad pad;
    fake.next[0].buttons = kB | kX | kStart;
    QUTGamePad::read_all();
    // The hold began with the read at time 0, so this read falls one tick short.
    fake.time = kPadResetHoldTicks - 1;
    QUTGamePad::read_all();
    EXPECT_FALSE(QUTGamePad::reset_triggered());
    fake.next[0].buttons = kB | kStart; // released X: starts over
    QUTGamePad::read_all();
    fake.next[0].buttons = kB | kX | kStart;
    fake.time = 100;
    QUTGamePad::read_all();
    fake.time = 100 + kPadResetHoldTicks - 1;
    QUTGamePad::read_all();
    EXPECT_FALSE(QUTGamePad::reset_triggered());
    EXPECT_TRUE(g_resets.empty());
    // The hold restarted at 100, and the limit is inclusive: exactly kPadResetHoldTicks later it
    // fires.
    fake.time = 100 + kPadResetHoldTicks;
    QUTGamePad::read_all();
    EXPECT_TRUE(QUTGamePad::reset_triggered());
    EXPECT_EQ(QUTGamePad::reset_port(), 0);
    // The buttons stay down for another full hold period, which must not fire a second time.
    fake.time += kPadResetHoldTicks;
    QUTGamePad::read_all();
    ASSERT_EQ(g_resets.size(), 1u) << "the callback runs once";
    EXPECT_EQ(g_resets[0], (std::pair<int32_t, void*>{0, &g_switch}));
    g_switch = 1; // once triggered, the switch is not looked at
    QUTGamePad::read_all();
    g_switch = 0;
    QUTGamePad::read_all();
    EXPECT_EQ(g_resets.size(), 1u);
}

// Pressing the switch only arms the reset; the first read that sees it released fires it. The port
// is -1, as no pad caused it.
TEST_F(PadTest, ResetSwitchFiresOnRelease) {
    QUTGamePad pad;
    g_switch = 1;
    QUTGamePad::read_all();
    QUTGamePad::read_all();
    EXPECT_FALSE(QUTGamePad::reset_triggered()) << "latched while pressed";
    g_switch = 0;
    QUTGamePad::read_all();
    EXPECT_TRUE(QUTGamePad::reset_triggered());
    EXPECT_EQ(QUTGamePad::reset_port(), -1);
    ASSERT_EQ(g_resets.size(), 1u);
    EXPECT_EQ(g_resets[0].first, -1);
    // The combination no longer fires after the switch did.
    fake.next[0].buttons = kB | kX | kStart;
    QUTGamePad::read_all();
    fake.time = kPadResetHoldTicks;
    QUTGamePad::read_all();
    EXPECT_EQ(QUTGamePad::reset_port(), -1);
    EXPECT_EQ(g_resets.size(), 1u);
}

TEST_F(PadTest, RumblePatterns) {
    QUTGamePad pad;
    QUTGamePad::read_all(); // binds port 0
    fake.motors.clear();
    // The pattern is read from the top bit: 0xA0 is 1010 0000, and the length of 4 uses just the
    // first four bits. Frame 4 wraps to the first bit and starts the motor again.
    const uint8_t pattern[] = {0xA0}; // on, off, on, off
    pad.start_rumble(pattern, 4, 5);
    // Two reads more than the five frames of rumble: the first sends the final hard stop, the
    // second must send nothing.
    for (int i = 0; i < 7; ++i) QUTGamePad::read_all();
    // Frames 0-4 follow the pattern (start, hard stop, start, hard stop, start); frame 5 ends.
    EXPECT_EQ(fake.motors,
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 1}, {0, 2}}));
    EXPECT_EQ(pad.rumble().length, 0u);

    // Without a pattern the motor starts once and runs until stopped.
    fake.motors.clear();
    // Five reads go past the duration of 3, yet one start command is all that is recorded.
    pad.start_rumble(nullptr, 0, 3);
    for (int i = 0; i < 5; ++i) QUTGamePad::read_all();
    EXPECT_EQ(fake.motors, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
    QUTGamePad::motor_stop(0);
    EXPECT_EQ(fake.motors.back(), (std::pair<uint32_t, uint32_t>{0, 0}));
}

TEST_F(PadTest, InitialisationSequence) {
    QUTGamePad::init_pads();
    ASSERT_EQ(fake.setup.size(), 3u);
    EXPECT_STREQ(fake.setup[0].first, "spec");
    EXPECT_EQ(fake.setup[0].second, 5u);
    EXPECT_EQ(fake.setup[1].second, 3u);
    EXPECT_STREQ(fake.setup[2].first, "PADInit");
}

} // namespace
