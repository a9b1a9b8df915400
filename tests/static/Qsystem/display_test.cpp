// The video object and the frame display over the recording GX double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "console/os/retrace.h"
#include "console/os/time_base.h"
#include "engine_test_support.h"
#include "fixtures/font_builder.h"
#include "static/Qsystem/QDisplay/QFWDisplay.h"
#include "static/Qsystem/QDisplay/QUTGraphFifo.h"
#include "static/Qsystem/QDisplay/QUTVideo.h"
#include "static/Qsystem/QDraw/ProcessBars.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "static/Qsystem/QDraw/QUTFont.h"
#include "support/gx_double/gx_double.h"

namespace gxd = orv::test::gxd;

// VI's configuration calls, faked (the real module brings the window).
extern "C" {
void vi_init() {}
void vi_configure(const GXRenderMode*) {}
void vi_flush() {}
}

namespace {

// Fields not set here stay zero from the value initialisation. The width is fixed at 640, so a
// test that needs another one overwrites fbWidth afterwards.
GXRenderMode make_mode(uint32_t tv_mode, uint16_t efb, uint16_t xfb) {
    GXRenderMode m{};
    m.viTVmode = tv_mode;
    m.fbWidth = 640;
    m.efbHeight = efb;
    m.xfbHeight = xfb;
    return m;
}

// Each test gets an empty GX recording and a 4 MiB heap of its own. The display, video and process
// bar objects are reached through static calls and would outlive a test, so the fixture has to
// remove them itself.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        gxd::reset();
        heap_ = std::make_unique<engine_test::ScopedHeap>(4u << 20);
    }
    // Runs while heap_ still exists, which the objects need because their memory may lie in it.
    // Some tests create no display or no video object, so each destroy must also cope with there
    // being none.
    void TearDown() override {
        QFWDisplay::destroy();
        QUTVideo::destroy();
        ProcessBars::destroy(); // made by the first display, in this test's heap
    }
    // Made anew in SetUp and released with the fixture object, which happens after TearDown has
    // run.
    std::unique_ptr<engine_test::ScopedHeap> heap_;
};

TEST_F(DisplayTest, RenderModeChangesBlackOnlyForAnotherTvMode) {
    // The modes are static because the video object is given a pointer and is destroyed only in
    // TearDown, after the test's locals are gone. ntsc2 differs from ntsc in its heights alone, so
    // the first change keeps the TV mode and only the change to pal brings another one.
    static GXRenderMode ntsc = make_mode(0, 480, 480), ntsc2 = make_mode(0, 240, 240), pal = make_mode(4, 480, 528);
    QUTVideo* video = QUTVideo::create(&ntsc);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->black()); // two retraces of black after creation
    vi_wait_for_retrace();
    vi_wait_for_retrace();
    EXPECT_FALSE(video->black());

    uint32_t before = vi_get_retrace_count();
    video->set_render_mode(&ntsc2);
    EXPECT_FALSE(video->black());
    // A mode with the same TV mode is taken over within the call: no retrace passes and the
    // picture stays visible.
    EXPECT_EQ(vi_get_retrace_count(), before);
    EXPECT_EQ(video->frame_height(), 240);

    before = vi_get_retrace_count();
    video->set_render_mode(&pal);
    EXPECT_EQ(vi_get_retrace_count(), before + 2); // two retraces simulated at once
    EXPECT_TRUE(video->black());
    // The two retraces inside set_render_mode do not use up the countdown. It still stands at 2 on
    // return, so the picture comes back only at before + 4.
    EXPECT_EQ(video->black_countdown(), 2);
    vi_wait_for_retrace();
    vi_wait_for_retrace();
    EXPECT_FALSE(video->black());
}

