// The layer's WebGPU connection: instance, adapter, device and queue for one backend, what the
// device can do, and the formats of the render targets. Read by every graphics subsystem.
#pragma once

#include "console/config/vantor_types.h"
#include "console/gpu/handle.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantor::gpu {

struct Capabilities {
    bool coreFeatures = false;
    bool textureCompressionBC = false;
    bool textureCompressionASTC = false;
    bool textureComponentSwizzle = false;
    bool dualSourceBlending = false;
};

struct GraphicsConfig {
    WGPUTextureFormat color_format = WGPUTextureFormat_RGBA8Unorm;
    WGPUTextureFormat depth_format = WGPUTextureFormat_Depth32Float;
    uint32_t sample_count = 1;
    uint16_t max_anisotropy = 16;
    bool scene_normals = false;
};

// Adapter description with owned strings.
struct AdapterInfo {
    std::string vendor, architecture, device, description;
    WGPUBackendType backend_type = WGPUBackendType_Undefined;
    WGPUAdapterType adapter_type = WGPUAdapterType_Unknown;
};

extern Handle<WGPUInstance> instance;
extern Handle<WGPUAdapter> adapter;
extern Handle<WGPUDevice> device;
extern Handle<WGPUQueue> queue;
extern AdapterInfo adapter_info;
extern WGPUBackendType backend_type;
extern Capabilities capabilities;
extern GraphicsConfig graphics_config;
extern std::atomic<bool> device_ready;
// The last `initialize` failed only because its adapter was a CPU one it was not allowed to take.
extern bool cpu_adapter_refused;

// Creates the device for one backend; false means try the next one.
bool initialize(VantorBackend backend, bool allow_software_adapter);
void shutdown();

WGPUBackendType to_wgpu_backend(VantorBackend backend);
VantorLogLevel to_log_level(uint32_t logging_type);

std::string_view backend_type_name(uint32_t value);
std::string_view feature_level_name(uint32_t value);
std::string_view power_preference_name(uint32_t value);
std::string_view wait_status_name(uint32_t value);
std::string_view request_status_name(uint32_t value);
std::string_view adapter_type_name(uint32_t value);
std::string_view feature_name(uint32_t value);
// Text of a WebGPU string view; a terminated-length marker is measured, null prints nothing.
std::string to_string(WGPUStringView view);

// The required limits for an adapter's limits.
WGPULimits required_limits(const WGPULimits& adapter_limits);

// Device toggles passed for every backend.
struct Toggles {
    const char* const* enabled;
    size_t enabled_count;
    const char* const* disabled;
    size_t disabled_count;
};
Toggles device_toggles();

// Callbacks handed to WebGPU.
void log_webgpu_message(WGPULoggingType type, WGPUStringView message, void* userdata1, void* userdata2);
void on_uncaptured_error(WGPUDevice const* device, WGPUErrorType type, WGPUStringView message, void* userdata1,
                         void* userdata2);
void on_device_lost(WGPUDevice const* device, WGPUDeviceLostReason reason, WGPUStringView message, void* userdata1,
                    void* userdata2);

} // namespace vantor::gpu
