// Immediate-mode vertex writing, and decoding of a synthetic frame of about 5,000 draws where
// half of the state writes are redundant.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "console/gx/command_processor.h"
#include "console/gx/command_stream.h"
#include "console/gx/draw_backend.h"
#include "console/gx/gx.h"
#include "console/gx/register_state.h"

namespace {

using namespace vantor::gx;

// Keeps the recorded bytes in vectors limited like the runtime's staging windows: a push that
// would pass `vertex_capacity` or `index_capacity` fails and stages nothing.
class BenchRecorder final : public GfxRecorder {
public:
    std::vector<uint8_t> verts, indices;
    std::vector<GxDrawCommand> draws;
    size_t vertex_capacity = SIZE_MAX, index_capacity = SIZE_MAX;
    bool failed = false;
    void reset() {
        verts.clear();
        indices.clear();
        draws.clear();
        failed = false;
    }
    BufferRange push_verts(const void* b, uint32_t n, uint32_t a) override {
        return append(verts, vertex_capacity, b, n, a);
    }
    BufferRange push_indices(const void* b, uint32_t n, uint32_t a) override {
        return append(indices, index_capacity, b, n, a);
    }
    BufferRange push_storage(const void*, uint32_t n) override { return {0, n}; }
    bool take_staging_failure() override { return std::exchange(failed, false); }
    bool push_gx_draw(const GxDrawCommand& d) override {
        draws.push_back(d);
        return true;
    }
    GxDrawCommand* last_gx_draw() override { return draws.empty() ? nullptr : &draws.back(); }
    void note_draw_call() override {}
    uint64_t current_render_target_layout_hash() override { return 1; }
    void push_debug_group(std::string_view) override {}
    void insert_debug_marker(std::string_view) override {}
    void pop_debug_group() override {}
    void begin_offscreen(uint32_t, uint32_t) override {}
    void end_offscreen() override {}
    void current_pass_size(uint32_t& w, uint32_t& h) override { w = 640, h = 480; }
    void record_efb_copy(const EfbCopyRecord&) override {}
    float frame_rate() override { return 60; }
    vantor::gfx::FrameStats* frame_stats() override { return nullptr; }
    bool capture_color_target(uint64_t, uint64_t, uint32_t&, uint32_t&) override { return false; }

