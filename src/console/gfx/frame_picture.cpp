#include "console/gfx/frame_picture.h"

#include "console/gfx/render_worker.h"
#include "console/gpu/context.h"
#include "console/gpu/render_targets.h"

namespace vantor::gfx {

namespace {

// The single-sampled target that holds the frame's colour.
const gpu::TextureWithView* frame_target() {
    const gpu::TextureWithView& color = gpu::render_targets.color;
    if (!color.texture) return nullptr;
    if (gpu::graphics_config.sample_count <= 1) return &color;
    const gpu::TextureWithView& resolved = gpu::render_targets.resolved_color;
    return resolved.texture ? &resolved : nullptr;
}

// On the render worker, after the frame's own work: the target copied into a mapped buffer.
void read_target(const gpu::TextureWithView& target, FramePicture& out) {
    const bool bgra = target.format == WGPUTextureFormat_BGRA8Unorm;
    if (!bgra && target.format != WGPUTextureFormat_RGBA8Unorm) return;
    const uint32_t width = target.size.width, height = target.size.height;
    const uint32_t pitch = (width * 4 + 255) / 256 * 256;
    WGPUBufferDescriptor bd{};
    bd.label = gpu::string_view("Frame picture");
    bd.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    bd.size = uint64_t(pitch) * height;
    gpu::Handle<WGPUBuffer> buffer(wgpuDeviceCreateBuffer(gpu::device.get(), &bd));
    gpu::Handle<WGPUCommandEncoder> encoder(wgpuDeviceCreateCommandEncoder(gpu::device.get(), nullptr));
    WGPUTexelCopyTextureInfo source{target.texture.get(), 0, {0, 0, 0}, WGPUTextureAspect_All};
    WGPUTexelCopyBufferInfo destination{};
    destination.buffer = buffer.get();
    destination.layout.bytesPerRow = pitch;
    destination.layout.rowsPerImage = height;
    const WGPUExtent3D extent{width, height, 1};
    wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &extent);
    gpu::Handle<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    WGPUCommandBuffer list[] = {commands.get()};
    wgpuQueueSubmit(gpu::queue.get(), 1, list);
    WGPUBufferMapCallbackInfo callback{};
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    bool mapped = false;
    callback.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* done, void*) {
        *static_cast<bool*>(done) = status == WGPUMapAsyncStatus_Success;
    };
    callback.userdata1 = &mapped;
    WGPUFutureWaitInfo wait{wgpuBufferMapAsync(buffer.get(), WGPUMapMode_Read, 0, bd.size, callback), 0};
    wgpuInstanceWaitAny(gpu::instance.get(), 1, &wait, UINT64_MAX);
    const auto* bytes =
        mapped ? static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(buffer.get(), 0, bd.size)) : nullptr;
    if (bytes == nullptr) return;
    out.width = width;
    out.height = height;
    out.rgb.resize(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* texel = bytes + size_t(y) * pitch + size_t(x) * 4;
            uint8_t* rgb = &out.rgb[(size_t(y) * width + x) * 3];
            rgb[0] = texel[bgra ? 2 : 0];
            rgb[1] = texel[1];
            rgb[2] = texel[bgra ? 0 : 2];
        }
    wgpuBufferUnmap(buffer.get());
}

} // namespace

FramePicture read_frame_picture() {
    FramePicture picture;
    if (!gpu::device) return picture;
    render_worker::submit_task([&picture] {
        if (const gpu::TextureWithView* target = frame_target()) read_target(*target, picture);
    });
    render_worker::sync();
    return picture;
}

} // namespace vantor::gfx
