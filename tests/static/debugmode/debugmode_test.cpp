// Debug mode, the sequence recogniser, the reset watch and the older pad layer, over a fake
// PAD interface, the engine's pad records and boot flags of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/os/port_globals.h"
#include "engine_test_support.h"
#include "pad_fake.h"
#include "static/Qsystem/QDraw/OverlayPrinter.h"
#include "static/Qsystem/QPad/QUTGamePad.h"
#include "static/debug/game_core_links.h"
#include "static/debugmode/debugmode.h"
#include "support/log_capture.h"

namespace {

uint32_t g_flags = 0;
uint16_t g_port2 = 0;
int32_t g_connected = 0;
int64_t g_now = 0;
PadCallbackSlot g_slot{};
int g_manager = 0;

class DebugMode : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::root();
        if (OverlayPrinter::instance() == nullptr) OverlayPrinter::create(nullptr, nullptr);
        g_flags = 0;
        g_port2 = 0;
        g_connected = 0;
        g_now = 1'000'000'000;
        g_slot = {};
        GameCoreLinks& links = game_core_links();
        links.boot_flags = &g_flags;
        links.pad_callback = &g_slot;
        links.pad_manager = &g_manager;
        links.port2_buttons = [](void*) { return g_port2; };
        links.pad_connected = [](int32_t port) { return port == 1 ? g_connected : 0; };
        debugmode_set_clock([] { return g_now; });
        debugmode_reset_for_testing();
        for (auto& p : fake.next) p = {};
    }
    void TearDown() override {
        game_core_links() = GameCoreLinks{};
        debugmode_set_clock(nullptr);
        debugmode_reset_for_testing();
    }
    // Holds `held` on port 2 for one hook call, then lets go.
    void tap(uint16_t held) {
        g_port2 = held;
        zazivuve_frame_hook(&g_manager);
        g_port2 = 0;
        zazivuve_frame_hook(&g_manager);
    }
};

constexpr uint16_t kA = 0x8000, kB = 0x4000, kZ = 0x2000, kStart = 0x1000, kUp = 0x0800, kDown = 0x0400, kLeft = 0x0200,
                   kRight = 0x0100, kL = 0x0020, kR = 0x0010;

TEST_F(DebugMode, UpdateFollowsTheBootFlagsAndLogsChangesOnce) {
    orv::test::LogCapture log;
    g_flags = kBootFlagDebug | kBootFlagSecondLevel;
    EXPECT_EQ(zazivuve_update(), 2);
    EXPECT_EQ(zazivuve_flag, 2);
    EXPECT_EQ(zazivuve_update(), 2);
    size_t changes = 0;
    for (const auto& t : log.texts())
        changes += t.find("zazivuve_flag が 0 から 2 に変更されました") != std::string::npos;
    EXPECT_EQ(changes, 1u);
    g_flags = kBootFlagDebug;
    EXPECT_EQ(zazivuve_update(), 1);
    g_flags = kBootFlagSecondLevel;
    EXPECT_EQ(zazivuve_update(), 0);
}

TEST_F(DebugMode, InitInstallsTheHookAndCleanupRemovesIt) {
    g_flags = kBootFlagDebug;
    zazivuve_init();
    EXPECT_EQ(zazivuve_flag, 1);
    EXPECT_EQ(zazivuve_entry().toggle, 1);
    ASSERT_NE(g_slot.proc, nullptr);
    EXPECT_EQ(g_slot.argument, &g_manager);
    zazivuve_cleanup();
    EXPECT_EQ(zazivuve_flag, 0);
    EXPECT_EQ(g_slot.proc, nullptr);
}