// A console draws over the video object's frame (frame-buffer width by EFB height) and, once the
// video object is gone, over 640 by 480.
TEST_F(DisplayTest, ConsolesDrawOverTheVideoFrame) {
    orv::fixtures::FontBuilder b;
    b.info(2, 14, 6, 12, 22, 0).glyphs({0, 63, 16, 20, 0, 4, 4, 64, 64, 64, 1}).map(0, 0x20, 0x7E, {});
    orv::fixtures::Bytes data = b.build();
    // Works on the buffer in place, so it has to come before the font is initialised from the same
    // bytes.
    font_resource_swap(data.data(), uint32_t(data.size()));
    QUTResFont font;
    ASSERT_TRUE(font.initialise(data.data(), heap_->get(), uint32_t(data.size())));
    QUTConsole* console = QUTConsole::create(10, 4, heap_->get());
    ASSERT_NE(console, nullptr);
    console->set_font(&font);
    console->print("AB");

    // The two heights of wide differ on purpose: an expected 464 shows that the EFB height is
    // used, where the XFB height would give 480.
    static GXRenderMode low = make_mode(0, 240, 240), wide = make_mode(1, 464, 480);
    // make_mode gives 640, which is also the width used without a video object. Other widths are
    // needed to tell the two sources apart.
    low.fbWidth = 320;
    wide.fbWidth = 608;
    struct Case {
        const GXRenderMode* mode; // null: no video object
        float width, height;
    };
    // The order matters: the first case creates the video object, the second changes its mode, and
    // the last destroys it to reach the fallback size.
    const Case cases[] = {{&low, 320, 240}, {&wide, 608, 464}, {nullptr, 640, 480}};
    for (const Case& c : cases) {
        if (c.mode == nullptr)
            QUTVideo::destroy();
        else if (QUTVideo::instance() == nullptr)
            QUTVideo::create(c.mode);
        else
            QUTVideo::instance()->set_render_mode(c.mode);
        // Clears the shadow state, so the viewport read below can only come from this case's draw.
        // Its elements 2 and 3 are the width and height.
        gxd::reset();
        console->draw(QUTConsole::kActive);
        const auto& s = gxd::shadow();
        EXPECT_FLOAT_EQ(s.viewport[2], c.width) << c.width;
        EXPECT_FLOAT_EQ(s.viewport[3], c.height) << c.width;
    }
    // The console holds a pointer to the local font, so it goes before the font leaves scope.
    QUTConsole::destroy(console);
}

TEST_F(DisplayTest, FirstTwoBufferStartOnlyPicksTheDrawingBuffer) {
    static GXRenderMode ntsc = make_mode(0, 480, 480);
    QFWDisplay* display = QFWDisplay::create(&ntsc, heap_->get(), 2, false);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->frames().state, 99);
    EXPECT_NE(display->frames().buffers[1], nullptr);
    // With two buffers the third slot stays null.
    EXPECT_EQ(display->frames().buffers[2], nullptr);
    // There is no finished picture yet, so this call copies nothing: it selects buffer 0 for
    // drawing and leaves display at -1.
    display->start_render();
    EXPECT_EQ(display->frames().drawing, 0);
    EXPECT_EQ(display->frames().display, -1);
    EXPECT_EQ(gxd::count_calls("gx_copy_display"), 0u);
    display->start_render(); // now a copy into buffer 0
    EXPECT_EQ(gxd::count_calls("gx_copy_display"), 1u);
    EXPECT_EQ(display->frames().display, 0);
    EXPECT_EQ(display->frames().drawing, 1);
    // The shown index is checked after the retrace handler has run, when it matches the buffer
    // chosen for display by the second start.
    display->on_retrace(false);
    EXPECT_EQ(display->frames().shown, 0);
}

