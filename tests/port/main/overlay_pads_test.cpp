// The debug overlay's pad records come from the engine's pad handling over a fake PAD interface:
// they are what the game read this frame, never a second read of the pads.
#include "pad_fake.h"
#include "port/main/overlay_pads.h"
#include "static/Qsystem/QFrame/qc_interface.h"
#include "static/Qsystem/QPad/QUTGamePad.h"

#include <gtest/gtest.h>

namespace {

PADStatusRecord record(std::uint16_t buttons, std::int8_t x, std::int8_t y, std::int8_t cx, std::int8_t cy,
                       std::uint8_t l, std::uint8_t r, std::int8_t error) {
    PADStatusRecord s;
    s.buttons = buttons;
    s.stick_x = x;
    s.stick_y = y;
    s.cstick_x = cx;
    s.cstick_y = cy;
    s.trigger_l = l;
    s.trigger_r = r;
    s.analog_a = 7;
    s.analog_b = 9;
    s.error = error;
    return s;
}

// Each frame the game reads its pads once; after that the pads change (a key goes down that the
// game only sees next frame). The overlay shows what the game read: a pressed A and Start with
// the sticks and triggers, and, in a frame in which the pad layer gave the game nothing (blocked:
// zero records), zeros, though a key is held by then.
TEST(OverlayPads, TheOverlayShowsWhatTheGameRead) {
    fake = FakePad{};
    QUTGamePad::set_clock([] { return fake.time; });
    QUTGamePad::reset_module_for_testing();
    struct Frame {
        const char* name;
        PADStatusRecord read_by_game, held_after;
    };
    const Frame frames[] = {
        {"keys held", record(0x1100, 40, -30, 10, -12, 100, 50, 0), record(0x0200, -60, 0, 0, 0, 0, 0, 0)},
        {"pad layer blocked", PADStatusRecord{}, record(0x0100, 0, 0, 0, 0, 0, 0, 0)},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        fake.next[0] = f.read_by_game;
        QC_QUTGamePad_read();
        fake.next[0] = f.held_after;
        const std::uint32_t reads = fake.reads;
        hmts::PadStatus shown[4];
        hmts::copy_game_pad_status(shown);
        EXPECT_EQ(fake.reads, reads) << "no second pad read";
        const PADStatusRecord& want = f.read_by_game;
        EXPECT_EQ(shown[0].buttons, want.buttons);
        EXPECT_EQ(shown[0].stick_x, want.stick_x);
        EXPECT_EQ(shown[0].stick_y, want.stick_y);
        EXPECT_EQ(shown[0].substick_x, want.cstick_x);
        EXPECT_EQ(shown[0].substick_y, want.cstick_y);
        EXPECT_EQ(shown[0].trigger_l, want.trigger_l);
        EXPECT_EQ(shown[0].trigger_r, want.trigger_r);
        EXPECT_EQ(shown[0].analog_a, want.analog_a);
        EXPECT_EQ(shown[0].analog_b, want.analog_b);
        EXPECT_EQ(shown[0].err, want.error);
    }
}

} // namespace
