/*
 * Records the GPU work of a readback job and brings its bytes back to the CPU. encode_job either
 * copies a texture straight to a staging buffer or runs a compute pass into the shared pack buffer
 * and copies from there, then queues map_staging_buffer to run after submission. The map callback
 * ends in on_mapped, which fills the job's packet and offers the staging buffer to the pool.
 * Gathers and packs need a successful initialize first, while texture copies use no pipeline. The
 * pool has its own mutex; the pipelines and the pack buffer have none.
 */
#include "console/gfx/readback/gpu/readback_gpu.h"

#include "console/gfx/device_objects.h"
#include "console/gfx/device_probe.h"
#include "console/gfx/frame_packet.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/log/log.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <list>
#include <cstring>
#include <mutex>

namespace vantor::gfx::readback::gpu {
namespace {

const Module& kLog = modules::gfx_readback;
// Upper bound on the bytes of idle staging buffers: 0x1000000 is 16 MiB. Buffers in use by a job
// are not counted.
constexpr uint64_t kPoolLimit = 0x1000000;

// Has no lock, so the functions that create, use or reset these objects must not run at the same
// time.
struct State {
    vantor::gpu::Handle<WGPUBindGroupLayout> gather_layout[2]; // single-sample, multisampled depth
    vantor::gpu::Handle<WGPUComputePipeline> gather[2];
    vantor::gpu::Handle<WGPUBindGroupLayout> pack_layout;
    vantor::gpu::Handle<WGPUComputePipeline> pack;
    vantor::gpu::Handle<WGPUBuffer> pack_buffer;
    // Real size of the pack buffer after rounding up, not the size last asked for; 0 while there
    // is none.
    uint64_t pack_size = 0;
};

// Idle staging buffers, each listed with its size. Encoding takes buffers while map callbacks may
// return others from another thread, hence the mutex. Under it, `bytes` equals the sum of the
// listed sizes.
struct Pool {
    std::mutex mutex;
    std::list<std::pair<uint64_t, vantor::gpu::Handle<WGPUBuffer>>> buffers;
    uint64_t bytes = 0;
};

State& state() {
    static State s;
    return s;
}
Pool& pool() {
    static Pool p;
    return p;
}

// WGPU_STRLEN lets the library find the end itself, so the text must be null-terminated.
WGPUStringView sv(const char* text) { return WGPUStringView{text, WGPU_STRLEN}; }

WGPUBindGroupLayoutEntry texture_entry(uint32_t binding, WGPUTextureSampleType type, bool multisampled = false) {
    WGPUBindGroupLayoutEntry e{};
    e.binding = binding;
    e.visibility = WGPUShaderStage_Compute;
    e.texture.sampleType = type;
    e.texture.viewDimension = WGPUTextureViewDimension_2D;
    e.texture.multisampled = multisampled;
    return e;
}

WGPUBindGroupLayoutEntry buffer_entry(uint32_t binding, WGPUBufferBindingType type) {
    WGPUBindGroupLayoutEntry e{};
    e.binding = binding;
    e.visibility = WGPUShaderStage_Compute;
    e.buffer.type = type;
    return e;
}

// Expects the entry point to be called cs_main and all bindings to lie in group 0. The module and
// pipeline layout handles may go on return because the pipeline keeps what it needs.
vantor::gpu::Handle<WGPUComputePipeline> make_pipeline(const std::string& code, WGPUBindGroupLayout layout,
                                                       const char* label) {
    WGPUDevice device = vantor::gpu::device.get();
    vantor::gpu::Handle<WGPUShaderModule> module = create_wgsl_module(code, label);
    WGPUPipelineLayoutDescriptor layout_desc{};
    layout_desc.bindGroupLayoutCount = 1;
    layout_desc.bindGroupLayouts = &layout;
    vantor::gpu::Handle<WGPUPipelineLayout> pipeline_layout(wgpuDeviceCreatePipelineLayout(device, &layout_desc));
    WGPUComputePipelineDescriptor desc{};
    desc.label = sv(label);
    desc.layout = pipeline_layout.get();
    desc.compute.module = module.get();
    desc.compute.entryPoint = sv("cs_main");
    return vantor::gpu::Handle<WGPUComputePipeline>(wgpuDeviceCreateComputePipeline(device, &desc));
}

// The flag doubles as the array index, false being 0 and true 1. Binding numbers and types must
// agree with the declarations in the gather shader. Only the depth texture varies with
// multisampling; the colour texture is single-sampled in both variants.
void create_gather(bool multisampled) {
    State& s = state();
    std::array<WGPUBindGroupLayoutEntry, 5> e{
        texture_entry(0, WGPUTextureSampleType_Depth, multisampled),
        texture_entry(1, WGPUTextureSampleType_UnfilterableFloat),
        buffer_entry(2, WGPUBufferBindingType_ReadOnlyStorage),
        buffer_entry(3, WGPUBufferBindingType_Uniform),
        buffer_entry(4, WGPUBufferBindingType_Storage),
    };
    s.gather_layout[multisampled] = create_bind_group_layout(
        multisampled ? "Readback EFB Gather MS Bind Group Layout" : "Readback EFB Gather Bind Group Layout", e);
    s.gather[multisampled] = make_pipeline(gather_source(multisampled), s.gather_layout[multisampled].get(),
                                           multisampled ? "Readback EFB Gather MS" : "Readback EFB Gather");
}

// These three bindings must agree with those declared in the pack shader. Its texels are fetched
// with textureLoad, so an unfilterable float texture is enough.
void create_pack() {
    State& s = state();
    std::array<WGPUBindGroupLayoutEntry, 3> e{
        texture_entry(0, WGPUTextureSampleType_UnfilterableFloat),
        buffer_entry(1, WGPUBufferBindingType_Uniform),
        buffer_entry(2, WGPUBufferBindingType_Storage),
    };
    s.pack_layout = create_bind_group_layout("Readback Copy Pack Bind Group Layout", e);
    s.pack = make_pipeline(pack_source(), s.pack_layout.get(), "Readback Copy Pack");
}

WGPUBindGroupEntry buffer_binding(uint32_t binding, WGPUBuffer buffer, uint64_t offset, uint64_t size) {
    WGPUBindGroupEntry e{};
    e.binding = binding;
    e.buffer = buffer;
    e.offset = offset;
    e.size = size;
    return e;
}

WGPUBindGroupEntry view_binding(uint32_t binding, WGPUTextureView view) {
    WGPUBindGroupEntry e{};
    e.binding = binding;
    e.textureView = view;
    return e;
}

// Index 0 is a filler because the status values start at 1. A value outside 1 to 4 gives an empty
// name, so the failure can still be logged.
const char* map_status_name(uint32_t status) {
    static constexpr const char* kNames[] = {"", "Success", "CallbackCancelled", "Error", "Aborted"};
    return status >= 1 && status <= 4 ? kNames[status] : "";
}

// What a map request carries to its callback.
struct MapRequest {
    // Keeps the job, and through it the packet to fill, alive until the callback has run.
    std::shared_ptr<Job> job;
    // Moved out of the job, so the job's destructor cannot recycle a buffer whose mapping is still
    // pending.
    vantor::gpu::Handle<WGPUBuffer> buffer;
};

} // namespace

// Few distinct sizes make the pool's exact-size match likely to succeed: 100 bytes become 256, and
// 700 become 1024.
uint64_t staging_size_for(uint64_t size) { return std::bit_ceil(std::max<uint64_t>(size, 256)); }

// Rounds up to whole groups of 64. For 5,000,000 words that is 78,125 groups, more than x may
// hold, so the result is 65535 by 2. The grid then covers more words than asked for, and the
// shaders return early for those past their word count.
Dispatch dispatch_size(uint64_t words) {
    uint64_t groups = (words + 63) / 64;
    Dispatch d;
    d.x = static_cast<uint32_t>(std::min<uint64_t>(groups, 65535));
    d.y = static_cast<uint32_t>((groups + 65534) / 65535);
    // Zero words still dispatch one group, whose invocations all stop at the shader's word count
    // check.
    if (d.x == 0) d.x = 1;
    if (d.y == 0) d.y = 1;
    return d;
}

// Either check failing returns before anything is created and leaves availability as it was. The
// flag is raised last, so code that sees it set finds the pipelines in place.
void initialize() {
    if (!vantor::gpu::capabilities.coreFeatures) {
        log_at(kLog, VANTOR_LOG_INFO, "Asynchronous readback is unavailable without core WebGPU features");
        return;
    }
    if (!probe_depth_texture_loads()) {
        log_at(kLog, VANTOR_LOG_INFO, "Asynchronous readback is unavailable: the device refuses depth texture loads");
        return;
    }
    // Multisampled EFBs: the gather reads sample 0 of the depth texture and the resolved colour.
    create_gather(false);
    create_gather(true);
    create_pack();
    // Lets the job's destructor hand back a staging buffer without the handle code depending on
    // the GPU code.
    set_staging_recycler(&recycle_staging_buffer);
    set_async_available(true);
}

// Availability is withdrawn before the objects go, so buffers whose maps finish later fail the
// check in recycle_staging_buffer and are released there.
void shutdown() {
    State& s = state();
    if (async_available()) {
        set_async_available(false);
        for (int i = 0; i < 2; ++i) {
            s.gather[i].reset();
            s.gather_layout[i].reset();
        }
        s.pack.reset();
        s.pack_layout.reset();
    }
    // Done whether or not readback was available, because pack_buffer and acquire_staging_buffer
    // do not check that flag when they create buffers.
    s.pack_buffer.reset();
    s.pack_size = 0;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    p.buffers.clear();
    p.bytes = 0;
}

// Grows and never shrinks until shutdown. The result is borrowed: a later request for more
// replaces the buffer, so fetch it anew for each job. Its contents are shared as well, and each
// job's bytes must be copied out before the next job writes from offset 0.
WGPUBuffer pack_buffer(uint64_t minimum) {
    State& s = state();
    if (s.pack_size >= minimum && s.pack_buffer) return s.pack_buffer.get();
    uint64_t size = staging_size_for(minimum);
    WGPUBufferDescriptor desc{};
    desc.label = sv("Readback Pack Buffer");
    desc.usage = WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc;
    desc.size = size;
    s.pack_buffer.reset(wgpuDeviceCreateBuffer(vantor::gpu::device.get(), &desc));
    s.pack_size = size;
    return s.pack_buffer.get();
}

uint64_t pack_buffer_size() { return state().pack_size; }

// Only an exact size matches, so pass a size already rounded by staging_size_for, or the pooled
// buffers will not be found.
vantor::gpu::Handle<WGPUBuffer> acquire_staging_buffer(uint64_t size) {
    {
        Pool& p = pool();
        std::lock_guard lock(p.mutex);
        for (auto it = p.buffers.begin(); it != p.buffers.end(); ++it) {
            if (it->first != size) continue;
            vantor::gpu::Handle<WGPUBuffer> buffer = std::move(it->second);
            // Subtracted under the same lock as the removal, to keep the total equal to the list.
            p.bytes -= size;
            p.buffers.erase(it);
            return buffer;
        }
    }
    // The lock is no longer held here, so creating a buffer does not hold up a callback returning
    // one.
    WGPUBufferDescriptor desc{};
    desc.label = sv("Readback Staging Buffer");
    desc.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    desc.size = size;
    return vantor::gpu::Handle<WGPUBuffer>(
        vantor::gpu::device ? wgpuDeviceCreateBuffer(vantor::gpu::device.get(), &desc) : nullptr);
}

// Takes the buffer by value, so every early return releases it. It must be unmapped by now,
// because its next user records a copy into it. Sixteen buffers of 1 MiB fill the pool exactly,
// and a seventeenth is released.
void recycle_staging_buffer(vantor::gpu::Handle<WGPUBuffer> buffer, uint64_t size) {
    if (!buffer || !async_available()) return;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (p.bytes + size > kPoolLimit) return; // released on leaving
    p.buffers.emplace_back(size, std::move(buffer));
    p.bytes += size;
}

uint64_t pooled_bytes() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.bytes;
}

