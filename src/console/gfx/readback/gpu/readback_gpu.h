// The GPU side of readback: EFB points are gathered and texture copies packed into the console's
// tiled layouts by two compute passes into one pack buffer, copied into a map-readable staging
// buffer and mapped after the frame's submission; colour captures are copied straight into the
// staging buffer. Completed results are published to their handles.
#pragma once

#include "console/gfx/readback/readback.h"

#include <webgpu/webgpu.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vantor::gfx::detail {
struct FramePacket;
}

namespace vantor::gfx::readback::gpu {

// Decides availability (core features needed) and creates both pipelines.
void initialize();
void shutdown();
void encode_job(WGPUCommandEncoder encoder, detail::FramePacket& packet, const std::shared_ptr<Job>& job);

WGPUBuffer pack_buffer(uint64_t minimum);
uint64_t pack_buffer_size();
vantor::gpu::Handle<WGPUBuffer> acquire_staging_buffer(uint64_t size);
void recycle_staging_buffer(vantor::gpu::Handle<WGPUBuffer> buffer, uint64_t size);
uint64_t pooled_bytes();
// False, after the report, when the job's EFB views or the gather pipeline are missing.
bool encode_gather(WGPUCommandEncoder encoder, const Job& job, WGPUBuffer pack);
void encode_pack(WGPUCommandEncoder encoder, const Job& job, WGPUBuffer pack);
void map_staging_buffer(const std::shared_ptr<Job>& job);
void on_mapped(const std::shared_ptr<Job>& job, vantor::gpu::Handle<WGPUBuffer> buffer, uint32_t status,
               std::string_view message);
void unpack_rows(uint8_t* destination, const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytes_per_row,
                 bool swap);

// Smallest power of two of at least max(size, 256).
uint64_t staging_size_for(uint64_t size);
// Workgroups (x, y) for `words` 64-wide invocations; y continues past 65535 groups in x.
struct Dispatch {
    uint32_t x = 1, y = 1;
};
Dispatch dispatch_size(uint64_t words);

// WGSL of the two passes (the gather's depth texture multisampled or not).
std::string gather_source(bool multisampled_depth);
std::string pack_source();

} // namespace vantor::gfx::readback::gpu