TEST_F(DebugMode, HookFlagsForceOrAllowDebugMode) {
    // 0x20 turns debug mode on whatever the toggle says.
    g_flags = kBootFlagDebugForced;
    EXPECT_EQ(zazivuve_frame_hook(&g_manager), 1);
    EXPECT_NE(g_flags & kBootFlagDebug, 0u);
    // 0x40 needs a controller in port 2.
    g_flags = kBootFlagPort2Debug;
    EXPECT_EQ(zazivuve_frame_hook(&g_manager), 0);
    g_connected = 1;
    EXPECT_EQ(zazivuve_frame_hook(&g_manager), 1);
    // Neither: the recogniser's toggle, which is off.
    g_flags = kBootFlagDebug;
    EXPECT_EQ(zazivuve_frame_hook(&g_manager), 0);
    EXPECT_EQ(g_flags & kBootFlagDebug, 0u);
}

TEST_F(DebugMode, RecogniserStepsResetsAndLatch) {
    const uint16_t sequence[] = {kZ, kUp, kUp, kDown, kDown, kLeft, kRight, kB, kA, kL | kR, kStart};
    ZuruEntry& e = zazivuve_entry();
    for (int i = 0; i < 10; ++i) {
        tap(sequence[i]);
        EXPECT_EQ(e.step, i + 1) << i;
    }
    EXPECT_EQ(e.toggle, 0);
    tap(kStart);
    EXPECT_EQ(e.toggle, 1);
    EXPECT_EQ(e.step, 0);
    EXPECT_NE(g_flags & kBootFlagDebug, 0u);

    // A wrong press goes back to the start.
    tap(kZ);
    tap(kUp);
    tap(kA);
    EXPECT_EQ(e.step, 0);

    // The side path: Right instead of Left at step 5, then Left, rejoins at step 7.
    for (uint16_t b : {kZ, kUp, kUp, kDown, kDown}) tap(b);
    tap(kRight);
    EXPECT_EQ(e.step, 12);
    tap(kLeft);
    EXPECT_EQ(e.step, 7);

    // The latch after step 4: a press while Down is still held counts as at step 0.
    zazivuve_entry_reset(&e);
    for (uint16_t b : {kZ, kUp, kUp}) tap(b);
    g_port2 = kDown;
    zazivuve_frame_hook(&g_manager);
    EXPECT_EQ(e.step, 4);
    EXPECT_EQ(e.latch, 1);
    g_port2 = kDown | kZ; // Z, the first step's input, while latched
    zazivuve_frame_hook(&g_manager);
    EXPECT_EQ(e.step, 1);
    // Holding without a new press changes nothing; letting go clears the latch.
    zazivuve_frame_hook(&g_manager);
    EXPECT_EQ(e.step, 1);
    g_port2 = 0;
    zazivuve_frame_hook(&g_manager);
    EXPECT_EQ(e.latch, 0);
}

TEST_F(DebugMode, ForcedModeShowsTheEntryProgress) {
    g_flags = kBootFlagDebugForced;
    g_port2 = kZ;
    zazivuve_frame_hook(&g_manager);
    const OverlayPrinter::Entry* entry = OverlayPrinter::instance()->entries();
    std::string last;
    for (; entry != nullptr; entry = entry->next) last.assign(entry->text, entry->length);
    EXPECT_EQ(last, "ZURU 1/0");
}

