// Readback handles, jobs and their result packets: a consumer allocates a handle, each capture
// request becomes a job whose packet is published to the handle when the GPU result arrives,
// and reads see the newest published packet of the handle.
#pragma once

#include "console/gpu/handle.h"

#include <webgpu/webgpu.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vantor::gfx::readback {

using Handle = uint64_t;

struct Entry {
    uint64_t key = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct Packet {
    uint64_t handle = 0;
    uint64_t sequence = 0;
    int64_t created = 0;        // steady clock, nanoseconds
    std::vector<Entry> entries; // ascending keys
    std::vector<uint8_t> data;
    uint32_t width = 0;
    uint32_t height = 0;
};

enum class JobKind : uint8_t { EfbGather = 0, CopyPack = 1, TextureCopy = 2 };

struct StorageRange {
    uint32_t offset = 0;
    uint32_t size = 0;
};

// One copy destination of a CopyPack job: its texture (shared), the uniform range of its
// pack parameters and its word count.
struct PackSource {
    std::shared_ptr<void> texture;
    WGPUTextureView view = nullptr; // sampling view of `texture`
    StorageRange params;
    uint32_t word_count = 0;
};

struct Job {
    std::shared_ptr<Packet> packet;
    JobKind kind = JobKind::EfbGather;
    uint32_t size = 0;
    gpu::Handle<WGPUTexture> texture;
    uint32_t width = 0, height = 0;
    uint32_t bytes_per_row = 0;
    uint32_t format = 0;
    gpu::Handle<WGPUTextureView> depth_view;
    uint32_t depth_samples = 1; // sample count of the depth view's texture
    gpu::Handle<WGPUTextureView> color_view;
    StorageRange items;
    StorageRange params;
    uint32_t word_count = 0;
    std::vector<PackSource> pack_sources;
    gpu::Handle<WGPUBuffer> staging;
    uint64_t staging_size = 0;

    ~Job();
};

// Where a job whose mapping never started returns its staging buffer (the GPU side's pool).
using StagingRecycler = void (*)(gpu::Handle<WGPUBuffer> buffer, uint64_t size);
void set_staging_recycler(StagingRecycler recycler);

void reset_handles();
Handle create_handle();
void release_handle(Handle handle);
bool handle_valid(Handle handle);
uint64_t next_sequence(Handle handle);
std::shared_ptr<Packet> latest_packet(Handle handle);
std::shared_ptr<Job> make_job(Handle handle, uint64_t sequence, JobKind kind, std::vector<Entry> entries,
                              uint32_t size);
void publish(std::shared_ptr<Packet> packet);
void deliver_bytes(Job& job, std::span<const uint8_t> bytes);
std::optional<Entry> find_entry(const Packet& packet, uint64_t key);
void log_failure(std::string_view reason);

bool async_available();
void set_async_available(bool available);

} // namespace vantor::gfx::readback