TEST_F(DisplayTest, ClearQuadWritesColourAndDepth) {
    static GXRenderMode ntsc = make_mode(0, 480, 480);
    QFWDisplay* display = QFWDisplay::create(&ntsc, heap_->get(), 2, false);
    // Every texel of the depth texture is depth 0xFFFFFF.
    const auto* texels = static_cast<const uint8_t*>(display->depth_texture().data);
    // The 64 bytes are split in two halves: 16 pairs of 0x00 and 0xFF, then 32 bytes of 0xFF. Each
    // of the 16 texels therefore has one zero byte and three bytes of 0xFF, which are its 24 bits
    // of depth.
    for (int i = 0; i < 32; i += 2) EXPECT_EQ(texels[i] << 8 | texels[i + 1], 0x00FF);
    for (int i = 32; i < 64; ++i) EXPECT_EQ(texels[i], 0xFF);

    // Drops what creating the display recorded, so the counts below belong to clear_screen alone.
    gxd::reset();
    display->clear_screen({10, 20, 30, 255});
    ASSERT_EQ(gxd::recording().primitives.size(), 1u);
    const auto& p = gxd::recording().primitives[0];
    ASSERT_TRUE(p.decoded);
    // The corners run from the top left to the right, down and back to the left. Dividing by 640
    // and 480 gives texture coordinates of 0 or 1, so the texture spans the quad exactly once.
    const float xs[4] = {0, 640, 640, 0}, ys[4] = {0, 0, 480, 480};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(p.vertices[i].position[0], xs[i]);
        EXPECT_FLOAT_EQ(p.vertices[i].position[1], ys[i]);
        EXPECT_FLOAT_EQ(p.vertices[i].tex[0], xs[i] / 640);
        EXPECT_FLOAT_EQ(p.vertices[i].tex[1], ys[i] / 480);
    }
    EXPECT_EQ(p.state.texture_map[0].format, 0x16u);
    EXPECT_EQ(p.state.texture_map[0].width, 4u);
    // GX writes no depth while the depth test is disabled, so z_enable must be on as well as
    // z_update for the quad to reset the depth buffer.
    EXPECT_TRUE(p.state.z_enable);
    EXPECT_EQ(p.state.z_function, 7u);
    EXPECT_TRUE(p.state.z_update);
    EXPECT_EQ(p.state.blend, (std::array<uint32_t, 3>{0, 1, 0}));
    EXPECT_EQ(p.state.blend_logic_op, 5u);
    EXPECT_EQ(gxd::count_calls("gx_set_z_texture"), 2u); // replace, then off
}

TEST_F(DisplayTest, CopyPreparation) {
    static GXRenderMode ntsc = make_mode(0, 480, 480);
    QFWDisplay* display = QFWDisplay::create(&ntsc, heap_->get(), 2, true);
    gxd::reset();
    display->prepare_copy();
    // Exactly one call each: a count of 0 would leave a copy setting at its earlier value, and
    // more would mean repeated setup.
    for (const char* call : {"gx_set_copy_clear_values", "gx_set_display_copy_source",
                             "gx_set_display_copy_destination", "gx_set_display_copy_y_scale", "gx_set_copy_filter",
                             "gx_set_display_copy_gamma", "gx_set_display_copy_frame_to_field", "gx_set_alpha_update"})
        EXPECT_EQ(gxd::count_calls(call), 1u) << call;
    EXPECT_TRUE(gxd::shadow().z_enable);
    EXPECT_EQ(gxd::shadow().z_function, 3u);
}

TEST_F(DisplayTest, FrameLoadNeverExceedsOne) {
    // The values fit twice the period less twice the duration less since, brought into one period
    // and divided by the duration. First row: 150,000 / 600,000 = 0.25. Second: 1,150,000 less one
    // period is 475,000. Third: 1,350,000 - 800,000 - 600,000 = -50,000, plus 675,000 is 625,000,
    // and over 400,000 that exceeds 1.
    struct Case {
        uint32_t period, duration, since;
        float load;
    } cases[] = {
        {675000, 600000, 0, 0.25f},     // 1,350,000 - 1,200,000 = 150,000
        {675000, 100000, 0, 1.0f},      // 475,000 / 100,000 capped
        {675000, 400000, 600000, 1.0f}, // negative: one period added, then capped
        {675000, 0, 0, 0.0f},           // no duration measured yet
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(QFWDisplay::compute_frame_load(c.period, c.duration, c.since), c.load) << c.duration;
}

TEST_F(DisplayTest, GraphFifoStartsGxOnce) {
    // QUTGraphFifo::create takes no heap, so the test's heap is made the system heap first. The
    // free total checked at the end is measured on that same heap.
    QKRHeap::become_system_heap(heap_->get());
    const uint32_t free_before = heap_->get()->free_total();
    QUTGraphFifo* first = QUTGraphFifo::create(0x10001);
    ASSERT_NE(first, nullptr);
    // 0x10001 is one byte past a multiple of 32, so the size grows by 31 to 0x10020.
    EXPECT_EQ(first->size(), 0x10020u) << "rounded up to 32 bytes";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first->memory()) % 32, 0u);
    EXPECT_NE(first->object(), nullptr);
    EXPECT_TRUE(QUTGraphFifo::started());
    EXPECT_EQ(QUTGraphFifo::current(), first);
    EXPECT_EQ(gxd::count_calls("gx_init"), 1u);

    // A later FIFO only gets memory: its record in the block's first 128 bytes, then the FIFO.
    QUTGraphFifo* second = QUTGraphFifo::create(100);
    ASSERT_NE(second, nullptr);
    // 100 rounds up to 128, the next multiple of 32.
    EXPECT_EQ(second->size(), 128u);
    EXPECT_EQ(static_cast<uint8_t*>(second->memory()) - reinterpret_cast<uint8_t*>(second->object()), 128);
    EXPECT_EQ(gxd::count_calls("gx_init"), 1u);
    EXPECT_EQ(gxd::count_calls("gx_init_fifo_base"), 1u);
    EXPECT_EQ(QUTGraphFifo::current(), first);

    // Destroying a FIFO that is not current leaves the current one alone; destroying the current
    // one sets the pointer to null.
    QUTGraphFifo::destroy(second);
    EXPECT_EQ(QUTGraphFifo::current(), first);
    QUTGraphFifo::destroy(first);
    EXPECT_EQ(QUTGraphFifo::current(), nullptr);
    EXPECT_EQ(gxd::count_calls("gx_save_cpu_fifo"), 2u);
    EXPECT_EQ(heap_->get()->free_total(), free_before) << "both blocks returned";
}

