// What the command processor needs of the graphics runtime: the recording calls of one frame.
// The runtime installs its implementation at start-up; until then a null recorder accepts and
// drops everything.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace vantor::gfx {
struct FrameStats;
}

namespace vantor::gx {

struct BufferRange {
    uint32_t offset = 0;
    uint32_t size = 0;
    bool operator==(const BufferRange&) const = default;
};

// One recorded GX draw. The sixteen words from vtx_start to array_start are the draw's
// immediate data for the shader.
struct GxDrawCommand {
    uint64_t pipeline = 0;
    uint64_t bind_group_key = 0; // the runtime's bind-group cache key of the texture group, 0 = none
    BufferRange vertex_range;
    BufferRange index_range; // {0, 0} = not indexed
    BufferRange uniform_range;
    uint32_t vtx_start = 0;
    uint32_t current_pnmtx = 0;
    uint32_t fog_range_base = 0;
    uint32_t pad = 0;
    std::array<uint32_t, 12> array_start{}; // GX_VA_POS .. GX_VA_TEX7
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
    uint32_t instance_count = 1;
    int32_t dst_alpha = -1;
};

struct EfbCopyRecord {
    std::shared_ptr<void> texture;
    std::array<uint32_t, 4> rect{}; // left, top, width, height in pass pixels
    bool clear_color = false, clear_alpha = false, clear_depth = false;
    std::array<float, 4> clear_color_value{};
    float clear_depth_value = 0;
    uint32_t copy_format = 0;
    uint32_t pixel_format = 0;
};

class GfxRecorder {
public:
    virtual ~GfxRecorder() = default;
    // alignment 0: directly after the previous push; 4: offset rounded up to a multiple of 4.
    virtual BufferRange push_verts(const void* bytes, uint32_t size, uint32_t alignment) = 0;
    virtual BufferRange push_indices(const void* bytes, uint32_t size, uint32_t alignment) = 0;
    virtual BufferRange push_storage(const void* bytes, uint32_t size) = 0;
    // Whether a push (of any kind, uniforms included) found its staging region full since the
    // last call or the last recorded draw; clears the failure.
    virtual bool take_staging_failure() { return false; }
    // False when the draw was dropped (its per-draw data did not fit the frame's staging).
    virtual bool push_gx_draw(const GxDrawCommand& draw) = 0;
    // The current pass's last command when it is a GX draw, else null; changed in place to merge.
    virtual GxDrawCommand* last_gx_draw() = 0;
    virtual void note_draw_call() = 0;
    virtual uint64_t current_render_target_layout_hash() = 0;
    virtual void push_debug_group(std::string_view text) = 0;
    virtual void insert_debug_marker(std::string_view text) = 0;
    virtual void pop_debug_group() = 0;
    virtual void begin_offscreen(uint32_t width, uint32_t height) = 0;
    virtual void end_offscreen() = 0;
    virtual void current_pass_size(uint32_t& width, uint32_t& height) = 0;
    virtual void record_efb_copy(const EfbCopyRecord& copy) = 0;
    virtual float frame_rate() = 0;
    virtual gfx::FrameStats* frame_stats() = 0;
    virtual bool capture_color_target(uint64_t handle, uint64_t key, uint32_t& width, uint32_t& height) = 0;
};

// Installs the recorder (null = the built-in null recorder) and returns the previous one.
GfxRecorder* set_gfx_recorder(GfxRecorder* recorder);
GfxRecorder& gfx();

} // namespace vantor::gx
