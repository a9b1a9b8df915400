// The recorder's process-wide state, shared by the recording files (main thread only).
#pragma once

#include "console/gfx/frame_packet.h"
#include "console/gfx/recorder.h"

#include <array>
#include <optional>
#include <vector>

namespace vantor::gfx::detail {

struct SnapshotSet {
    gpu::TextureWithView color, depth, normal;
};

struct SlotPools {
    std::vector<SnapshotSet> snapshots;
    size_t snapshots_used = 0;
    std::vector<gpu::TextureWithView> resample_targets;
    size_t resamples_used = 0;
};

struct Recorder {
    FramePacket* packet = nullptr;
    uint64_t slot = 0;
    uint32_t current_pass = kNoPass;
    uint32_t draw_calls = 0;
    uint32_t merged_draws = 0;
    bool offscreen_active = false;
    std::optional<RenderPass> suspended_efb;
    gpu::TextureWithView offscreen_color, offscreen_depth;
    Viewport last_viewport;
    Scissor last_scissor;
    Viewport saved_viewport;
    Scissor saved_scissor;
    bool normal_target_requested = false;
    SlotPools pools[2];
    // A staging push failed since the last draw: the next draw is dropped.
    bool staging_failed = false;
    bool overflow_warned = false;
    // The last GX per-draw record staged as a uniform this frame (reused while unchanged).
    std::array<uint8_t, kImmediateRecordSize> last_immediates{};
    Range last_immediate_range;
};

Recorder& recorder();
RenderPass* current();
// Seals the pass and posts it as an operation.
void close_pass(FramePacket& packet, uint32_t index);
// Appends an operation for item `index` of `kind` and posts it to the worker.
void post_operation(FramePacket& packet, OperationKind kind, uint32_t index);
// The continuation of a closed pass (loads what it left); made current. Without
// `open_with_state` the caller appends the viewport and scissor itself.
RenderPass& continue_pass(const RenderPass& previous, bool open_with_state = true);
void attach_efb_targets(RenderPass& pass);
void set_color_target(RenderPass& pass, uint8_t kind, uint32_t format, uint32_t width, uint32_t height, uint32_t layers,
                      WGPUTextureView view, WGPUTextureView resolve);
void append_viewport_scissor();
void reset_offscreen_targets();
void warn_overflow(const char* what);
// A single-sample 2-D texture with its default view (size and format only without a device).
gpu::TextureWithView make_target_texture(const char* label, uint32_t width, uint32_t height, WGPUTextureFormat format,
                                         WGPUTextureUsage usage);

} // namespace vantor::gfx::detail