TEST_F(DisplayTest, WaitForFramesByRetracesAndByTime) {
    static GXRenderMode ntsc = make_mode(0, 480, 480);
    QUTVideo::create(&ntsc);
    QFWDisplay* display = QFWDisplay::create(&ntsc, heap_->get(), 2, false);
    ASSERT_NE(display, nullptr);
    // Divisor 2: the first slot takes the next retrace, the second comes two retraces later.
    display->set_frame_rate_divisor(2);
    const uint32_t before = vi_get_retrace_count();
    display->wait_for_frames(1);
    EXPECT_EQ(vi_get_retrace_count(), before + 1);
    display->wait_for_frames(1);
    // The second slot is counted from the first: 1 + 2 = 3. The next target follows in the same
    // way, 3 + 2 = 5, however late the wait for it begins.
    EXPECT_EQ(vi_get_retrace_count(), before + 3);
    // The queue holds one message: of two retraces the first (before + 4, below the target
    // before + 5) is kept, so one more retrace is simulated.
    vi_wait_for_retrace();
    vi_wait_for_retrace();
    display->wait_for_frames(1);
    EXPECT_EQ(vi_get_retrace_count(), before + 6);

    // A frame counter of 20 ms: slots by OS time, the thread asleep on an alarm in between.
    display->set_frame_counter(20 * 40500);
    // The period is 20 * 40,500 = 810,000 ticks. Three slots span at least two periods, 1,620,000
    // ticks, because the first may come at once. Only a lower bound is checked, since a sleeping
    // thread can wake late.
    const int64_t start = os_get_time();
    display->wait_for_frames(3);
    EXPECT_GE(os_get_time() - start, 2 * 20 * 40500);
    // Waiting by time simulates no retraces, so the count is unchanged.
    EXPECT_EQ(vi_get_retrace_count(), before + 6);
}

