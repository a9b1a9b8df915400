// The graphics runtime's core: start-up and shut-down, the two frame packets in flight, the
// ring of five staging buffers, the frame cycle, the shared GPU resources and statistics.
#pragma once

#include "console/gfx/frame_packet.h"
#include "console/gfx/types.h"
#include "console/gpu/handle.h"

#include <webgpu/webgpu.h>

#include <cstdint>
#include <functional>

namespace vantor::gfx {

struct SharedResources {
    gpu::Handle<WGPUBuffer> vertex_buffer;
    gpu::Handle<WGPUBuffer> uniform_buffer;
    gpu::Handle<WGPUBuffer> index_buffer;
    gpu::Handle<WGPUBuffer> storage_buffer;
    gpu::Handle<WGPUBindGroupLayout> static_layout;
    gpu::Handle<WGPUBindGroup> static_group;
    gpu::Handle<WGPUBindGroupLayout> uniform_layout;
    gpu::Handle<WGPUBindGroup> uniform_group;
    // GX per-draw records as uniforms (group 3), on devices with fewer than 64 immediate bytes.
    gpu::Handle<WGPUBindGroup> immediate_group;
    WGPULimits limits{};
    FrameStats stats;
};

SharedResources& shared_resources();
// The layout of the EFB targets (colour, optional scene normals, depth, sample count).
RenderTargetLayout efb_render_target_layout();
uint32_t surface_format();
uint32_t depth_format();
uint32_t sample_count();

enum class StagingState : uint32_t { Unmapped = 0, Mapping = 1, Mapped = 2 };

// Finishes the frame's encoder, submits it and runs the after-submit callbacks in order.
using SubmitCallback = std::function<void(WGPUCommandEncoder encoder, CompletionCallbacks callbacks)>;

void initialize();
void shutdown();
bool begin_frame();
void end_frame(SubmitCallback submit);
void enqueue_process_events();
float frame_rate();
uint32_t current_frame();
void record_present();
WGPUBuffer staging_buffer(uint32_t index);

// Inspection and test seams.
StagingState staging_state(uint32_t index);
uint64_t next_packet_serial();
float frame_rate_at(int64_t now_ns);
void record_present_at(int64_t now_ns);
void reset_present_history();
// The map callback's handling of one completion (status as WebGPU's map status).
void on_staging_mapped_status(uint32_t index, bool release, uint32_t status, const char* message);
// Texture-limit probe: device limit when a device exists, else 0.
uint32_t max_texture_dimension();

} // namespace vantor::gfx
