// The command FIFO: growth, display-list recording, patching, and the flush-only and inline
// processing modes.
#include "console/gx/command_stream.h"
#include "gx_test_support.h"

namespace vantor::gx::test {
namespace {

// Drives the command FIFO directly and through GX calls, then checks its byte counters, the
// recorded display lists and the draws that reach the recorder. Written bytes wait in the buffer,
// publishing hands them over, and decoding moves them from the size to the base. The triangle
// helper relies on setup_positions having given format 0 three float positions, so each triangle
// adds 3 vertices of 12 bytes. Tests that need inline decoding switch to it with start before they
// write. The draw-done callback is a plain function, so it reports through globals that its test
// resets first.
class FifoTest : public GxTest {
protected:
    void setup_positions() {
        gx_init(nullptr, 0);
        gx_set_vertex_attr_format(0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    }
    void triangle() {
        GXBegin(GX_TRIANGLES, 0, 3);
        for (int i = 0; i < 3; ++i) gx_position_3f32(float(i), 0, 0);
        GXEnd();
    }
};

// Only 1 and 2 select a special mode; other values tried here, a negative one included, fall back
// to the threaded mode.
TEST(FifoMode, FromConfig) {
    EXPECT_EQ(fifo::mode_from_config(1), fifo::kModeInline);
    EXPECT_EQ(fifo::mode_from_config(2), fifo::kModeFlush);
    EXPECT_EQ(fifo::mode_from_config(0), fifo::kModeThreaded);
    EXPECT_EQ(fifo::mode_from_config(-5), fifo::kModeThreaded);
}

TEST_F(FifoTest, GrowsByDoublingOnce) {
    EXPECT_EQ(fifo::capacity(), 65536u);
    std::vector<uint8_t> nops(70000, 0);
    gx_write_bytes(nops.data(), 70000);
    // 70000 bytes do not fit in 65536, and one doubling to 131072 is enough.
    EXPECT_EQ(fifo::capacity(), 131072u);
    EXPECT_EQ(fifo::size(), 70000u);
    fifo::flush();
    EXPECT_EQ(fifo::size(), 0u);
    // The base counts bytes already drained, so stream positions keep rising although the buffer
    // is empty again.
    EXPECT_EQ(fifo::base(), 70000u);
    EXPECT_EQ(fifo::processed(), 70000u);
}

TEST_F(FifoTest, DisplayListPadding) {
    struct Case {
        uint32_t capacity, written, expected;
    };
    // Padded to a multiple of 32, never past the buffer.
    const Case cases[] = {{64, 5, 32}, {64, 33, 64}, {64, 64, 64}, {40, 35, 40}, {64, 0, 0}};
    for (const Case& c : cases) {
        // The 0xCD fill is a sentinel: after recording, zeros must be padding and 0xCD must be
        // bytes that were left alone.
        std::vector<uint8_t> buffer(c.capacity, 0xCD);
        ASSERT_TRUE(fifo::begin_display_list(buffer.data(), c.capacity));
        std::vector<uint8_t> bytes(c.written, 0x61);
        gx_write_bytes(bytes.data(), c.written);
        // 5 bytes round up to 32 and 33 to 64. With capacity 40, 35 would round to 64 but is
        // capped at 40, and an empty list stays at 0.
        EXPECT_EQ(fifo::end_display_list(), c.expected) << c.capacity << "/" << c.written;
        for (uint32_t i = c.written; i < c.expected; ++i) ASSERT_EQ(buffer[i], 0) << i;
        for (uint32_t i = c.expected; i < c.capacity; ++i) ASSERT_EQ(buffer[i], 0xCD) << i;
    }
    EXPECT_EQ(fifo::size(), 0u); // nothing reached the FIFO
}

TEST_F(FifoTest, OverflowingDisplayListFailsAsAWhole) {
    LogCapture log;
    std::vector<uint8_t> buffer(64, 0xCD);
    gx_begin_display_list(buffer.data(), 64);
    std::vector<uint8_t> bytes(62, 0);
    gx_write_bytes(bytes.data(), 62);
    // 62 of the 64 bytes are used, so a four-byte field has only 2 left. It is dropped whole and
    // marks the list as failed.
    gx_write_u32(0x11223344); // does not fit
    gx_write_u8(0x55);        // would fit, but must not land behind the dropped field
    EXPECT_TRUE(fifo::display_list_failed());
    EXPECT_EQ(gx_end_display_list(), 0u);
    EXPECT_EQ(buffer[62], 0); // padded, never the later byte
    EXPECT_TRUE(log.contains("overflowed its buffer after 62 bytes"));

    // The next list starts clean.
    std::vector<uint8_t> second(64);
    gx_begin_display_list(second.data(), 64);
    gx_write_u8(1);
    EXPECT_EQ(gx_end_display_list(), 32u);
}

TEST_F(FifoTest, CallingAListThatDoesNotFitFailsTheRecordingList) {
    std::vector<uint8_t> inner(64, 0);
    std::vector<uint8_t> outer(32);
    gx_begin_display_list(outer.data(), 32);
    // Calling a list while recording copies its bytes into the outer list; 64 bytes cannot fit in
    // 32, so the outer list reports size 0.
    gx_call_display_list(inner.data(), 64);
    EXPECT_EQ(gx_end_display_list(), 0u);
}

TEST_F(FifoTest, NestedBeginIsRefused) {
    LogCapture log;
    std::vector<uint8_t> a(64), b(64);
    gx_begin_display_list(a.data(), 64);
    gx_write_u8(0x00);
    gx_begin_display_list(b.data(), 64); // refused: keeps recording into a
    gx_write_u8(0x00);
    // The two single-byte writes on either side of the refused call make 2 bytes, padded to 32.
    EXPECT_EQ(gx_end_display_list(), 32u);
    EXPECT_FALSE(fifo::in_display_list());
    EXPECT_EQ(gx_end_display_list(), 0u); // end without begin
    EXPECT_TRUE(log.contains("already being recorded"));
    EXPECT_TRUE(log.contains("no display list is being recorded"));
}

TEST_F(FifoTest, FlushOnlyModeDecodesAtFlush) {
    setup_positions();
    fifo::begin_frame();
    triangle();
    fifo::publish();
    EXPECT_TRUE(recorder.draws.empty());
    // In this mode publish leaves the watermark at 0, so the triangle waits for the explicit
    // flush.
    EXPECT_EQ(fifo::published(), 0u);
    gx_flush();
    EXPECT_EQ(recorder.draws.size(), 1u);
    fifo::end_frame();
}

TEST_F(FifoTest, InlineModeDecodesAtEveryDrawInsideTheFrame) {
    start(fifo::kModeInline);
    setup_positions();
    triangle(); // outside the frame: nothing published
    EXPECT_TRUE(recorder.draws.empty());
    fifo::begin_frame();
    // This GXEnd publishes what is buffered, including the triangle written before the frame: 3 +
    // 3 = 6 vertices.
    triangle();
    EXPECT_EQ(recorder.draws.size(), 1u); // both, merged into one GPU draw
    EXPECT_EQ(recorder.draws[0].vertex_count, 6u);
    EXPECT_EQ(fifo::processed(), fifo::published());
    fifo::end_frame();
    triangle();
    fifo::publish();
    // Once the frame has ended, publish no longer decodes, so the draw still holds 6 vertices
    // until the flush brings it to 9.
    EXPECT_EQ(recorder.draws[0].vertex_count, 6u);
    gx_flush(); // flush decodes outside the frame as well
    EXPECT_EQ(recorder.draws.back().vertex_count, 9u);
}

TEST_F(FifoTest, SizedDrawPatchesItsLengthBeforePublishing) {
    start(fifo::kModeInline);
    setup_positions();
    fifo::begin_frame();
    // 0xFFFF asks for an automatic count: GXEnd patches the byte length in. The patch must come
    // before publishing, because bytes below the published watermark may not be changed.
    GXBegin(GX_TRIANGLESTRIP, 0, 0xFFFF);
    for (int i = 0; i < 5; ++i) gx_position_3f32(float(i), 1, 2);
    GXEnd();
    ASSERT_EQ(recorder.draws.size(), 1u);
    EXPECT_EQ(recorder.draws[0].vertex_count, 5u);
    // A strip of 5 vertices has 5 - 2 = 3 triangles, which become 9 indices.
    EXPECT_EQ(recorder.draws[0].index_count, 9u);
    fifo::end_frame();
}

int g_callbacks = 0;
std::vector<float> g_seen;
void on_draw_done() {
    ++g_callbacks;
    // The clear colour at the time of the call shows how far the decoder had got when the marker
    // ran.
    g_seen.push_back(register_state().clear_color.x);
}

TEST_F(FifoTest, DrawDoneCallbackRunsAfterEachMarker) {
    g_callbacks = 0;
    g_seen.clear();
    EXPECT_EQ(gx_set_draw_done_callback(on_draw_done), nullptr);
    Stream s;
    // BP 0x45 with value 2 is the draw-done marker. Clear colour writes of 1, 2 and 3 surround the
    // two markers, so the callbacks must see 1 and 2 while 3 is left as the final state.
    s.bp(0x4F, 1).bp(0x45, 2).bp(0x4F, 2).bp(0x45, 2).bp(0x4F, 3);
    gx_write_bytes(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()));
    fifo::flush();
    EXPECT_EQ(g_callbacks, 2);
    EXPECT_EQ(g_seen, (std::vector<float>{1 / 255.f, 2 / 255.f}));
    EXPECT_FLOAT_EQ(register_state().clear_color.x, 3 / 255.f);
    // The setter returns the previous callback; passing null also keeps this one from running in
    // later tests.
    EXPECT_EQ(gx_set_draw_done_callback(nullptr), on_draw_done);
    fifo::flush(); // empty: returns at once
    EXPECT_EQ(g_callbacks, 2);
}

TEST_F(FifoTest, ClearBufferDropsUnpublishedBytes) {
    gx_write_u8(0);
    fifo::clear_buffer();
    EXPECT_EQ(fifo::size(), 0u);
}

} // namespace
} // namespace vantor::gx::test
