/*
 * Lends a test device to shader tests as the runtime they draw with, and collects what the log
 * reports. The constructor makes both bind group layouts at once, the sampler waits for its first
 * request, and bind groups pile up in a list until the destructor releases them. Captured log text
 * sits in one string shared by the whole process behind a mutex, because the log sink is a plain
 * function with no object to write to. pop_errors closes the error scope that errors_of opens, so
 * the two calls must stay paired.
 */
#include "gpu_fixture.h"

#include <array>

#include <mutex>

#include "console/log/log.h"

namespace vantor::gx::testing {
namespace {
std::mutex g_log_mutex;
std::string g_errors;
void capture(int32_t level, const char*, const char* message, uint32_t length) {
    if (level < VANTOR_LOG_ERROR) return;
    std::lock_guard lock(g_log_mutex);
    g_errors.append(message, length).append("\n");
}
} // namespace

ErrorLog::ErrorLog() { vantor::set_log_sink(capture); }
ErrorLog::~ErrorLog() { vantor::set_log_sink(nullptr); }
std::string ErrorLog::take() {
    std::lock_guard lock(g_log_mutex);
    // Leaves the buffer empty under the same lock, so each call returns just the lines logged
    // since the last one.
    return std::exchange(g_errors, {});
}

orv::test::DeviceRequest gx_device_request() {
    orv::test::DeviceRequest r;
    r.allow_unsafe_apis = true;
    r.features = {static_cast<WGPUFeatureName>(0x10)}; // dual-source blending in this Dawn
    // A request, not a promise: the pipeline tests expect lavapipe to report less than this.
    r.max_immediate_size = 64;
    return r;
}

DeviceRuntime::DeviceRuntime(orv::test::TestDevice& device) : dev_(device) {
    std::array<WGPUBindGroupLayoutEntry, 2> storage{};
    for (uint32_t i = 0; i < 2; ++i) {
        storage[i].binding = i;
        storage[i].visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
        storage[i].buffer.type = WGPUBufferBindingType_ReadOnlyStorage;
    }
    WGPUBindGroupLayoutDescriptor d{};
    d.entryCount = 2;
    d.entries = storage.data();
    static_layout_ = wgpuDeviceCreateBindGroupLayout(dev_.device, &d);
    WGPUBindGroupLayoutEntry u{};
    u.binding = 0;
    u.visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
    u.buffer.type = WGPUBufferBindingType_Uniform;
    // Each bind of this group must pass exactly one offset, even when it is zero.
    u.buffer.hasDynamicOffset = 1;
    // Zero puts off the size check from pipeline creation to the draw.
    u.buffer.minBindingSize = 0;
    d.entryCount = 1;
    d.entries = &u;
    uniform_layout_ = wgpuDeviceCreateBindGroupLayout(dev_.device, &d);
}

DeviceRuntime::~DeviceRuntime() {
    for (WGPUBindGroup g : groups_)
        if (g) wgpuBindGroupRelease(g);
    if (sampler_) wgpuSamplerRelease(sampler_);
    if (static_layout_) wgpuBindGroupLayoutRelease(static_layout_);
    if (uniform_layout_) wgpuBindGroupLayoutRelease(uniform_layout_);
}

void DeviceRuntime::bind_texture(uint32_t map, WGPUTextureView view, uint32_t width, uint32_t height) {
    // A map of 8 or more throws here, while the getters below answer it with empty values.
    views_.at(map) = view;
    BoundTextureInfo& info = bound_.at(map);
    info.bound = view != nullptr;
    info.width = info.bind_width = width;
    info.bind_height = height;
}

BoundTextureInfo DeviceRuntime::bound_texture(uint32_t map) { return map < 8 ? bound_[map] : BoundTextureInfo{}; }
WGPUTextureView DeviceRuntime::bound_texture_view(uint32_t map) { return map < 8 ? views_[map] : nullptr; }

WGPUSampler DeviceRuntime::bound_sampler(uint32_t map) {
    if (map >= 8 || !views_[map]) return nullptr;
    if (!sampler_) {
        WGPUSamplerDescriptor d{};
        d.addressModeU = d.addressModeV = d.addressModeW = WGPUAddressMode_ClampToEdge;
        d.magFilter = d.minFilter = WGPUFilterMode_Nearest;
        d.mipmapFilter = WGPUMipmapFilterMode_Nearest;
        d.lodMaxClamp = 32;
        d.maxAnisotropy = 1;
        sampler_ = wgpuDeviceCreateSampler(dev_.device, &d);
    }
    // The caller gets a reference of its own to release; the fixture keeps its own until the
    // destructor.
    wgpuSamplerAddRef(sampler_);
    return sampler_;
}

uint64_t DeviceRuntime::bind_group_cache_get(const WGPUBindGroupDescriptor& descriptor) {
    // A failed group is stored as null as well, so keys and places stay in step: the first group
    // gets key 1, and if the second fails its caller gets 0 and the third still gets key 3.
    groups_.push_back(wgpuDeviceCreateBindGroup(dev_.device, &descriptor));
    return groups_.back() ? groups_.size() : 0;
}

WGPUBindGroup DeviceRuntime::bind_group(uint64_t key) const {
    return key == 0 || key > groups_.size() ? nullptr : groups_[key - 1];
}

std::string DeviceRuntime::pop_errors() {
    std::string text;
    WGPUPopErrorScopeCallbackInfo info{};
    info.mode = WGPUCallbackMode_WaitAnyOnly;
    info.callback = [](WGPUPopErrorScopeStatus, WGPUErrorType type, WGPUStringView message, void* u, void*) {
        if (type == WGPUErrorType_NoError) return;
        auto* out = static_cast<std::string*>(u);
        *out = message.data == nullptr         ? "error"
               : message.length == WGPU_STRLEN ? std::string(message.data)
                                               : std::string(message.data, message.length);
    };
    info.userdata1 = &text;
    // The callback runs only inside the wait below and writes to the local text, so the wait has
    // to finish before the return.
    WGPUFutureWaitInfo wait{wgpuDevicePopErrorScope(dev_.device, info), 0};
    wgpuInstanceWaitAny(dev_.instance, 1, &wait, UINT64_MAX);
    return text;
}

} // namespace vantor::gx::testing
