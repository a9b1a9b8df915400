// The engine's start-up, frame bracket, screen modes, throttled pad read and plain-function
// interface over the real engine objects, the recording GX double and a fake PAD interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/config/layer_config.h"
#include "console/os/retrace.h"
#include "engine_test_support.h"
#include "pad_fake.h"
#include "static/Qsystem/QDisplay/QFWDisplay.h"
#include "static/Qsystem/QDisplay/QUTVideo.h"
#include "static/Qsystem/QDraw/ProcessBars.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "static/Qsystem/QDraw/OverlayPrinter.h"
#include "static/Qsystem/QDraw/Q2DGraph.h"
#include "static/Qsystem/QException/QUTException.h"
#include "static/Qsystem/QFrame/qc_interface.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/Qsystem/QKernel/QKRAram.h"
#include "static/Qsystem/QKernel/QKRArchive.h"
#include "static/Qsystem/qw_archives.h"
#include "static/Qsystem/QKernel/QKRExpHeap.h"
#include "support/gx_double/gx_double.h"
#include "support/log_capture.h"

namespace gxd = orv::test::gxd;

namespace {

// Steps back one QKRHeapBlock from the payload to reach the header in front of it. This holds just
// for pointers that a heap handed out with such a header, not for null or an address inside a
// block.
uint8_t group_of(const void* block) { return (static_cast<const QKRHeapBlock*>(block) - 1)->group; }

// Start-up runs once per process; every test begins from a started engine.
void start_engine() {
    // The memory sizes are written to the configuration before QW_InitSystem runs. The flag is not
    // cleared by a shutdown, so a later call does not start the engine again.
    static bool started = false;
    if (started) return;
    started = true;
    gxd::reset();
    vantor::layer_config().mainMemorySize = 96u << 20;
    vantor::layer_config().mem2Size = 16u << 20;
    QW_InitSystem();
}

// The first block reads the values from before start-up, so this test has to run before any other
// test in the process has started the engine. `p` is a reference: the same object shows the new
// values after start_engine.
TEST(QWSystem, InitSystemSetsUpTheEngineObjects) {
    const EngineSetupParams& p = engine_setup_params();
    EXPECT_EQ(p.os_heap_count, 2);
    EXPECT_EQ(p.system_heap_size, 0x400000);
    EXPECT_EQ(p.fifo_size, 0x40000);
    EXPECT_EQ(p.aram_sound_size, 0x800000);
    EXPECT_EQ(p.aram_graph_size, 0x600000);

    // The capture must exist before start-up, since the line it looks for is logged during it.
    orv::test::LogCapture log;
    start_engine();
    // The total is the sum of the two sizes: 0x810000 + 0x6A3780 = 0xEB3780.
    EXPECT_TRUE(log.contains("soundAramSize=00810000 graphAramSize=006a3780 totalAramSize=00eb3780"));
    EXPECT_EQ(p.os_heap_count, 1);
    EXPECT_EQ(p.system_heap_size, 0x2000000);
    EXPECT_EQ(p.fifo_size, 0x10001);
    EXPECT_EQ(p.aram_sound_size, 0x810000);
    EXPECT_EQ(p.aram_graph_size, 0x6A3780);
    EXPECT_EQ(p.aram_priority, 6);
    std::vector<std::pair<std::string, uint32_t>> pad_setup;
    // The names are copied into strings so that the comparison goes by text and not by pointer.
    for (const auto& [name, value] : fake.setup) pad_setup.emplace_back(name, value);
    EXPECT_EQ(pad_setup, (std::vector<std::pair<std::string, uint32_t>>{{"spec", 5}, {"analog", 3}, {"PADInit", 0}}));

    // The display, fader and 2-D context were made after group 1 was set; later blocks carry 2.
    QKRExpHeap* system = static_cast<QKRExpHeap*>(QKRHeap::system_heap);
    ASSERT_NE(system, nullptr);
    // The heap's own record comes out of the 0x2000000 bytes asked for, so size() alone is smaller
    // by that record.
    EXPECT_EQ(system->size() + QKRExpHeap::record_size(), 0x2000000u);
    ASSERT_NE(qw_display(), nullptr);
    EXPECT_EQ(group_of(qw_display()), 1);
    EXPECT_EQ(group_of(qw_fader()), 1);
    EXPECT_EQ(group_of(qw_ortho()), 1);
    // A fresh block shows which group is current once start-up has finished; the objects above
    // were stamped earlier.
    void* later = system->alloc(64, 4);
    EXPECT_EQ(group_of(later), 2);
    system->free(later);

    QUTConsole* console = qw_system_console();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->output_flags(), 3);
    EXPECT_EQ(console->position_x(), 32);
    EXPECT_EQ(console->position_y(), 42);
    EXPECT_EQ(console->width(), 60);
    EXPECT_EQ(console->lines(), 200u);
    EXPECT_FALSE(console->visible());

