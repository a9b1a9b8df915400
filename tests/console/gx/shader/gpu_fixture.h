// A device-backed runtime for the GX back end: the shared static and uniform bind group layouts
// of the graphics runtime, made on a test device.
#pragma once

#include <webgpu/webgpu.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "console/gx/shader/runtime.h"
#include "support/wgpu_device.h"

namespace vantor::gx::testing {

class DeviceRuntime : public BackendRuntime {
public:
    explicit DeviceRuntime(orv::test::TestDevice& device);
    ~DeviceRuntime() override;
    WGPUDevice device() override { return dev_.device; }
    uint32_t max_immediate_size() override { return dev_.max_immediate_size; }
    bool core_features() override { return true; }
    WGPUBindGroupLayout static_bind_group_layout() override { return static_layout_; }
    WGPUBindGroupLayout uniform_bind_group_layout() override { return uniform_layout_; }

    // Textures bound to maps (borrowed views), each sampled with one nearest, clamping sampler.
    void bind_texture(uint32_t map, WGPUTextureView view, uint32_t width, uint32_t height);
    BoundTextureInfo bound_texture(uint32_t map) override;
    WGPUTextureView bound_texture_view(uint32_t map) override;
    WGPUSampler bound_sampler(uint32_t map) override;
    // Every group asked for is made and kept; its key is its place in the list plus one.
    uint64_t bind_group_cache_get(const WGPUBindGroupDescriptor& descriptor) override;
    WGPUBindGroup bind_group(uint64_t key) const;

    // Validation errors of the calls made inside `body`, as text (empty = none).
    template <typename F>
    std::string errors_of(F&& body) {
        wgpuDevicePushErrorScope(dev_.device, WGPUErrorFilter_Validation);
        body();
        return pop_errors();
    }

private:
    std::string pop_errors();
    orv::test::TestDevice& dev_;
    WGPUBindGroupLayout static_layout_ = nullptr;
    WGPUBindGroupLayout uniform_layout_ = nullptr;
    WGPUSampler sampler_ = nullptr;
    std::array<WGPUTextureView, 8> views_{};
    std::array<BoundTextureInfo, 8> bound_{};
    std::vector<WGPUBindGroup> groups_;
};

// Collects error lines of the layer's log while it lives.
class ErrorLog {
public:
    ErrorLog();
    ~ErrorLog();
    std::string take();
};

// The device request every GX test device uses: immediate data, dual-source blending.
orv::test::DeviceRequest gx_device_request();

} // namespace vantor::gx::testing