// The sample count picks the pipeline and the matching layout; the depth view has to be of the
// same kind.
bool encode_gather(WGPUCommandEncoder encoder, const Job& job, WGPUBuffer pack) {
    State& s = state();
    bool multi = job.depth_samples > 1;
    // Checked before the pass is opened, so a false result leaves the encoder untouched.
    if (!s.gather[multi] || !job.depth_view || !job.color_view) {
        log_failure("the EFB views of the capture are missing");
        return false;
    }
    SharedResources& shared = shared_resources();
    // 48 bytes are the twelve u32 fields of the gather shader's Params, and the two must change
    // together. The output binding covers just job.size bytes, not the larger buffer behind it.
    std::array<WGPUBindGroupEntry, 5> e{
        view_binding(0, job.depth_view.get()),
        view_binding(1, job.color_view.get()),
        buffer_binding(2, shared.storage_buffer.get(), job.items.offset, job.items.size),
        buffer_binding(3, shared.uniform_buffer.get(), job.params.offset, 48),
        buffer_binding(4, pack, 0, job.size),
    };
    vantor::gpu::Handle<WGPUBindGroup> group =
        create_bind_group(s.gather_layout[multi].get(), e, "Readback EFB Gather Bind Group");
    WGPUComputePassDescriptor desc{};
    desc.label = sv("Readback EFB Gather");
    WGPUComputePassEncoder pass = wgpuCommandEncoderBeginComputePass(encoder, &desc);
    wgpuComputePassEncoderSetPipeline(pass, s.gather[multi].get());
    wgpuComputePassEncoderSetBindGroup(pass, 0, group.get(), 0, nullptr);
    Dispatch d = dispatch_size(job.word_count);
    wgpuComputePassEncoderDispatchWorkgroups(pass, d.x, d.y, 1);
    wgpuComputePassEncoderEnd(pass);
    wgpuComputePassEncoderRelease(pass);
    return true;
}

