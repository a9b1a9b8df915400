// Encoding of frame-packet operations on the render worker.
#pragma once

#include "console/gfx/frame_packet.h"

#include <webgpu/webgpu.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantor::gfx {

// One buffer-to-buffer staging copy: region (0 vertices .. 3 storage), offset and length.
struct StagingCopy {
    uint32_t region;
    uint64_t offset;
    uint64_t length;
    bool operator==(const StagingCopy&) const = default;
};
// At most one copy per region, kept in place: the worker plans copies for every operation.
struct StagingCopies {
    std::array<StagingCopy, 4> copies{};
    uint32_t count = 0;
    const StagingCopy* begin() const { return copies.data(); }
    const StagingCopy* end() const { return copies.data() + count; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const StagingCopy& operator[](size_t i) const { return copies[i]; }
};
// The copies an operation needs and the progress after them (pure).
StagingCopies plan_staging_copies(const detail::Operation& op, detail::CopyProgress& progress);

enum class EfbCopyPath : uint8_t { None, Convert, Blit, Direct };
struct EfbCopyPlan {
    EfbCopyPath path = EfbCopyPath::None;
    bool depth = false;
    bool size_differs = false;
    // Direct copies only: the source rectangle clamped to the pass and the destination, and where
    // its first texel lands in the destination (the part of the rectangle cut off above and left).
    uint32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t dst_x = 0, dst_y = 0;
};
bool is_depth_copy_format(uint32_t format);
// How a pass's EFB copy is encoded; `has_pipeline` answers whether a conversion exists.
EfbCopyPlan plan_efb_copy(const detail::RenderPass& pass, bool has_pipeline);

// Reversed depth: the viewport's depth range as the GPU receives it.
std::pair<float, float> reversed_depth_range(float near, float far);

void encode_op(WGPUCommandEncoder encoder, detail::FramePacket& packet, const detail::Operation& op);
void encode_staging_copies(WGPUCommandEncoder encoder, detail::FramePacket& packet, const detail::Operation& op);
void encode_render_pass(WGPUCommandEncoder encoder, detail::FramePacket& packet, detail::RenderPass& pass,
                        uint32_t index);
void replay_commands(WGPURenderPassEncoder pass, detail::FramePacket& packet, const detail::RenderPass& render_pass);
void encode_gx_draw(const void* data, WGPURenderPassEncoder pass, const detail::RenderPass& render_pass);
void encode_clear_draw(const void* data, WGPURenderPassEncoder pass, const detail::RenderPass& render_pass);
void encode_rmlui_draw(const void* data, WGPURenderPassEncoder pass, const detail::RenderPass& render_pass);
void execute_encoder_task(WGPUCommandEncoder encoder, detail::FramePacket& packet, const detail::EncoderTask& task);
void set_pipeline_cached(WGPURenderPipeline pipeline, WGPURenderPassEncoder pass);

} // namespace vantor::gfx