TEST_F(DisplayTest, GpHangDiagnosis) {
    // The status digits read from the left: read idle, command idle, counter 1 still, counter 0
    // still, counter 3 moved, counter 2 moved. The first row has counters 0 and 3 moving and
    // nothing idle, which gives 0, 0, 1, 0, 1, 0.
    struct Case {
        uint32_t after[4];
        bool read_idle, command_idle;
        const char* status;
        const char* verdict;
    } cases[] = {
        {{1, 0, 0, 1}, false, false, "001010", "GP hang due to XF stall bug.\n"},
        {{0, 1, 0, 1}, false, false, "000110", "GP hang due to unterminated primitive.\n"},
        {{0, 0, 0, 1}, true, false, "101110", "GP hang due to illegal instruction.\n"},
        {{0, 0, 1, 1}, true, true, "111111", "GP appears to be not hung (waiting for input).\n"},
        {{0, 0, 0, 1}, true, true, "111110", "GP is in unknown state.\n"}, // command idle: not illegal
        {{1, 0, 0, 0}, false, false, "001000", "GP is in unknown state.\n"},
        {{0, 0, 0, 0}, true, true, "111100", "GP is in unknown state.\n"},
    };
    // With all counters starting at zero, a nonzero entry in after means that the counter moved.
    const uint32_t before[4] = {0, 0, 0, 0};
    for (const Case& c : cases) {
        // Six digits and the terminating null.
        char status[7];
        EXPECT_STREQ(QFWDisplay::diagnose_gp(before, c.after, c.read_idle, c.command_idle, status), c.verdict)
            << c.status;
        EXPECT_STREQ(status, c.status);
    }
    // On this system the counters never move: unknown, and a draw-done requested without waiting.
    static GXRenderMode ntsc = make_mode(0, 480, 480);
    QFWDisplay* display = QFWDisplay::create(&ntsc, heap_->get(), 2, false);
    gxd::reset();
    EXPECT_STREQ(display->wait_for_gp_with_diagnosis(), "GP is in unknown state.\n");
    // gx_draw_done would also wait for the GP to finish, which a hung GP never does, so only the
    // request may be made.
    EXPECT_EQ(gxd::count_calls("gx_set_draw_done"), 1u);
    EXPECT_EQ(gxd::count_calls("gx_draw_done"), 0u);
}

TEST_F(DisplayTest, CpuDrawingOnTwoBuffers) {
    static GXRenderMode ntsc = make_mode(0, 480, 480);
    QFWDisplay* display = QFWDisplay::create(&ntsc, heap_->get(), 2, false);
    ASSERT_NE(display, nullptr);
    display->start_render();
    display->start_render(); // buffer 0 shown, drawing into 1
    ASSERT_EQ(display->frames().display, 0);
    auto* shown = static_cast<uint16_t*>(display->frames().buffers[0]);
    auto* back = static_cast<uint16_t*>(display->frames().buffers[1]);
    // Pixels are 16 bits wide, so the byte size is halved: 614,400 bytes are 307,200 pixels.
    const uint32_t pixels = display->buffer_size() / 2;
    EXPECT_EQ(pixels, 640u * 480u);
    std::fill(shown, shown + pixels, uint16_t(0x1234));
    std::fill(back, back + pixels, uint16_t(0));

    const uint32_t before = vi_get_retrace_count();
    // With two buffers only the indices 0 and 1 exist. The refused call also waits for nothing:
    // the retrace count checked below covers both calls and rises by one.
    EXPECT_EQ(display->begin_cpu_drawing(2), nullptr);
    EXPECT_EQ(display->begin_cpu_drawing(1), back);
    EXPECT_EQ(vi_get_retrace_count(), before + 1) << "waits for a retrace";
    EXPECT_EQ(back[0], 0x1234) << "the shown picture carried over";
    EXPECT_EQ(back[pixels - 1], 0x1234);
    // While the CPU draws, the display runs on a single buffer; end_cpu_drawing brings the count
    // back to 2.
    EXPECT_EQ(display->frames().count, 1);
    EXPECT_EQ(display->frames().state, 99);
    EXPECT_TRUE(display->cpu_drawing());
    EXPECT_EQ(display->begin_cpu_drawing(0), nullptr) << "already under way";

    // Ending swaps the roles: buffer 1, just drawn by the CPU, goes on display, and buffer 0 is
    // returned as the next one to draw into.
    EXPECT_EQ(display->end_cpu_drawing(), shown);
    EXPECT_EQ(display->frames().count, 2);
    EXPECT_EQ(display->frames().display, 1);
    EXPECT_EQ(display->frames().drawing, 0);
    EXPECT_FALSE(display->cpu_drawing());
    EXPECT_EQ(display->end_cpu_drawing(), nullptr);

    // Choosing the buffer on screen copies nothing.
    std::fill(shown, shown + pixels, uint16_t(0x5555));
    // Buffer 1 is on screen by now, and shown still points at buffer 0. Had a copy been made, back
    // would hold 0x5555 instead of its old 0x1234.
    EXPECT_EQ(display->begin_cpu_drawing(1), back);
    EXPECT_EQ(back[0], 0x1234);
    display->end_cpu_drawing();
}

} // namespace