    EXPECT_EQ(qw_display()->frames().count, 2);
    ASSERT_NE(ProcessBars::instance(), nullptr);
    EXPECT_FALSE(ProcessBars::instance()->time_bars_shown());
    EXPECT_FALSE(ProcessBars::instance()->heap_bar_shown());
    EXPECT_EQ(qw_display()->fader(), qw_fader());

    // The full frame with the full-interlaced record.
    const QWScreenState& s = qw_screen_state();
    EXPECT_EQ(s.full_frame, 1);
    EXPECT_EQ(s.rect_pending, 1);
    EXPECT_EQ(s.mode, &kRenderModeFullInterlaced);
    EXPECT_EQ(QUTVideo::instance()->render_mode(), &kRenderModeFullInterlaced);
    EXPECT_EQ((std::vector<int>{s.x, s.y, s.width, s.height}), (std::vector<int>{0, 0, 640, 480}));
}

// The first line holds the flags to set, the second the rectangle and the third the render mode
// they must lead to.
struct ModeRow {
    int low_res, field, variant, full;
    int x, y, width, height;
    const GXRenderMode* mode;
};

TEST(QWSystem, ApplyVideoModeFollowsTheFlagTable) {
    start_engine();
    // In the low-resolution rows the variant flag wins over the field flag: row two sets both and
    // gets the progressive mode. In the other rows the variant picks interlaced or progressive,
    // and `full` picks 640 x 480 at the origin or 598 x 464 at (20, 6).
    const ModeRow rows[] = {
        {1, 1, 0, 0, 32, 8, 256, 232, &kRenderModeLowResField},
        {1, 1, 1, 1, 32, 16, 256, 464, &kRenderModeLowResProgressive},
        {1, 0, 1, 0, 32, 16, 256, 464, &kRenderModeLowResProgressive},
        {1, 0, 0, 1, 32, 16, 256, 464, &kRenderModeLowResInterlaced},
        {0, 1, 0, 1, 0, 0, 640, 480, &kRenderModeFullInterlaced},
        {0, 0, 1, 1, 0, 0, 640, 480, &kRenderModeFullProgressive},
        {0, 1, 0, 0, 20, 6, 598, 464, &kRenderModeFullInterlaced},
        {0, 0, 1, 0, 20, 6, 598, 464, &kRenderModeFullProgressive},
    };
    for (const ModeRow& r : rows) {
        // A setter whose value changes applies the mode by itself, so moving to the next row can
        // pass through mixed settings. The explicit apply at the end makes the result rest on all
        // four flags of the row.
        QW_SetLowResScreen(r.low_res);
        QW_SetFieldScreen(r.field);
        QW_SetRenderModeVariant(r.variant);
        QW_SetFullFrame(r.full);
        QW_ApplyVideoMode();
        const QWScreenState& s = qw_screen_state();
        EXPECT_EQ((std::vector<int>{s.x, s.y, s.width, s.height}), (std::vector<int>{r.x, r.y, r.width, r.height}))
            << r.low_res << r.field << r.variant << r.full;
        EXPECT_EQ(s.mode, r.mode) << r.low_res << r.field << r.variant << r.full;
        EXPECT_EQ(QUTVideo::instance()->render_mode(), r.mode);
    }
    // A setter given its stored value applies nothing (no retrace); a new value applies once.
    QW_SetFullFrame(1);
    const uint32_t before = vi_get_retrace_count();
    QW_SetFullFrame(1);
    QW_SetLowResScreen(0);
    EXPECT_EQ(vi_get_retrace_count(), before);
    QW_SetFieldScreen(1);
    EXPECT_EQ(vi_get_retrace_count(), before + 1);
    // Puts back the field and variant flags, as the screen state is shared by the tests that
    // follow.
    QW_SetFieldScreen(0);
    QW_SetRenderModeVariant(0);
}