// Encodes all of the job's sources in one pass. They bind the same output range, and the outWord
// value in each source's parameters tells the shader where that source's words begin.
void encode_pack(WGPUCommandEncoder encoder, const Job& job, WGPUBuffer pack) {
    State& s = state();
    WGPUBuffer uniforms = shared_resources().uniform_buffer.get();
    WGPUComputePassDescriptor desc{};
    desc.label = sv("Readback Copy Pack");
    WGPUComputePassEncoder pass = wgpuCommandEncoderBeginComputePass(encoder, &desc);
    wgpuComputePassEncoderSetPipeline(pass, s.pack.get());
    for (const PackSource& source : job.pack_sources) {
        // 64 bytes are the sixteen u32 fields of the pack shader's Params.
        std::array<WGPUBindGroupEntry, 3> e{
            view_binding(0, source.view),
            buffer_binding(1, uniforms, source.params.offset, 64),
            buffer_binding(2, pack, 0, job.size),
        };
        vantor::gpu::Handle<WGPUBindGroup> group =
            create_bind_group(s.pack_layout.get(), e, "Readback Copy Pack Bind Group");
        wgpuComputePassEncoderSetBindGroup(pass, 0, group.get(), 0, nullptr);
        Dispatch d = dispatch_size(source.word_count);
        wgpuComputePassEncoderDispatchWorkgroups(pass, d.x, d.y, 1);
    }
    wgpuComputePassEncoderEnd(pass);
    wgpuComputePassEncoderRelease(pass);
}

