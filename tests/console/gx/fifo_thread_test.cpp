// The threaded FIFO mode: the processor thread decodes while the main thread keeps writing.
#include <atomic>
#include <thread>

#include "console/gx/command_stream.h"
#include "gx_test_support.h"

namespace vantor::gx::test {
namespace {

std::atomic<int> g_draw_done{0};
std::atomic<bool> g_on_processor_thread{false};
std::thread::id g_main_thread;

void on_draw_done() {
    g_draw_done.fetch_add(1);
    if (std::this_thread::get_id() != g_main_thread) g_on_processor_thread = true;
}

class FifoThreadTest : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        start(fifo::kModeThreaded);
        g_main_thread = std::this_thread::get_id();
        g_draw_done = 0;
        g_on_processor_thread = false;
    }
};

TEST_F(FifoThreadTest, ProcessorThreadDecodesEveryDrawWhileTheBufferGrows) {
    ASSERT_TRUE(fifo::processor_thread_running());
    gx_init(nullptr, 0);
    gx_set_vertex_attr_format(0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    gx_set_draw_done_callback(on_draw_done);
    fifo::begin_frame();
    constexpr int kDraws = 3000;
    for (int d = 0; d < kDraws; ++d) {
        // Alternate the blend mode so draws do not merge; every GXEnd hands the draw over.
        gx_set_blend_mode(d % 2, 4, 5, 0);
        GXBegin(GX_QUADS, 0, 4);
        for (int v = 0; v < 4; ++v) gx_position_3f32(float(d), float(v), 0);
        GXEnd();
        if (d % 500 == 0) gx_set_draw_done(); // marker without waiting
    }
    gx_draw_done(); // waits until everything is decoded
    EXPECT_EQ(fifo::processed(), fifo::published());
    EXPECT_EQ(fifo::size(), 0u);
    EXPECT_EQ(recorder.draws.size(), size_t{kDraws});
    EXPECT_EQ(g_draw_done.load(), kDraws / 500 + 1);
    EXPECT_TRUE(g_on_processor_thread.load());
    EXPECT_GT(fifo::base(), 65536u); // the buffer grew while the thread decoded
    fifo::end_frame();
    gx_set_draw_done_callback(nullptr);
}

TEST_F(FifoThreadTest, ShutdownStopsTheThreadAndInitStartsItAgain) {
    fifo::begin_frame();
    gx_write_u8(0);
    fifo::publish();
    fifo::flush();
    fifo::shutdown();
    EXPECT_FALSE(fifo::processor_thread_running());
    fifo::init(fifo::kModeThreaded);
    EXPECT_TRUE(fifo::processor_thread_running());
    fifo::init(fifo::kModeInline);
    EXPECT_FALSE(fifo::processor_thread_running());
}

} // namespace
} // namespace vantor::gx::test