TEST(QWSystem, FrameRectangleMarksPendingOnlyOnChange) {
    start_engine();
    // Leaves a stored rectangle of zeros with the pending flag clear, which the first comparison
    // relies on.
    qw_reset_for_testing();
    QW_SetFrameRect(0, 0, 0, 0); // equal to the stored rectangle
    EXPECT_EQ(qw_screen_state().rect_pending, 0);
    QW_SetFrameRect(20, 6, 598, 464);
    EXPECT_EQ(qw_screen_state().rect_pending, 1);
    // Compared as 16-bit numbers: -1 equals 65535.
    QW_SetFrameRect(20, 6, 598, -1);
    QW_SetFrameRect(20, 6, 598, 65535);
    EXPECT_EQ(qw_screen_state().height, 65535);
    // The apply replaces the 65535 with the height that belongs to the current flags, 464.
    QW_ApplyVideoMode(); // writes the rectangle but never clears the flag
    EXPECT_EQ(qw_screen_state().rect_pending, 1);
    EXPECT_EQ(qw_screen_state().height, 464);
}

// The frame hooks below capture nothing, so their counters and answers live here.
int g_begin_calls = 0, g_end_calls = 0, g_refusals = 0;
int32_t g_running = 1;

TEST(QWSystem, FrameBracketFollowsThePortHooks) {
    start_engine();
    qw_reset_for_testing();
    QWFrameHooks hooks;
    // Counts the call first and then compares: with g_refusals at 2, calls one and two return
    // false and the third returns true.
    hooks.begin = [] { return ++g_begin_calls > g_refusals; };
    hooks.end = [] { ++g_end_calls; };
    hooks.running = [] { return g_running; };
    qw_set_frame_hooks(hooks);

    // Two refused frames are asked again; the frame then opens after one retrace.
    g_refusals = 2;
    uint32_t retraces = vi_get_retrace_count();
    QW_BeginFrame();
    EXPECT_EQ(g_begin_calls, 3);
    EXPECT_EQ(qw_screen_state().frame_active, 1);
    // Three calls of the begin hook but one retrace: a refused attempt must not wait for a retrace
    // of its own.
    EXPECT_EQ(vi_get_retrace_count(), retraces + 1);
    QW_EndFrame();
    EXPECT_EQ(g_end_calls, 1);
    EXPECT_EQ(qw_screen_state().frame_active, 0);

    // With the running flag clear no frame opens, yet the end still calls the hook.
    g_running = 0;
    // Cleared so that the zero below proves that the begin hook was not called at all, as the
    // running flag is looked at first.
    g_begin_calls = 0;
    retraces = vi_get_retrace_count();
    QW_BeginFrame();
    EXPECT_EQ(g_begin_calls, 0);
    EXPECT_EQ(qw_screen_state().frame_active, 0);
    EXPECT_EQ(vi_get_retrace_count(), retraces);
    QW_EndFrame();
    EXPECT_EQ(g_end_calls, 2);
    // The flag goes back to running before the reset, so that later tests do not inherit a stopped
    // state.
    g_running = 1;
    qw_reset_for_testing();
}

int64_t g_now = 0;

// 405,000 ticks are 10 ms, so 16 ms are 648,000. The steps add up to 405,000 + 243,001 = 648,001.
// This works only if the skipped call leaves the stored time alone, as the gap counts from the
// last real read.
TEST(QWSystem, PadReadIsSkippedWithin16Milliseconds) {
    start_engine();
    qw_reset_for_testing();
    qw_set_clock([] { return g_now; });
    const uint32_t reads = fake.reads;
    g_now = 1'000'000;
    QW_ReadPadsThrottled();
    EXPECT_EQ(fake.reads, reads + 1);
    g_now += 405'000; // 10 ms later
    QW_ReadPadsThrottled();
    EXPECT_EQ(fake.reads, reads + 1);
    g_now += 243'001; // 16 ms and one tick after the read
    QW_ReadPadsThrottled();
    EXPECT_EQ(fake.reads, reads + 2);
    // 500,000 lies before the last read at 1,648,001. A clock that went back must read at once, or
    // the pads would stay unread until it caught up.
    g_now = 500'000; // the clock went back
    QW_ReadPadsThrottled();
    EXPECT_EQ(fake.reads, reads + 3);
    qw_reset_for_testing();
}

