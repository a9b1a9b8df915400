// Fakes and helpers shared by the GX front-end tests: a recording fake of the graphics
// runtime, a log capture, and a fixture that resets the front end to its start state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "console/gx/command_processor.h"
#include "console/gx/draw_backend.h"
#include "console/gx/fifo.h"
#include "console/gx/gfx_recorder.h"
#include "console/gx/gx.h"
#include "console/gx/log.h"
#include "console/gx/register_state.h"

namespace vantor::gx::test {

// Records everything the command processor hands to the graphics runtime.
class FakeRecorder : public GfxRecorder {
public:
    std::vector<uint8_t> verts, indices, storage;
    std::vector<GxDrawCommand> draws;
    std::vector<std::string> events; // debug groups, markers, offscreen passes
    std::vector<EfbCopyRecord> copies;
    uint32_t merged_calls = 0;
    uint64_t layout_hash = 1;
    uint32_t pass_width = 640, pass_height = 480;
    bool last_is_draw = true; // false: the pass's last command is something else

    BufferRange push_verts(const void* bytes, uint32_t size, uint32_t alignment) override;
    BufferRange push_indices(const void* bytes, uint32_t size, uint32_t alignment) override;
    BufferRange push_storage(const void* bytes, uint32_t size) override;
    bool push_gx_draw(const GxDrawCommand& draw) override;
    GxDrawCommand* last_gx_draw() override;
    void note_draw_call() override { ++merged_calls; }
    uint64_t current_render_target_layout_hash() override { return layout_hash; }
    void push_debug_group(std::string_view text) override;
    void insert_debug_marker(std::string_view text) override;
    void pop_debug_group() override;
    void begin_offscreen(uint32_t width, uint32_t height) override;
    void end_offscreen() override;
    void current_pass_size(uint32_t& width, uint32_t& height) override;
    void record_efb_copy(const EfbCopyRecord& copy) override;
    float frame_rate() override { return 60.f; }
    gfx::FrameStats* frame_stats() override { return nullptr; }
    bool capture_color_target(uint64_t, uint64_t, uint32_t&, uint32_t&) override { return false; }

    // Indices of draw d as values.
    std::vector<uint16_t> draw_indices(size_t d) const;
};

// Counts what the draw path asks of the back end.
class CountingBackend : public DrawBackend {
public:
    int pipelines = 0, bindings = 0, uniforms = 0;
    uint64_t generation = 0;
    uint32_t sampled = 0;
    std::vector<uint32_t> released_textures, released_palettes;
    int data_changed = 0;

    PipelineBuild build_pipeline(uint8_t primitive, uint8_t vertex_format) override;
    uint64_t texture_generation() override { return generation; }
    uint64_t bind_textures(const PipelineBuild& build) override;
    BufferRange build_uniform(const PipelineBuild& build) override;
    void note_texture_data_changed() override { ++data_changed; }
    void release_texture_object(uint32_t id) override { released_textures.push_back(id); }
    void release_palette_object(uint32_t id) override { released_palettes.push_back(id); }
};

// Captures log lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;

private:
    LogSink previous_;
};

// Builds command-stream bytes (big-endian fields).
struct Stream {
    std::vector<uint8_t> bytes;
    Stream& u8(uint32_t v);
    Stream& u16(uint32_t v);
    Stream& u32(uint32_t v);
    Stream& u64(uint64_t v);
    Stream& f32(float v);
    Stream& raw(const void* data, size_t n);
    Stream& bp(uint8_t id, uint32_t value) { return u8(0x61).u32(uint32_t{id} << 24 | (value & 0xFFFFFF)); }
    Stream& cp(uint8_t id, uint32_t value) { return u8(0x08).u8(id).u32(value); }
    Stream& xf(uint16_t address, std::initializer_list<uint32_t> words);
    Stream& vantor(uint16_t subcommand) { return u8(0x50).u16(subcommand); }
};

std::string hex(const uint8_t* bytes, size_t n);
std::string hex(const std::vector<uint8_t>& bytes);

// Runs calls inside gx_begin_display_list ... gx_end_display_list and returns the list bytes.
std::vector<uint8_t> record_list(const std::function<void()>& calls, uint32_t capacity = 1 << 16);

// Decodes bytes with the command processor until they are used up.
void decode(const std::vector<uint8_t>& bytes);

class GxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void start(fifo::Mode mode);

    FakeRecorder recorder;
    CountingBackend backend_fake;
};

} // namespace vantor::gx::test