// Only records commands and queues the mapping; nothing is readable until the packet has been
// submitted. A null job is ignored.
void encode_job(WGPUCommandEncoder encoder, detail::FramePacket& packet, const std::shared_ptr<Job>& job) {
    if (!job) return;
    if (job->kind == JobKind::TextureCopy) {
        // bytes_per_row may include padding after each row, so the size comes from it and not from
        // the width. The cast makes the product 64-bit.
        job->staging_size = staging_size_for(uint64_t(job->bytes_per_row) * job->height);
        job->staging = acquire_staging_buffer(job->staging_size);
        WGPUTexelCopyTextureInfo src{job->texture.get(), 0, {0, 0, 0}, WGPUTextureAspect_All};
        WGPUTexelCopyBufferInfo dst{};
        dst.buffer = job->staging.get();
        dst.layout.bytesPerRow = job->bytes_per_row;
        dst.layout.rowsPerImage = job->height;
        WGPUExtent3D extent{job->width, job->height, 1};
        wgpuCommandEncoderCopyTextureToBuffer(encoder, &src, &dst, &extent);
    } else {
        if (!async_available()) {
            log_failure("readback GPU resources are not initialized");
            return;
        }
        WGPUBuffer pack = pack_buffer(job->size);
        // A gather that cannot run records nothing: the pack buffer holds another job's bytes,
        // and the handle keeps its last result.
        if (job->kind == JobKind::EfbGather) {
            if (!encode_gather(encoder, *job, pack)) return;
        } else {
            encode_pack(encoder, *job, pack);
        }
        // A staging buffer of its own lets this job's bytes outlive the pack buffer, which the
        // next job recorded may overwrite.
        job->staging_size = staging_size_for(job->size);
        job->staging = acquire_staging_buffer(job->staging_size);
        // "Readback transfer"
        wgpuCommandEncoderCopyBufferToBuffer(encoder, pack, 0, job->staging.get(), 0, job->size);
    }
    // Mapping has to wait because WebGPU rejects a submission that uses a buffer with a pending
    // map. The captured pointer keeps the job alive until then.
    packet.after_submit.push_back([job] { map_staging_buffer(job); });
}

