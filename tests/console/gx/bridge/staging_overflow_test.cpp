// Draws whose data does not fit the frame's staging, decoded by the command processor into the
// graphics runtime's recorder (render worker stopped, staging windows over small test memory):
// only the overflowing draw is lost, the draws recorded around it stay whole and encodable, and
// nothing merges into a draw recorded with older state.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "console/gfx/encode.h"
#include "console/gfx/recorder.h"
#include "console/gfx/recorder_fixture.h"
#include "console/gfx/render_worker.h"
#include "console/gx/bridge/runtime_recorder.h"
#include "console/gx/command_processor.h"
#include "console/gx/command_stream.h"
#include "console/gx/draw_backend.h"
#include "console/gx/register_state.h"
#include "console/gx/gx_test_support.h"

namespace vantor::gx {
namespace {

using test::Stream;

// Pipelines without GPU work; every uniform block is staged in the frame for real.
class StagingBackend : public DrawBackend {
public:
    PipelineBuild build_pipeline(uint8_t, uint8_t) override {
        PipelineBuild build;
        build.pipeline = 7;
        return build;
    }
    uint64_t bind_textures(const PipelineBuild&) override { return 0; }
    BufferRange build_uniform(const PipelineBuild&) override {
        std::vector<uint8_t> block(64, 0x5A);
        gfx::Range r = gfx::push_uniform(block.data(), block.size());
        return {r.offset, r.size};
    }
};

struct Frame {
    uint64_t vertex_capacity = 4096;
    uint64_t uniform_capacity = 1 << 20;
};

class StagingOverflowTest : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::render_worker::stop();
        previous_hooks_ = set_runtime_hooks(&hooks_);
        previous_services_ = gfx::set_services(&services_);
        orv::test::log_lines().clear();
        set_log_sink(&orv::test::capture_log);
        reset_register_state();
        fifo::reset_draw_cache();
        fifo::reset_decoder_stats();
        set_gfx_recorder(&recorder_);
        set_draw_backend(&backend_);
        // Position only: GX_VA_POS direct, XYZ f32 (12 bytes) in vertex format 0.
        decode(Stream().cp(0x50, 0x200).cp(0x60, 0).cp(0x70, 0x9));
    }
    void TearDown() override {
        if (packet_) {
            gfx::finish();
            gfx::end_recording();
        }
        gfx::shutdown_recording();
        set_gfx_recorder(nullptr);
        set_draw_backend(nullptr);
        fifo::reset_draw_cache();
        set_log_sink(nullptr);
        set_runtime_hooks(previous_hooks_);
        gfx::set_services(previous_services_);
    }

    void begin(const Frame& f) {
        packet_ = std::make_unique<orv::test::TestPacket>(f.vertex_capacity, f.uniform_capacity);
        gfx::begin_packet(packet_->packet, 0);
    }
    static void decode(const Stream& s) { test::decode(s.bytes); }
    // A draw of `count` position-only vertices.
    static Stream draw(uint8_t primitive, int count, float base = 0) {
        Stream s;
        s.u8(primitive).u16(count);
        for (int i = 0; i < count; ++i) s.f32(base + float(i)).f32(1).f32(2);
        return s;
    }

    // The GX draws of the EFB pass, as recorded.
    std::vector<gfx::GxDraw> gx_draws() const {
        std::vector<gfx::GxDraw> draws;
        for (const auto& c : packet_->packet.passes[0].commands) {
            if (c.type != gfx::detail::CommandType::Draw) continue;
            const auto& d = c.as<gfx::detail::DrawCommand>();
            if (d.encode != &gfx::encode_gx_draw) continue;
            gfx::GxDrawRecord record;
            std::memcpy(&record, d.data, sizeof(record));
            draws.push_back(record.draw);
        }
        return draws;
    }
    // What the encoder's draw validation needs of every recorded draw: its vertex and index
    // ranges lie in the staged bytes, its indices within them, and they name its own vertices.
    void expect_encodable() const {
        const auto& p = packet_->packet;
        for (const gfx::GxDraw& d : gx_draws()) {
            EXPECT_GT(d.vertex_range.size, 0u);
            EXPECT_LE(uint64_t{d.vertex_range.offset} + d.vertex_range.size, p.vertices.size());
            EXPECT_EQ(d.vertex_range.size, d.vertex_count * 12u);
            if (d.index_count == 0) continue;
            ASSERT_LE(uint64_t{d.index_range.offset} + d.index_range.size, p.indices.size());
            ASSERT_LE(uint64_t{d.index_count} * 2, d.index_range.size);
            for (uint32_t i = 0; i < d.index_count; ++i) {
                uint16_t index;
                std::memcpy(&index, p.indices.data() + d.index_range.offset + 2 * i, 2);
                EXPECT_LT(index, d.vertex_count) << "index " << i;
            }
        }
    }

