// Synchronous WebGPU set-up for tests: an instance, an adapter of the requested backend
// and a device whose validation errors are counted.
#pragma once

#include <webgpu/webgpu.h>

#include <atomic>
#include <string>
#include <vector>

namespace orv::test {

// Optional extras of a test device: instance toggles ("allow_unsafe_apis" for immediate data),
// device features and the immediate-data size (capped to what the adapter offers).
struct DeviceRequest {
    bool allow_unsafe_apis = false;
    std::vector<WGPUFeatureName> features; // requested when the adapter has them
    uint32_t max_immediate_size = 0;
};

struct TestDevice {
    WGPUInstance instance = nullptr;
    WGPUAdapter adapter = nullptr;
    WGPUDevice device = nullptr;
    WGPUQueue queue = nullptr;
    WGPUAdapterType adapter_type = WGPUAdapterType_Unknown;
    WGPUBackendType backend = WGPUBackendType_Undefined;
    std::string error; // why creation failed
    std::atomic<int> validation_errors{0};
    std::vector<std::string> messages;
    uint32_t max_immediate_size = 0;       // of the created device
    std::vector<WGPUFeatureName> features; // enabled from the request

    explicit TestDevice(WGPUBackendType backend, WGPUSurface compatible = nullptr);
    TestDevice(WGPUBackendType backend, const DeviceRequest& request);
    ~TestDevice();
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;
    explicit operator bool() const { return device != nullptr; }

    TestDevice(WGPUBackendType backend, const DeviceRequest& request, WGPUSurface compatible);

    // Drives callbacks until the queue is idle.
    void wait_idle();
    // Maps a MapRead buffer synchronously; returns the mapped bytes or null.
    const void* map_read(WGPUBuffer buffer, size_t size);
};

inline WGPUStringView sv(const char* s) { return WGPUStringView{s, WGPU_STRLEN}; }

} // namespace orv::test
