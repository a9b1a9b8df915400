// The disc warning screens with a fake drive status and reset state: the wanted screen, the
// 18-frame fades, the list run through the interpreter into the recording GX double, and the
// logo fragment.
#include <gtest/gtest.h>

#include <vector>

#include "console/os/port_globals.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/bootscreen/bootscreen.h"
#include "support/gx_double/gx_double.h"

namespace gxd = orv::test::gxd;

namespace {

// What the fake drive answers. It is a global, so the status callback in SetUp needs no capture,
// and a test can change it between two draws.
int32_t g_status = 0;
// Counts finished frames through the end hook, so the tests can tell a drawn frame from a call
// that drew nothing.
int g_frames = 0;

class BootScreens : public ::testing::Test {
protected:
    void SetUp() override {
        gxd::reset();
        g_status = 0;
        g_frames = 0;
        game_reset_state = 0;
        dvderr_set_drive_status([] { return g_status; });
        QWFrameHooks hooks;
        hooks.end = [] { ++g_frames; };
        qw_set_frame_hooks(hooks);
        dvderr_init();
    }
    // The drive callback, frame hooks and reset state are global, so they are undone here for the
    // tests that follow.
    void TearDown() override {
        dvderr_set_drive_status(nullptr);
        qw_reset_for_testing();
        game_reset_state = 0;
    }
};

TEST_F(BootScreens, WantedScreenFollowsTheDriveStatus) {
    struct Row {
        int32_t status, screen;
    };
    // Five statuses pick screens 0 to 4, for example 11 picks screen 3; the rest of the table
    // answers -1, meaning no screen.
    const Row rows[] = {{5, 0}, {4, 1}, {6, 2}, {11, 3}, {-1, 4}, {0, -1}, {2, -1}, {7, -1}};
    for (const Row& r : rows) {
        g_status = r.status;
        EXPECT_EQ(dvderr_wanted_screen(), r.screen) << r.status;
    }
    // Status 1 keeps the wanted screen; a requested reset wants none.
    g_status = 6;
    dvderr_draw();
    g_status = 1;
    EXPECT_EQ(dvderr_wanted_screen(), 2);
    dvderr_draw();
    EXPECT_EQ(dvderr_state().wanted, 2);
    // The status is still 1, which would keep screen 2, so the -1 shows that a requested reset
    // comes first.
    game_reset_state = 3;
    EXPECT_EQ(dvderr_wanted_screen(), -1);
}

TEST_F(BootScreens, NothingIsDrawnWithADiscOpen) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dvderr_draw(), 0);
    EXPECT_EQ(g_frames, 0);
    EXPECT_EQ(gxd::count_calls("gx_set_projection"), 0u);
}

// The want lasts one frame, yet the fade climbs to full before it falls. Entry 0 is 0, entries 1
// to 18 rise to 1, and entries 19 to 35 fall to 1/18, which makes 36. The next call returns 0,
// leaves no current screen and ends no frame, so the frame count is 36 as well.
TEST_F(BootScreens, ASingleFrameWantFadesInAndOutOver18FramesEach) {
    g_status = 4;
    EXPECT_EQ(dvderr_draw(), 1); // picks screen 1, fade 0
    g_status = 0;
    std::vector<float> fades{dvderr_state().fade};
    while (dvderr_draw() == 1) fades.push_back(dvderr_state().fade);
    ASSERT_EQ(fades.size(), 36u);
    EXPECT_FLOAT_EQ(fades[1], 1.0f / 18.0f);
    EXPECT_FLOAT_EQ(fades[18], 1.0f); // the top after 18 steps
    EXPECT_FLOAT_EQ(fades[19], 17.0f / 18.0f);
    EXPECT_NEAR(fades[35], 1.0f / 18.0f, 1e-5f);
    EXPECT_EQ(dvderr_state().current, -1);
    EXPECT_EQ(g_frames, 36);
}