    // Draws whose indices or vertices lie outside what was staged (each would fail encoding).
    size_t invalid_draws() const {
        size_t invalid = 0;
        for (const GxDrawCommand& d : draws) {
            bool vertices_in = uint64_t{d.vertex_range.offset} + d.vertex_range.size <= verts.size();
            bool indices_in = uint64_t{d.index_range.offset} + d.index_range.size <= indices.size() &&
                              uint64_t{d.index_count} * 2 <= d.index_range.size;
            invalid += vertices_in && indices_in ? 0 : 1;
        }
        return invalid;
    }

private:
    BufferRange append(std::vector<uint8_t>& v, size_t capacity, const void* b, uint32_t n, uint32_t a) {
        size_t at = a == 4 ? (v.size() + 3) & ~size_t{3} : v.size();
        if (at + n > capacity) {
            failed = true;
            return {};
        }
        v.resize(at);
        BufferRange r{static_cast<uint32_t>(v.size()), n};
        v.insert(v.end(), static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + n);
        return r;
    }
};

void setup_formats() {
    gx_init(nullptr, 0);
    gx_clear_vertex_descriptors();
    gx_set_vertex_descriptor(GX_VA_CLR0, GX_DIRECT);
    gx_set_vertex_descriptor(GX_VA_TEX0, GX_DIRECT);
    gx_set_vertex_attr_format(0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    gx_set_vertex_attr_format(0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    gx_set_vertex_attr_format(0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

void BM_ImmediateVertex(benchmark::State& state) {
    fifo::init(fifo::kModeFlush);
    setup_formats();
    fifo::clear_buffer();
    int64_t vertices = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            gx_position_3f32(float(i), 1.f, 2.f);
            gx_color_4u8(255, 128, 64, 255);
            gx_tex_coord_2f32(0.5f, 0.25f);
        }
        vertices += 1024;
        fifo::clear_buffer(); // nothing is published in the flush-only mode
    }
    state.counters["ns_per_vertex"] =
        benchmark::Counter(double(vertices), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(vertices * 3); // writer calls
}
BENCHMARK(BM_ImmediateVertex);

// ~5,000 quads; before each, a state write that repeats the current value (every other draw)
// or changes it (the others). With `oversized` set, draw 2,500 is a strip of 60,000 vertices.
std::vector<uint8_t> build_frame(bool oversized = false) {
    fifo::init(fifo::kModeFlush);
    setup_formats();
    std::vector<uint8_t> list(16 << 20);
    gx_begin_display_list(list.data(), static_cast<uint32_t>(list.size()));
    for (int d = 0; d < 5000; ++d) {
        if (d % 2 == 0) {
            gx_set_blend_mode(1, 4, 5, 0); // redundant
            gx_set_z_mode(true, 3, true);  // redundant
        } else {
            gx_set_tev_konst_color(0, {uint8_t(d), 0, 0, 255}); // a real change (uniforms)
        }
        if (oversized && d == 2500) {
            GXBegin(GX_TRIANGLESTRIP, 0, 60000);
            for (int v = 0; v < 60000; ++v) {
                gx_position_3f32(float(d), float(v), 0.f);
                gx_color_4u8(255, 255, 255, 255);
                gx_tex_coord_2f32(0.f, 1.f);
            }
            GXEnd();
            continue;
        }
        GXBegin(GX_QUADS, 0, 4);
        for (int v = 0; v < 4; ++v) {
            gx_position_3f32(float(d), float(v), 0.f);
            gx_color_4u8(255, 255, 255, 255);
            gx_tex_coord_2f32(0.f, 1.f);
        }
        GXEnd();
    }
    list.resize(gx_end_display_list());
    fifo::flush();
    return list;
}

void BM_DecodeFrame(benchmark::State& state) {
    std::vector<uint8_t> frame = build_frame();
    BenchRecorder recorder;
    set_gfx_recorder(&recorder);
    uint64_t draws = 0, submitted = 0, merged = 0;
    for (auto _ : state) {
        recorder.reset();
        fifo::reset_decoder_stats();
        fifo::end_frame_state();
        fifo::command_processor(frame.data(), static_cast<uint32_t>(frame.size()));
        draws += fifo::decoder_stats().draws.load();
        submitted += fifo::decoder_stats().submitted.load();
        merged += fifo::decoder_stats().merged.load();
    }
    set_gfx_recorder(nullptr);
    state.SetBytesProcessed(int64_t(frame.size()) * state.iterations());
    state.SetItemsProcessed(int64_t(draws));
    state.counters["draws_per_frame"] = double(draws) / double(state.iterations());
    state.counters["gpu_draws_per_frame"] = double(submitted) / double(state.iterations());
    state.counters["merge_ratio"] = draws ? double(merged) / double(draws) : 0;
    state.counters["frame_bytes"] = double(frame.size());
}
BENCHMARK(BM_DecodeFrame);

// The same frame with one strip too large for what is left of the vertex staging, decoded
// into windows sized for the frame without it (reference: the same frame with unlimited
// windows). Only the strip may be lost: every other draw is recorded or merged, and no
// recorded draw reaches past the staged bytes.
void BM_DecodeFrameOverflowingStaging(benchmark::State& state) {
    bool limited = state.range(0) != 0;
    std::vector<uint8_t> frame = build_frame(true);
    BenchRecorder recorder;
    if (limited) {
        recorder.vertex_capacity = 5000 * 4 * 24 + 4096;
        recorder.index_capacity = 5000 * 6 * 2 + 4096;
    }
    set_gfx_recorder(&recorder);
    uint64_t draws = 0, recorded = 0, overflowed = 0, invalid = 0;
    for (auto _ : state) {
        recorder.reset();
        fifo::reset_decoder_stats();
        fifo::end_frame_state();
        fifo::command_processor(frame.data(), static_cast<uint32_t>(frame.size()));
        const fifo::DecoderStats& stats = fifo::decoder_stats();
        draws += stats.draws.load();
        recorded += stats.submitted.load() + stats.merged.load();
        overflowed += stats.overflowed.load();
        invalid += recorder.invalid_draws();
    }
    set_gfx_recorder(nullptr);
    double frames = double(state.iterations());
    state.SetBytesProcessed(int64_t(frame.size()) * state.iterations());
    state.SetItemsProcessed(int64_t(draws));
    state.counters["draws_per_frame"] = double(draws) / frames;
    state.counters["lost_draws_per_frame"] = double(draws - recorded) / frames;
    state.counters["overflowed_per_frame"] = double(overflowed) / frames;
    state.counters["invalid_draws"] = double(invalid);
}
BENCHMARK(BM_DecodeFrameOverflowingStaging)->Arg(0)->Arg(1)->ArgName("limited");

} // namespace
