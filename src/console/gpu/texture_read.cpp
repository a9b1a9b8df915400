/*
 * Copies a texture back to CPU memory and blocks until the GPU is done. The texture is copied into
 * a temporary buffer, the buffer is mapped, and its padded rows are packed tightly into the
 * returned vector. An empty vector means the mapping failed. The texture must have been created
 * with copy-source usage, and `bpp` counts bytes per pixel.
 */
#include "console/gpu/texture_read.h"

#include "console/gpu/context.h"
#include "console/gpu/handle.h"

#include <cstring>

namespace vantor::gpu {

std::vector<uint8_t> read_texture(WGPUTexture texture, uint32_t width, uint32_t height, uint32_t bpp,
                                  WGPUTextureAspect aspect) {
    // WebGPU wants rows in such copies to start at multiples of 256 bytes. A width of 100 at 4
    // bytes gives 400, rounded up to 512.
    const uint32_t pitch = (width * bpp + 255) / 256 * 256;
    WGPUBufferDescriptor bd{};
    bd.label = string_view("Texture read");
    bd.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    bd.size = uint64_t(pitch) * height;
    Handle<WGPUBuffer> buffer(wgpuDeviceCreateBuffer(device.get(), &bd));
    Handle<WGPUCommandEncoder> encoder(wgpuDeviceCreateCommandEncoder(device.get(), nullptr));
    WGPUTexelCopyTextureInfo source{texture, 0, {0, 0, 0}, aspect};
    WGPUTexelCopyBufferInfo destination{};
    destination.buffer = buffer.get();
    destination.layout.bytesPerRow = pitch;
    destination.layout.rowsPerImage = height;
    const WGPUExtent3D extent{width, height, 1};
    wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &extent);
    Handle<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    WGPUCommandBuffer list[] = {commands.get()};
    // The copy is submitted before mapping is requested, since a buffer with a pending map cannot
    // be used in a submit.
    wgpuQueueSubmit(queue.get(), 1, list);
    WGPUBufferMapCallbackInfo callback{};
    // The callback runs inside the wait below, so `mapped` is meaningful only after that call.
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    bool mapped = false;
    callback.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* done, void*) {
        *static_cast<bool*>(done) = status == WGPUMapAsyncStatus_Success;
    };
    callback.userdata1 = &mapped;
    WGPUFutureWaitInfo wait{wgpuBufferMapAsync(buffer.get(), WGPUMapMode_Read, 0, bd.size, callback), 0};
    // A nonzero timeout requires an instance created with support for timed waits.
    wgpuInstanceWaitAny(instance.get(), 1, &wait, UINT64_MAX);
    const auto* bytes =
        mapped ? static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(buffer.get(), 0, bd.size)) : nullptr;
    std::vector<uint8_t> out;
    if (bytes == nullptr) return out;
    out.resize(size_t(width) * height * bpp);
    // Drops the padding: with the sizes above, row 1 is read from byte 512 and written at byte
    // 400.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(out.data() + size_t(y) * width * bpp, bytes + size_t(y) * pitch, size_t(width) * bpp);
    // Unmapping invalidates `bytes`, so it has to follow the last copy.
    wgpuBufferUnmap(buffer.get());
    return out;
}

} // namespace vantor::gpu