TEST_F(BootScreens, AChangeFadesTheShownScreenOutFirst) {
    g_status = 4;
    // The first draw picks the screen at fade 0 and 18 more bring it to full, so 25 draws leave it
    // resting at 1.
    for (int i = 0; i < 25; ++i) dvderr_draw();
    EXPECT_FLOAT_EQ(dvderr_state().fade, 1.0f);
    g_status = 5;
    std::vector<int32_t> shown;
    for (int i = 0; i < 22; ++i) {
        dvderr_draw();
        shown.push_back(dvderr_state().current);
    }
    // The change is seen, then eighteen frames of screen 1 shrinking, then screen 0 grows.
    for (int i = 0; i < 18; ++i) EXPECT_EQ(shown[i], 1) << i;
    for (int i = 18; i < 22; ++i) EXPECT_EQ(shown[i], 0) << i;
    // Not each of the four frames with screen 0 adds a step: after them the fade is 2/18, not
    // 4/18.
    EXPECT_FLOAT_EQ(dvderr_state().fade, 2.0f / 18.0f);
}

TEST_F(BootScreens, TheFrameRunsTheBuiltListThroughTheInterpreter) {
    g_status = -1;
    dvderr_draw();
    dvderr_draw();
    // Status -1 picks screen 4, so the buffer must refer to the shared set-up list, then to the
    // window and text lists of screen 4, followed by two closing commands.
    const GfxCommand* b = dvderr_state().buffer;
    EXPECT_EQ(b[0].w0, 0xDE000000u);
    EXPECT_EQ(b[0].ptr, reinterpret_cast<uintptr_t>(bootscreen_setup_list()));
    EXPECT_EQ(b[1].ptr, reinterpret_cast<uintptr_t>(bootscreen_window_list(4)));
    EXPECT_EQ(b[2].ptr, reinterpret_cast<uintptr_t>(bootscreen_text_list(4)));
    EXPECT_EQ((std::vector<uint32_t>{b[3].w0, b[3].w1, b[4].w0}), (std::vector<uint32_t>{0xE9000000u, 0, 0xDF000000u}));
    EXPECT_EQ(bootscreen_window_list(4)[0].w1, 0x6400AAFFu);
    EXPECT_EQ(bootscreen_text_list(4)[0].w1, 0xEBEBFFFFu);
    // The set-up list reached GX: its projection and the clearing rectangle.
    EXPECT_GT(gxd::count_calls("gx_set_projection"), 0u);
    EXPECT_FALSE(gxd::recording().primitives.empty());
    EXPECT_EQ(g_frames, 2);
}

TEST(TrademarkLogo, FragmentIsNineCommands) {
    // Three slots more than needed, so the length is judged by the returned end pointer and not by
    // the array.
    GfxCommand list[12] = {};
    GfxCommand* end = trademark_logo_push(list, 0x80);
    ASSERT_EQ(end - list, 9);
    // The second words of entries 0, 1, 4 and 7 are filled in below, as those addresses are known
    // only at run time. The level 0x80 passed above comes back as the lowest byte of 0xDC000080.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0xDB060020, 0},          {0xDB060024, 0}, {0xDE000000, 0x08000000},
        {0xDE000000, 0x09000000}, {0xDA380002, 0}, {0xFCFF97FF, 0xFF2DFEFF},
        {0xFA0000FF, 0xDC000080}, {0xDE000000, 0}, {0xD8380002, 0x40},
    };
    // The second word has room for only the low 32 bits of an address; the whole pointer is in
    // ptr, which is checked separately at the end.
    const auto low32 = [](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (int i = 0; i < 9; ++i) got.push_back({list[i].w0, list[i].w1});
    auto want = expected;
    want[0].second = low32(trademark_logo_list(0));
    want[1].second = low32(trademark_logo_list(1));
    want[4].second = low32(trademark_logo_matrix());
    want[7].second = low32(trademark_logo_list(2));
    EXPECT_EQ(got, want);
    EXPECT_EQ(list[0].ptr, reinterpret_cast<uintptr_t>(trademark_logo_list(0)));
    EXPECT_EQ(list[7].ptr, reinterpret_cast<uintptr_t>(trademark_logo_list(2)));
}

} // namespace