    orv::test::RecordingGx hooks_;
    orv::test::RecordingServices services_;
    bridge::RuntimeRecorder recorder_;
    StagingBackend backend_;
    std::unique_ptr<orv::test::TestPacket> packet_;
    RuntimeHooks* previous_hooks_ = nullptr;
    gfx::Services* previous_services_ = nullptr;
};

// 36 bytes of triangle fit a 120-byte vertex window; 96 more for the quads that would merge
// into it do not; the next triangle fits again.
TEST_F(StagingOverflowTest, VerticesOfAMergeThatDoNotFitDropThatDrawAlone) {
    begin({120});
    decode(draw(GX_TRIANGLES, 3));
    decode(draw(GX_QUADS, 8, 10));
    decode(draw(GX_TRIANGLES, 3, 20));
    auto draws = gx_draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertex_count, 3u) << "the first draw is not grown by the dropped one";
    EXPECT_EQ(draws[0].index_count, 0u);
    EXPECT_EQ(draws[1].vertex_count, 3u) << "the draw after the overflow is recorded on its own";
    EXPECT_EQ(draws[1].vertex_range.offset, 36u);
    uint32_t x; // vertex data is staged as the stream holds it: big-endian
    std::memcpy(&x, packet_->packet.vertices.data() + draws[1].vertex_range.offset, 4);
    EXPECT_EQ(std::bit_cast<float>(__builtin_bswap32(x)), 20.f);
    expect_encodable();
    EXPECT_EQ(fifo::decoder_stats().overflowed.load(), 1u);
    EXPECT_EQ(fifo::decoder_stats().merged.load(), 0u);
    EXPECT_EQ(orv::test::count_lines("staging region full"), 1);
}

// The 4,096-byte index window holds the triangle list of 3 + 2,100 indices of 1,400 quad
// vertices only up to 4,096 bytes: the merge's index push fails after its vertices were staged.
TEST_F(StagingOverflowTest, IndicesOfAMergeThatDoNotFitLeaveTheEarlierDrawAsItWas) {
    begin({1 << 16});
    decode(draw(GX_TRIANGLES, 3));
    decode(draw(GX_QUADS, 1400, 10));
    decode(draw(GX_QUADS, 4, 5000));
    auto draws = gx_draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertex_count, 3u);
    EXPECT_EQ(draws[0].index_count, 0u);
    EXPECT_EQ(draws[0].index_range.size, 0u);
    EXPECT_EQ(draws[1].vertex_count, 4u);
    EXPECT_EQ(draws[1].index_count, 6u);
    EXPECT_EQ(draws[1].vertex_range.offset, 36u + 1400u * 12u) << "after the bytes the dropped draw staged";
    expect_encodable();
    EXPECT_EQ(fifo::decoder_stats().overflowed.load(), 1u);
    EXPECT_EQ(orv::test::count_lines("staging region full"), 1);
}

// A 4,095-byte uniform window holds one block (each is bound with a 3,840-byte window); the
// draws after a change of state find it full. Their state stays dirty: the second one does not
// merge into the first draw, whose uniform block is older.
TEST_F(StagingOverflowTest, AUniformBlockThatDoesNotFitKeepsTheStateDirty) {
    begin({4096, 3840 + 255});
    decode(draw(GX_TRIANGLES, 3));
    register_state().dirty |= kDirtyUniforms; // e.g. a new TEV colour
    decode(draw(GX_TRIANGLES, 3, 10));
    decode(draw(GX_TRIANGLES, 3, 20));
    auto draws = gx_draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertex_count, 3u) << "no later draw is drawn with the first one's uniforms";
    expect_encodable();
    EXPECT_EQ(fifo::decoder_stats().overflowed.load(), 2u);
    EXPECT_EQ(fifo::decoder_stats().merged.load(), 0u);
    EXPECT_NE(register_state().dirty & kDirtyUniforms, 0);
    EXPECT_EQ(orv::test::count_lines("staging region full"), 1) << "one warning for the frame";
}

// A push of someone else that failed earlier in the frame does not cost the next GX draw.
TEST_F(StagingOverflowTest, AnEarlierUnrelatedFailureDropsNoDraw) {
    begin({256});
    std::vector<uint8_t> large(512);
    EXPECT_EQ(gfx::push_verts(large.data(), large.size(), 4).size, 0u);
    decode(draw(GX_TRIANGLES, 3));
    decode(draw(GX_TRIANGLES, 3, 10));
    auto draws = gx_draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertex_count, 6u) << "both triangles, merged";
    expect_encodable();
    EXPECT_EQ(fifo::decoder_stats().overflowed.load(), 0u);
}

} // namespace
} // namespace vantor::gx