TEST(QCInterface, DisplayCasesAndClearColour) {
    start_engine();
    qc_reset_for_testing();
    QFWDisplay* display = QC_QFWDisplay_instance();
    ASSERT_EQ(display, qw_display());
    EXPECT_EQ(QC_QFWDisplay_fbWidth(display), 640);
    EXPECT_EQ(QC_QFWDisplay_efbHeight(display), 480);
    // The setter returns 1 when the colour changes and 0 when it is already stored. After the
    // reset the stored colour is black, so setting black reports no change.
    EXPECT_EQ(QC_QFWDisplay_setClearColor(0, 0, 0), 0);
    EXPECT_EQ(QC_QFWDisplay_setClearColor(10, 20, 30), 1);
    EXPECT_EQ(QC_QFWDisplay_setClearColor(10, 20, 30), 0);
    QC_QFWDisplay_setClearColor(0, 0, 0);

    // Without a fader a fade reports done at once.
    QUTFader* fader = display->fader();
    QC_QFWDisplay_setFader(display, nullptr);
    EXPECT_EQ(QC_QFWDisplay_fadeToClear(display, 30), 1);
    EXPECT_EQ(QC_QFWDisplay_fadeToCover(display, 30), 1);
    QC_QFWDisplay_setFader(display, fader);
    EXPECT_EQ(display->fader(), fader);

    EXPECT_EQ(QC_QUTVideo_frameHeight(QC_QUTVideo_instance()), 480);
    EXPECT_EQ(QC_processBars(), ProcessBars::instance());
    QC_processBars_showTime(QC_processBars(), 1);
    EXPECT_TRUE(ProcessBars::instance()->time_bars_shown());
    QC_processBars_showTime(QC_processBars(), 0);

    Q2DOrthoGraph* ortho = QC_Q2DOrthoGraph_create();
    // The arguments are x, y, width and height, while the box stores edges: 10 + 100 = 110 and 20
    // + 50 = 70.
    QC_Q2DOrthoGraph_setOrtho(ortho, 10, 20, 100, 50);
    EXPECT_EQ(ortho->ortho_box().x1, 110.0f);
    EXPECT_EQ(ortho->ortho_box().y1, 70.0f);
    QC_Q2DOrthoGraph_destroy(ortho);
}

TEST(QCInterface, HeapsAramAndSetUpForward) {
    start_engine();
    QKRHeap* system = QC_QKRHeap_systemHeap();
    EXPECT_EQ(system, QKRHeap::system_heap);
    EXPECT_EQ(QC_QKRHeap_classSystemHeap(), system);
    void* block = QC_QKRHeap_allocSystem(100, 32);
    ASSERT_NE(block, nullptr);
    // With a null heap the owner has to be found from the block itself, and the answer must match
    // the system heap's.
    EXPECT_EQ(QC_QKRHeap_blockSizeOwner(nullptr, block), QC_QKRHeap_blockSizeSystem(block));
    // At least 100, since a heap may round a request up.
    EXPECT_GE(QC_QKRHeap_blockSizeSystem(block), 100);
    // setGroup returns the group it replaces. The second call therefore both reports the 9 and
    // puts the former group back.
    const int32_t previous = QC_QKRHeap_setGroup(system, 9);
    EXPECT_EQ(QC_QKRHeap_setGroup(system, static_cast<uint8_t>(previous)), 9);
    QC_QKRHeap_freeSystem(block);
    EXPECT_EQ(QC_QKRHeap_verify(system), 1);

    QKRAramBlock* aram = QC_QKRAramHeap_alloc(64);
    ASSERT_NE(aram, nullptr);
    // Both buffers start on 32 bytes and the length is a multiple of 32, as ARAM transfers need.
    // The 64 pattern bytes run from 0 to 189 without wrapping, so a shifted copy cannot match.
    alignas(32) uint8_t out[64] = {}, in[64];
    for (int i = 0; i < 64; ++i) in[i] = static_cast<uint8_t>(i * 3);
    EXPECT_NE(QC_QKRAram_mainToBlock(in, aram, 64), nullptr);
    EXPECT_EQ(QC_QKRAram_blockToMain(aram, out, 64), out);
    EXPECT_EQ(std::memcmp(in, out, 64), 0);

    // Archives and disc: an empty ARAM archive finds nothing; Yaz0 data is recognised.
    QKRAramArchive* archive = QC_QKRAramArchive_create();
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(QC_QKRArchive_findEntry(kDataResourceType, "fgdata.bin", archive), nullptr);
    QC_QKRArchive_destroy(archive);
    // A Yaz0 header is the four letters followed by the unpacked size as a big-endian number, here
    // 16. RARC marks an archive that is not compressed.
    const uint8_t yaz0[16] = {'Y', 'a', 'z', '0', 0, 0, 0, 16};
    const uint8_t plain[16] = {'R', 'A', 'R', 'C'};
    EXPECT_NE(QC_QKRDecomp_checkCompression(yaz0), 0);
    EXPECT_EQ(QC_QKRDecomp_checkCompression(plain), 0);

    QC_setFifoSize(0x20000);
    EXPECT_EQ(engine_setup_params().fifo_size, 0x20000);
    // Returns to the size that start-up had set.
    QC_setFifoSize(0x10001);
}