// Moves the staging buffer out of the job, so it can be called once for each encoding.
void map_staging_buffer(const std::shared_ptr<Job>& job) {
    // Owned by a raw pointer only while it travels through the C callback, which takes it back
    // into a unique_ptr.
    auto* request = new MapRequest{job, std::move(job->staging)};
    WGPUBuffer buffer = request->buffer.get();
    if (!buffer) {
        // With no buffer there is nothing to map, and the handle keeps its earlier result.
        delete request;
        return;
    }
    WGPUBufferMapCallbackInfo info{};
    // The callback may run on any thread, so what it reaches must lock: the pool here and the
    // slots in publish.
    info.mode = WGPUCallbackMode_AllowSpontaneous;
    info.callback = [](WGPUMapAsyncStatus status, WGPUStringView message, void* user, void*) {
        std::unique_ptr<MapRequest> r(static_cast<MapRequest*>(user));
        // The message may be absent, counted or null-terminated, and each form needs its own
        // handling.
        std::string_view text =
            message.data ? std::string_view(message.data,
                                            message.length == WGPU_STRLEN ? std::strlen(message.data) : message.length)
                         : std::string_view();
        on_mapped(r->job, std::move(r->buffer), status, text);
    };
    info.userdata1 = request;
    // Maps the whole buffer. Its size is a power of two of at least 256, which meets WebGPU's rule
    // that mapped sizes be multiples of 4.
    wgpuBufferMapAsync(buffer, WGPUMapMode_Read, 0, job->staging_size, info);
}

void on_mapped(const std::shared_ptr<Job>& job, vantor::gpu::Handle<WGPUBuffer> buffer, uint32_t status,
               std::string_view message) {
    if (status != WGPUMapAsyncStatus_Success) {
        log_failure(fmt::format("buffer mapping {}: {}", map_status_name(status), message));
        return; // the buffer is released, not pooled
    }
    // This pointer is valid only until the unmap below, so both branches copy the bytes into the
    // packet first.
    const auto* mapped = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(buffer.get(), 0, job->staging_size));
    if (!mapped) {
        log_failure("mapped range unavailable");
    } else if (job->kind == JobKind::TextureCopy) {
        // The packet's rows are tightly packed, so its data must hold width * height * 4 bytes.
        unpack_rows(job->packet->data.data(), mapped, job->width, job->height, job->bytes_per_row,
                    job->format == WGPUTextureFormat_BGRA8Unorm);
        publish(job->packet);
    } else {
        // Passes job->size and not the rounded staging size, since deliver_bytes demands an exact
        // match with the packet's data.
        deliver_bytes(*job, std::span<const uint8_t>(mapped, job->size));
    }
    // Reached after a missing range too, so that the buffer is unmapped and reusable in either
    // case.
    wgpuBufferUnmap(buffer.get());
    recycle_staging_buffer(std::move(buffer), job->staging_size);
}

} // namespace vantor::gfx::readback::gpu
