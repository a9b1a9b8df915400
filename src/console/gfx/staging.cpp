/*
 * Copies vertex, index, uniform, storage and texture bytes into the current frame packet and
 * returns or records where they landed. The buffer pushes go through push_to, which differs per
 * call only in target, alignment and reserved room. Texture rows go into the packet's texture
 * region, or into a buffer of their own when the region is full. A packet must be active: without
 * one, a push logs a warning and drops its data.
 */
#include "console/gfx/recorder.h"
#include "console/gfx/recorder_state.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/log/log.h"

#include <algorithm>
#include <cstring>

namespace vantor::gfx {

using namespace detail;

namespace {

uint32_t storage_alignment() {
    uint32_t a = shared_resources().limits.minStorageBufferOffsetAlignment;
    // The limits start out as zero, so until they are filled in 256 is used, WebGPU's default for
    // this limit.
    return a == 0 ? 256 : a;
}

Range push_to(ByteBuffer FramePacket::*buffer, const char* name, const void* data, uint64_t length, uint64_t alignment,
              uint64_t reserve_after = 0) {
    Recorder& r = recorder();
    if (!r.packet) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "{}: called outside an active frame", name);
        return {};
    }
    ByteBuffer& b = r.packet->*buffer;
    // The reserved window is only tested for, not consumed: the append gets the data's own length,
    // so a later block may begin inside an earlier one's window.
    Range out;
    // Uniform blocks are bound with a fixed window after their offset: keep that inside the region.
    if (!b.fits(std::max(length, reserve_after), alignment) || !b.append_aligned(data, length, alignment, out)) {
        warn_overflow(name);
        return {};
    }
    return out;
}
} // namespace

Range push_verts(const void* data, uint64_t length, uint64_t alignment) {
    return push_to(&FramePacket::vertices, "push_verts", data, length, alignment);
}
Range push_indices(const void* data, uint64_t length, uint64_t alignment) {
    return push_to(&FramePacket::indices, "push_indices", data, length, alignment);
}
Range push_uniform(const void* data, uint64_t length) {
    // The offset is aligned to the device limit, and kUniformBindingSize bytes must still fit
    // after it even when the block is shorter.
    return push_to(&FramePacket::uniforms, "push_uniform", data, length, uniform_alignment(), kUniformBindingSize);
}
Range push_storage(const void* data, uint64_t length) {
    return push_to(&FramePacket::storage, "push_storage", data, length, storage_alignment());
}

uint32_t uniform_alignment() {
    uint32_t a = shared_resources().limits.minUniformBufferOffsetAlignment;
    return a == 0 ? 256 : a;
}

bool take_staging_failure() {
    Recorder& r = recorder();
    // Reading clears the flag, so one failure is reported to one caller only.
    bool failed = r.staging_failed;
    r.staging_failed = false;
    return failed;
}

// With an alignment of 256, a size of 300 becomes 512 and 256 stays 256.
uint32_t align_uniform(uint32_t size) { return static_cast<uint32_t>(align_up(size, uniform_alignment())); }

namespace {
void push_texture_upload(TextureUpload&& upload) {
    Recorder& r = recorder();
    // Having no current pass is fine here; only a pass that is already sealed is refused.
    if (RenderPass* pass = current(); pass && pass->sealed)
        log_fatal(modules::gfx, "Attempted to append texture upload to sealed render pass {}", r.current_pass);
    append_upload(*r.packet, std::move(upload));
}
} // namespace

void push_texture_data(const void* rows, uint32_t bytes_per_row, uint32_t row_count, TexelCopyTexture destination,
                       WGPUExtent3D extent) {
    Recorder& r = recorder();
    if (!r.packet) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "push_texture_data: called outside an active frame");
        return;
    }
    // WebGPU wants rows in a buffer-to-texture copy to start 256 bytes apart. Four rows of 100
    // bytes thus get a pitch of 256 and take 1024 bytes, while the source rows stay 100 bytes
    // apart.
    const uint64_t pitch = align_up(bytes_per_row, 256);
    const uint64_t total = pitch * row_count;
    const auto* src = static_cast<const uint8_t*>(rows);
    TextureUpload upload;
    upload.bytes_per_row = bytes_per_row;
    upload.rows = row_count;
    upload.destination = std::move(destination);
    upload.extent = extent;
    ByteBuffer& region = r.packet->texture_data;
    // Both the fixed limit of the region and the buffer's own check must pass; if either fails,
    // this upload gets a separate buffer.
    if (total + region.size() > kTextureSize || !region.fits(total, 0)) {
        if (!gpu::device) {
            log_at(modules::gfx, VANTOR_LOG_WARNING, "push_texture_data: no device for an overflow upload");
            return;
        }
        WGPUBufferDescriptor desc{};
        desc.label = gpu::string_view("Overflow Texture Upload Buffer");
        desc.usage = WGPUBufferUsage_MapWrite | WGPUBufferUsage_CopySrc;
        desc.size = align_up(total, 4);
        // A buffer mapped at creation can be written at once without waiting for a map callback.
        // Its size must then be a multiple of 4.
        desc.mappedAtCreation = 1;
        gpu::Handle<WGPUBuffer> buffer(wgpuDeviceCreateBuffer(gpu::device.get(), &desc));
        auto* mapped = static_cast<uint8_t*>(wgpuBufferGetMappedRange(buffer.get(), 0, desc.size));
        if (mapped)
            for (uint32_t i = 0; i < row_count; ++i)
                std::memcpy(mapped + i * pitch, src + uint64_t(i) * bytes_per_row, bytes_per_row);
        // The buffer must be unmapped before the GPU can copy from it. The upload record then
        // takes over the handle, which keeps the buffer alive.
        wgpuBufferUnmap(buffer.get());
        upload.offset = 0;
        upload.overflow = std::move(buffer);
    } else {
        Range range;
        // Space is reserved first and the rows are written in place, because the copy has to
        // spread them out to the wider pitch.
        region.reserve_aligned(total, 0, range);
        uint8_t* dst = region.data() + range.offset;
        for (uint32_t i = 0; i < row_count; ++i)
            std::memcpy(dst + i * pitch, src + uint64_t(i) * bytes_per_row, bytes_per_row);
        upload.offset = range.offset;
    }
    push_texture_upload(std::move(upload));
}

void push_palette_conversion(PaletteConversion conversion) {
    Recorder& r = recorder();
    RenderPass* pass = current();
    if (!pass) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "push_palette_conversion: called outside an active render pass");
        return;
    }
    if (pass->sealed)
        log_fatal(modules::gfx, "Attempted to append palette conversion to sealed render pass {}", r.current_pass);
    // Conversions belong to one render pass, so unlike a texture upload they need a current pass
    // as well as an unsealed one.
    pass->palette_conversions.push_back(std::move(conversion));
}

} // namespace vantor::gfx