TEST(QCInterface, ConsolesOverlayExceptionAndPads) {
    start_engine();
    QUTConsole* console = QC_QUTConsole_systemConsole();
    EXPECT_EQ(console, qw_system_console());
    EXPECT_EQ(QC_QUTConsole_positionX(console), 32);
    QC_QUTConsole_setVisible(console, 1);
    EXPECT_EQ(QC_QUTConsole_isVisible(console), 1);
    QC_QUTConsole_setVisible(console, 0);
    EXPECT_NE(QC_QUTConsole_debugConsole(), nullptr);
    EXPECT_EQ(QC_consoleList(), ConsoleManager::instance());

    // A 300-character text is cut to 255 characters.
    const std::string text(300, 'x');
    EXPECT_EQ(debug_print_at(40, 50, 3, "%s", text.c_str()), 0);
    // The new text sits at the end of the list, behind entries left by earlier prints, so the walk
    // goes to the last one. The text is compared by its length and not by a terminator.
    const OverlayPrinter::Entry* entry = QC_overlayPrinter()->entries();
    ASSERT_NE(entry, nullptr);
    while (entry->next != nullptr) entry = entry->next;
    EXPECT_EQ(entry->length, 255);
    EXPECT_EQ(std::string(entry->text, entry->length), std::string(255, 'x'));

    QUTException* exception = QC_QUTException_instance();
    ASSERT_NE(exception, nullptr);
    // A null pad leaves the exception screen without a pad set; choosing all pads counts as
    // configured again.
    QC_QUTException_setPad(exception, nullptr);
    EXPECT_EQ(QC_QUTException_padConfigured(exception), 0);
    QC_QUTException_useAllPads(exception);
    EXPECT_EQ(QC_QUTException_padConfigured(exception), 1);

    const auto* port0 = reinterpret_cast<const uint8_t*>(QC_QUTGamePad_status(0));
    // The four records lie in one array of 16 bytes each, so port 3 starts 3 * 16 = 48 bytes after
    // port 0 and all four fill the 64-byte copy.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(QC_QUTGamePad_status(3)), port0 + 48);
    fake.next[2].buttons = 0x0100;
    // The fake's clamp changes nothing, so 17 must arrive unaltered in the copied record.
    fake.next[2].stick_x = 17;
    QC_QUTGamePad_read();
    uint8_t all[64];
    QC_QUTGamePad_copyAllStatus(all);
    EXPECT_EQ(std::memcmp(all, port0, 64), 0);
    PADStatusRecord one{};
    EXPECT_EQ(QC_QUTGamePad_copyStatus(&one, 2), &one);
    EXPECT_EQ(one.buttons, 0x0100);
    EXPECT_EQ(one.stick_x, 17);
    // The fake is global: a record left here would look like a held button to a later read.
    fake.next[2] = {};
}

// This must run after the other engine tests, because start_engine does not bring the engine back
// afterwards. The separate suite, declared last in the file, gives that order in a normal run. The
// system heap itself outlives the shutdown, so it can still be verified.
TEST(QWShutdown, ShutdownReleasesTheDisplayObjectsAndTheHeapVerifies) {
    start_engine();
    QW_Shutdown();
    EXPECT_EQ(QFWDisplay::instance(), nullptr);
    EXPECT_EQ(qw_fader(), nullptr);
    EXPECT_EQ(qw_ortho(), nullptr);
    EXPECT_TRUE(QKRHeap::system_heap->verify());
}

} // namespace