TEST(PadCompat, ButtonConversionTable) {
    struct Case {
        uint16_t buttons;
        int8_t cx, cy;
        uint8_t tl, tr;
        uint16_t out;
    };
    const Case cases[] = {
        {0x0001, 0, 0, 0, 0, 0x0200}, {0x0002, 0, 0, 0, 0, 0x0100}, {0x0004, 0, 0, 0, 0, 0x0400},
        {0x0008, 0, 0, 0, 0, 0x0800}, {0x0010, 0, 0, 0, 0, 0x2000}, {0x0020, 0, 0, 0, 0, 0x0010},
        {0x0040, 0, 0, 0, 0, 0x0020}, {0x0100, 0, 0, 0, 0, 0x8000}, {0x0200, 0, 0, 0, 0, 0x4000},
        {0x0400, 0, 0, 0, 0, 0x0040}, {0x0800, 0, 0, 0, 0, 0x0080}, {0x1000, 0, 0, 0, 0, 0x1000},
        {0, 0, 0, 0, 1, 0x0010},      {0, 0, 0, 1, 0, 0x0020},      {0, 28, 0, 0, 0, 0},
        {0, 29, 0, 0, 0, 0x0001},     {0, -28, 0, 0, 0, 0},         {0, -29, 0, 0, 0, 0x0002},
        {0, 0, 29, 0, 0, 0x0008},     {0, 0, -29, 0, 0, 0x0004},    {0, 0, 28, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pad_compat_buttons(c.buttons, c.cx, c.cy, c.tl, c.tr), c.out) << c.buttons << " " << int(c.cx);
}

TEST_F(DebugMode, QueryCountsPortsAndErrors) {
    fake.next[0].error = 0;
    fake.next[1].error = -1;
    fake.next[2].error = -2;
    fake.next[3].error = -3;
    QUTGamePad::read_all();
    PadCompatStatus status[4];
    for (auto& s : status) s = {0x7777, 0x66, 0x55};
    uint8_t pattern = 0xFF;
    EXPECT_EQ(pad_compat_init(nullptr, &pattern, status), 0);
    EXPECT_EQ(pad_compat_query_count(), 1u);
    EXPECT_EQ(pattern, 0x09);
    EXPECT_EQ((std::vector<int>{status[0].type, status[0].status, status[0].error}), (std::vector<int>{5, 1, 0}));
    EXPECT_EQ((std::vector<int>{status[1].type, status[1].status, status[1].error}),
              (std::vector<int>{0x7777, 0x66, 8}));
    EXPECT_EQ(status[2].error, 8);
    EXPECT_EQ((std::vector<int>{status[3].type, status[3].status, status[3].error}), (std::vector<int>{5, 1, 0}));
    pad_compat_init(nullptr, &pattern, status); // once only
    EXPECT_EQ(pad_compat_query_count(), 1u);

    pad_compat_set_port_count(7);
    EXPECT_EQ(pad_compat_port_count(), 4);
    pad_compat_set_port_count(0);
    EXPECT_EQ(pad_compat_query_status(&pattern, status), 0);
    EXPECT_EQ(pattern, 0);
}

class ResetCombination : public DebugMode {
protected:
    void SetUp() override {
        DebugMode::SetUp();
        g_flags = kBootFlagDevConsole;
        pad_compat_set_port_count(4);
    }
    // Port 1 holds `buttons` (console layout) for one read at the current time.
    void read(uint16_t buttons) {
        fake.next[1].buttons = buttons;
        QUTGamePad::read_all();
        pad_compat_read(records);
    }
    PadCompatRecord records[4]{};
};

constexpr uint16_t kCB = 0x0200, kCX = 0x0400, kCY = 0x0800, kCZ = 0x0010, kCStart = 0x1000, kCA = 0x0100;
constexpr uint16_t kCombo = kCB | kCX | kCStart;

TEST_F(ResetCombination, HeldHalfASecondSetsTheKindByItsExtraButtons) {
    struct Case {
        uint16_t extra;
        int32_t kind;
    };
    for (const Case& c : {Case{0, 2}, Case{kCY, 3}, Case{kCZ, 4}, Case{kCY | kCZ, 5}}) {
        debugmode_reset_for_testing();
        pad_compat_set_port_count(4);
        read(kCombo | c.extra);
        g_now += 20'250'000;
        read(kCombo | c.extra);
        EXPECT_EQ(game_reset_state, 0) << c.extra; // not more than half a second yet
        g_now += 1;
        read(kCombo | c.extra);
        EXPECT_EQ(game_reset_state, c.kind) << c.extra;
        EXPECT_EQ(reset_watch().step, 2);
        // The port holding the combination reads as nothing.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&records[1]);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 10), std::vector<uint8_t>(10, 0));
    }
}

// Once started (the game's pad manager does so), the watch runs after every engine pad read of
// the game, without the older pad layer's read; before that, a held combination does nothing.
TEST_F(ResetCombination, StartedWatchFiresOnTheGamesPadReads) {
    const auto poll = [](uint16_t buttons) {
        fake.next[1].buttons = buttons;
        QUTGamePad::read_all();
        reset_watch_poll();
    };
    poll(kCombo | kCZ);
    g_now += 30'000'000;
    poll(kCombo | kCZ);
    EXPECT_EQ(reset_watch_kind(), 0);

    reset_watch_start();
    reset_watch_set_mode(4);
    EXPECT_EQ(reset_watch().mode, 4);
    poll(kCombo | kCZ);
    g_now += 20'250'001;
    poll(kCombo | kCZ);
    EXPECT_EQ(reset_watch_kind(), 4);
    EXPECT_EQ(game_reset_state, 4);
}

TEST_F(ResetCombination, ChangingTheButtonsRestartsAndAButtonCancels) {
    read(kCombo);
    g_now += 10'000'000;
    read(kCombo | kCY); // changed: back to idle
    g_now += 15'000'000;
    read(kCombo | kCY); // timing starts again here
    g_now += 15'000'000;
    read(kCombo | kCY);
    EXPECT_EQ(game_reset_state, 0);
    g_now += 6'000'000;
    read(kCombo | kCY);
    EXPECT_EQ(game_reset_state, 3);

    debugmode_reset_for_testing();
    pad_compat_set_port_count(4);
    read(kCombo | kCA);
    g_now += 30'000'000;
    read(kCombo | kCA);
    EXPECT_EQ(game_reset_state, 0);
    EXPECT_EQ(reset_watch().step, 0);

    // Without the development flags the combination is an ordinary input.
    debugmode_reset_for_testing();
    g_flags = 0;
    pad_compat_set_port_count(4);
    read(kCombo);
    g_now += 30'000'000;
    read(kCombo);
    EXPECT_EQ(game_reset_state, 0);
    EXPECT_EQ(records[1].buttons, 0x4000 | 0x0040 | 0x1000);
}

TEST_F(ResetCombination, ARequestIsRepeatedThreeSecondsLater) {
    read(kCombo);
    g_now += 20'250'001;
    read(kCombo);
    ASSERT_EQ(game_reset_state, 2);
    read(0);
    g_now += 121'500'000;
    read(0);
    EXPECT_EQ(game_reset_state, 2);
    g_now += 1;
    read(0);
    EXPECT_EQ(game_reset_state, 1); // the OS layer's reset request
}

TEST_F(ResetCombination, ConversionCopiesSticksAndMarksMissingPads) {
    fake.next[0] = PADStatusRecord{};
    fake.next[0].buttons = 0x0100 | 0x0008;
    fake.next[0].stick_x = 40;
    fake.next[0].stick_y = -12;
    fake.next[0].cstick_x = -30;
    fake.next[0].trigger_l = 9;
    fake.next[2].error = -1;
    records[2].buttons = 0x1234;
    read(0);
    EXPECT_EQ(records[0].buttons, 0x8000 | 0x0800 | 0x0002 | 0x0020);
    EXPECT_EQ(records[0].stick_x, 40);
    EXPECT_EQ(records[0].stick_y, -12);
    EXPECT_EQ(records[0].cstick_x, -30);
    EXPECT_EQ(records[0].trigger_l, 9);
    EXPECT_EQ(records[0].error, 0);
    EXPECT_EQ(records[2].error, 8);
    EXPECT_EQ(records[2].buttons, 0x1234); // left as it was

    // reset_watch_init clears the kind and the watch.
    game_reset_state = 4;
    reset_watch().step = 2;
    reset_watch_init();
    EXPECT_EQ(game_reset_state, 0);
    EXPECT_EQ(reset_watch().step, 0);
}

} // namespace
