// Process bars with a fake OS clock, drawn into the recording GX double.
#include <gtest/gtest.h>

#include <vector>

#include "console/gx/gx_render_mode.h"
#include "static/Qsystem/QDraw/ProcessBars.h"
#include "static/Qsystem/QDraw/Q2DGraph.h"
#include "static/Qsystem/QKernel/QKRHeap.h"
#include "support/gx_double/gx_double.h"

namespace gxd = orv::test::gxd;

namespace {

// Tick count returned by the clock that SetUp installs; tests set it between restart and close to
// fix a duration.
uint32_t g_now = 0;

// A fresh recording with the 2-D state the display sets up before the bars.
void reset_gx() {
    gxd::reset();
    Q2DGrafContext(0, 0, 640, 480).apply_2d_state();
}

// The first quad drawn in colour (r, g, b, a): its x0, y0, x1, y1.
std::vector<float> quad_of(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // 0x80 is the GX quad primitive. Only the first vertex's colour is compared, and vertices 0
    // and 2 are taken as opposite corners. With no match the result is empty, so callers must
    // check the size before indexing.
    for (const auto& p : gxd::recording().primitives) {
        if (p.type != 0x80 || p.vertices.size() != 4) continue;
        const auto& c = p.vertices[0].color;
        if (c[0] == r && c[1] == g && c[2] == b && c[3] == a)
            return {p.vertices[0].position[0], p.vertices[0].position[1], p.vertices[2].position[0],
                    p.vertices[2].position[1]};
    }
    return {};
}

class ProcessBarsTest : public ::testing::Test {
protected:
    // The clock and both scales are static and outlive a ProcessBars object, so they are set again
    // for each test. Otherwise a scale changed by one test would alter the bar lengths in the
    // next.
    void SetUp() override {
        reset_gx();
        g_now = 0;
        ProcessBars::set_clock([] { return g_now; });
        ProcessBars::time_scale() = 8.0f;
        ProcessBars::user_scale() = 10.0f;
        bars_ = new ProcessBars();
        bars_->show_heap_bar(false);
    }
    void TearDown() override { delete bars_; }
    ProcessBars* bars_;
};

// The clock runs at 40.5 ticks per microsecond, so 405 ticks make 10 us. Zero ticks still give 1,
// the smallest result. 675000 / 40.5 = 16666.67 is cut to 16666.
TEST_F(ProcessBarsTest, TicksToMicroseconds) {
    EXPECT_EQ(ProcessBars::ticks_to_us(0), 1u);
    EXPECT_EQ(ProcessBars::ticks_to_us(405), 10u);
    EXPECT_EQ(ProcessBars::ticks_to_us(40500000), 1000000u);
    bars_->restart(4, 1, 2, 3);
    g_now = 675000; // 16,666 us of ticks
    bars_->close(4);
    EXPECT_EQ(bars_->record(4).duration, 16666u);
}

TEST_F(ProcessBarsTest, FramePeriodByTvFormat) {
    struct Case {
        uint32_t tv_mode;
        uint16_t xfb;
        float frame_length; // 20 x 8 x 16666 / period
        float y;
    } cases[] = {
        {0, 480, 160.0f, 440.0f},                      // NTSC, 480 lines: y = 480 - 40
        {1 << 2, 480, 160.0f * 16666 / 20000, 440.0f}, // PAL
        {0, 240, 160.0f, 220.0f},                      // 240 lines: y = 240 - 40 + 20
    };
    for (const Case& c : cases) {
        reset_gx();
        GXRenderMode mode{};
        mode.viTVmode = c.tv_mode;
        mode.xfbHeight = c.xfb;
        EXPECT_EQ(ProcessBars::frame_period_us(&mode), c.tv_mode == 0 ? 16666u : 20000u);
        // Set again for each row, so that a scale changed by the draw before cannot shift the
        // expected length. PAL gives 160 * 16666 / 20000, about 133.3 pixels.
        ProcessBars::time_scale() = 8.0f;
        bars_->record(4).duration = 16666;
        bars_->draw(&mode);
        const auto q = quad_of(50, 255, 0, 255);
        ASSERT_EQ(q.size(), 4u) << c.tv_mode;
        EXPECT_FLOAT_EQ(q[0], 39.0f);
        EXPECT_FLOAT_EQ(q[1], c.y);
        EXPECT_NEAR(q[2] - q[0], c.frame_length, 0.01f);
        // The unit is 1 for the 240-line row and 2 for the 480-line rows.
        EXPECT_EQ(bars_->unit(), c.xfb <= 400 ? 1 : 2);
    }
}

// A frame period is 20 pixels wide at scale 1, so four periods take 80 * scale. 532 / 80 = 6.65,
// which is cut down to 6.6. Shrinking happens at once, while growing first has to count up calls
// in `grow`, which the caller keeps between frames together with the scale.
TEST_F(ProcessBarsTest, ScaleShrinksToFitAndGrowsBackSlowly) {
    float scale = 8.0f;
    uint32_t grow = 0;
    // Four frame periods at scale 8 would be 640 pixels; 532 fit: the scale drops to 6.6.
    process_bars_adjust_scale(scale, grow, 4 * 16666, 16666, 532.0f, 502.0f);
    EXPECT_NEAR(scale, 6.6f, 0.01f);
    // A short time: 29 frames of waiting, then 0.2 per frame.
    for (int i = 0; i < 29; ++i) process_bars_adjust_scale(scale, grow, 16666, 16666, 532.0f, 502.0f);
    EXPECT_NEAR(scale, 6.6f, 0.01f);
    process_bars_adjust_scale(scale, grow, 16666, 16666, 532.0f, 502.0f);
    EXPECT_NEAR(scale, 6.8f, 0.01f);
    // From 6.8 it takes 16 steps of 0.2 to reach 10, so the last of these 20 calls check that the
    // scale stops there and the counter is back at zero.
    for (int i = 0; i < 20; ++i) process_bars_adjust_scale(scale, grow, 16666, 16666, 532.0f, 502.0f);
    EXPECT_FLOAT_EQ(scale, 10.0f); // within 0.2 of 10: snapped
    EXPECT_EQ(grow, 0u);
    // Never below 1.
    process_bars_adjust_scale(scale, grow, 100 * 16666, 16666, 532.0f, 502.0f);
    EXPECT_FLOAT_EQ(scale, 1.0f);
}

TEST_F(ProcessBarsTest, PeakIsHeldForSixteenFrames) {
    GXRenderMode mode{};
    mode.xfbHeight = 480;
    bars_->record(1).duration = 100;
    bars_->draw(&mode);
    EXPECT_EQ(bars_->record(1).peak, 100u);
    bars_->record(1).duration = 50;
    // The first draw set the peak to 100. Fifteen draws with the shorter duration keep it, and the
    // sixteenth replaces it with the current 50.
    for (int i = 0; i < 15; ++i) bars_->draw(&mode);
    EXPECT_EQ(bars_->record(1).peak, 100u);
    bars_->draw(&mode);
    EXPECT_EQ(bars_->record(1).peak, 50u);
}

TEST_F(ProcessBarsTest, HeapBarPositions) {
    std::vector<uint8_t> memory(1000);
    const QKRArenaFigures saved = QKRHeap::arena_figures;
    // The pointers sit at offsets 0, 50, 100 and 900 of a 1000-byte memory, so each offset maps to
    // the bar as offset / 1000 * 562 pixels, counted from x = 39.
    QKRHeap::arena_figures = {memory.data(), memory.data() + 50, memory.data() + 100, memory.data() + 900, 1000};
    bars_->show_heap_bar(true);
    bars_->show_time_bars(false);
    GXRenderMode mode{};
    mode.xfbHeight = 480;
    bars_->draw(&mode);
    const float y = 440.0f - 8.0f; // time-bar y - 4u, u = 2
    const auto code = quad_of(255, 50, 150, 255);
    ASSERT_EQ(code.size(), 4u);
    EXPECT_FLOAT_EQ(code[0], 39.0f);
    EXPECT_FLOAT_EQ(code[1], y);
    EXPECT_NEAR(code[2], 39.0f + 56.2f, 0.01f); // 100 / 1000 of 562
    // This bar starts where the one before ends, at offset 100, and runs to offset 900: 0.9 * 562
    // = 505.8.
    const auto arena = quad_of(0, 50, 150, 255);
    ASSERT_EQ(arena.size(), 4u);
    EXPECT_NEAR(arena[0], 39.0f + 56.2f, 0.01f);
    EXPECT_NEAR(arena[2], 39.0f + 505.8f, 0.01f); // 900 / 1000
    QKRHeap::arena_figures = saved;
}

} // namespace
