// The command processor's recording calls on the graphics runtime's frame recorder.
#pragma once

#include "console/gx/gfx_recorder.h"

namespace vantor::gx::bridge {

// Has no fields, so the order of calls matters to the runtime's recorder and not to this object.
class RuntimeRecorder : public GfxRecorder {
public:
    // An alignment of 0 is used to place bytes straight after the previous push, which merged
    // draws depend on; a separate draw asks for 4.
    BufferRange push_verts(const void* bytes, uint32_t size, uint32_t alignment) override;
    BufferRange push_indices(const void* bytes, uint32_t size, uint32_t alignment) override;
    BufferRange push_storage(const void* bytes, uint32_t size) override;
    // Reports whether a push has failed since the last call, so one call can cover several pushes.
    bool take_staging_failure() override;
    bool push_gx_draw(const GxDrawCommand& draw) override;
    // May be null, in which case the caller records a new draw.
    GxDrawCommand* last_gx_draw() override;
    void note_draw_call() override;
    uint64_t current_render_target_layout_hash() override;
    void push_debug_group(std::string_view text) override;
    void insert_debug_marker(std::string_view text) override;
    void pop_debug_group() override;
    void begin_offscreen(uint32_t width, uint32_t height) override;
    void end_offscreen() override;
    void current_pass_size(uint32_t& width, uint32_t& height) override;
    void record_efb_copy(const EfbCopyRecord& copy) override;
    float frame_rate() override;
    // Points at the runtime's shared statistics; the caller does not own them.
    gfx::FrameStats* frame_stats() override;
    bool capture_color_target(uint64_t handle, uint64_t key, uint32_t& width, uint32_t& height) override;
};

} // namespace vantor::gx::bridge
