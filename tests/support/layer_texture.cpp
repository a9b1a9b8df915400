#include "support/layer_texture.h"

#include "console/gpu/context.h"
#include "console/gpu/handle.h"

#include <cstring>

namespace orv::test {

using namespace vantor;

std::vector<uint8_t> read_layer_texture(WGPUTexture texture, uint32_t width, uint32_t height, uint32_t bpp,
                                        WGPUTextureAspect aspect) {
    uint32_t pitch = (width * bpp + 255) / 256 * 256;
    WGPUBufferDescriptor bd{};
    bd.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    bd.size = uint64_t(pitch) * height;
    gpu::Handle<WGPUBuffer> buffer(wgpuDeviceCreateBuffer(gpu::device.get(), &bd));
    gpu::Handle<WGPUCommandEncoder> encoder(wgpuDeviceCreateCommandEncoder(gpu::device.get(), nullptr));
    WGPUTexelCopyTextureInfo src{texture, 0, {0, 0, 0}, aspect};
    WGPUTexelCopyBufferInfo dst{};
    dst.buffer = buffer.get();
    dst.layout.bytesPerRow = pitch;
    dst.layout.rowsPerImage = height;
    WGPUExtent3D extent{width, height, 1};
    wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &src, &dst, &extent);
    gpu::Handle<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    WGPUCommandBuffer list[] = {commands.get()};
    wgpuQueueSubmit(gpu::queue.get(), 1, list);
    WGPUBufferMapCallbackInfo cb{};
    cb.mode = WGPUCallbackMode_WaitAnyOnly;
    cb.callback = [](WGPUMapAsyncStatus, WGPUStringView, void*, void*) {};
    WGPUFutureWaitInfo wait{wgpuBufferMapAsync(buffer.get(), WGPUMapMode_Read, 0, bd.size, cb), 0};
    wgpuInstanceWaitAny(gpu::instance.get(), 1, &wait, UINT64_MAX);
    const auto* mapped = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(buffer.get(), 0, bd.size));
    std::vector<uint8_t> out(size_t(width) * height * bpp);
    if (mapped)
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(out.data() + size_t(y) * width * bpp, mapped + size_t(y) * pitch, size_t(width) * bpp);
    wgpuBufferUnmap(buffer.get());
    return out;
}

} // namespace orv::test
