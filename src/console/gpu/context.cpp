/*
 * Brings up WebGPU through Dawn for one requested backend and keeps the instance, adapter, device
 * and queue in namespace-level handles. initialize goes from instance to surface, adapter, device,
 * formats and present target, each step feeding the next, while the request callbacks write their
 * results straight into the shared handles. An attempt that fails returns false and may be
 * followed by another, which clears the adapter, device and queue first and reuses the instance.
 * device_ready turns true last and decides whether a WebGPU error is fatal. shutdown takes
 * everything down again and closes the blob cache at the end.
 */
#include "console/gpu/context.h"

#include "console/config/layer_config.h"
#include "console/gfx/layer_hooks.h"
#include "console/gpu/blob_cache.h"
#include "console/gpu/present_pipelines.h"
#include "console/gpu/render_targets.h"
#include "console/gpu/surface.h"
#include "console/log/log.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vantor::gpu {

// Declared parent before child: static destruction runs in reverse, so the queue goes first and
// the instance last, the same order in which shutdown resets them.
Handle<WGPUInstance> instance;
Handle<WGPUAdapter> adapter;
Handle<WGPUDevice> device;
Handle<WGPUQueue> queue;
AdapterInfo adapter_info;
WGPUBackendType backend_type = WGPUBackendType_Undefined;
// Set only when initialize turned down a CPU adapter, which lets a caller tell that refusal from
// other failures. Each call to initialize clears it first.
bool cpu_adapter_refused = false;
Capabilities capabilities;
GraphicsConfig graphics_config;
// Atomic because Dawn may run the error and device-lost callbacks on a thread other than the one
// that calls initialize or shutdown.
std::atomic<bool> device_ready{false};

namespace {

constexpr const Module& kLog = modules::gpu;
// Five seconds in nanoseconds, applied to each wait. initialize waits up to three times (core
// adapter, compatibility adapter, device), so a stalled driver can hold it for about 15 seconds.
constexpr uint64_t kWaitTimeoutNs = 5'000'000'000ull;

// Maps an enum value to its name, where first is the value of the table's first entry. With first
// = 1, value 3 reads index 2. The value < first test must come before the subtraction, which is
// unsigned and would wrap; a value outside the table gives an empty view.
template <size_t N>
std::string_view lookup(const std::array<const char*, N>& table, uint32_t value, uint32_t first = 0) {
    if (value < first || value - first >= N) return {};
    return table[value - first];
}

// Feature ids of this Dawn that the layer asks for, with the capability each sets.
constexpr WGPUFeatureName kFeatureCoreFeaturesAndLimits = 0x00000001;
constexpr WGPUFeatureName kFeatureTextureCompressionBC = 0x00000004;
constexpr WGPUFeatureName kFeatureTextureCompressionASTC = 0x00000007;
constexpr WGPUFeatureName kFeatureDualSourceBlending =
    0x00000010; // 0x11 is not it: only 0x10 enables the WGSL extension
constexpr WGPUFeatureName kFeatureTextureComponentSwizzle = 0x00000016;
// Dawn's implicit device synchronisation: the main thread, the render worker and the compile
// thread all use the device.
constexpr WGPUFeatureName kFeatureImplicitDeviceSynchronization = 0x00050004;

// Carries the outcome of an adapter request from the callback back to initialize. completed
// separates a request that was answered with a failure from one whose callback never ran, and the
// two are logged differently.
struct AdapterRequest {
    bool completed = false;
    WGPURequestAdapterStatus status = WGPURequestAdapterStatus_Error;
    std::string message;
};

// Owns handed from here on: on success the global adapter handle takes it, otherwise it is
// released. Callers therefore learn of success by testing adapter, and use the request record for
// the error text.
void on_adapter_request(WGPURequestAdapterStatus status, WGPUAdapter handed, WGPUStringView message, void* userdata1,
                        void*) {
    auto* request = static_cast<AdapterRequest*>(userdata1);
    request->completed = true;
    request->status = status;
    request->message = to_string(message);
    if (status == WGPURequestAdapterStatus_Success) {
        adapter.reset(handed);
        return;
    }
    log_at(kLog, VANTOR_LOG_WARNING, "Adapter request failed: {}: {}", request_status_name(status), request->message);
    if (handed) wgpuAdapterRelease(handed);
}

// Needs no request record, since the failure is logged here and initialize only has to test
// whether device was filled.
void on_device_request(WGPURequestDeviceStatus status, WGPUDevice handed, WGPUStringView message, void*, void*) {
    if (status == WGPURequestDeviceStatus_Success) {
        device.reset(handed);
        return;
    }
    log_at(kLog, VANTOR_LOG_WARNING, "Device request failed: {}", to_string(message));
    if (handed) wgpuDeviceRelease(handed);
}

// A null pointer with length WGPU_STRLEN is WebGPU's absent string and becomes "Unknown"; a string
// that is present but empty stays empty.
std::string or_unknown(WGPUStringView view) {
    if (!view.data && view.length == WGPU_STRLEN) return "Unknown";
    return to_string(view);
}

// Waits for one future; the status of the wait.
WGPUWaitStatus wait_for(WGPUFuture future) {
    WGPUFutureWaitInfo info{future, 0};
    return wgpuInstanceWaitAny(instance.get(), 1, &info, kWaitTimeoutNs);
}

// Creates the instance once; later attempts with other backends find it set and return at once. It
// lives until shutdown resets it.
bool create_instance() {
    if (instance) return true;
    log_at(kLog, VANTOR_LOG_INFO, "Creating WebGPU instance");
    static const char* const kInstanceToggles[] = {"allow_unsafe_apis"};
    WGPUDawnTogglesDescriptor toggles{};
    toggles.chain.sType = WGPUSType_DawnTogglesDescriptor;
    toggles.enabledToggleCount = 1;
    toggles.enabledToggles = kInstanceToggles;
    WGPUInstanceDescriptor desc{};
    desc.nextInChain = &toggles.chain;
    // wgpuInstanceWaitAny accepts a nonzero timeout only on an instance created with this
    // capability, so wait_for depends on it.
    desc.capabilities.timedWaitAnyEnable = 1;
    instance.reset(wgpuCreateInstance(&desc));
    if (!instance) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to create WebGPU instance");
        return false;
    }
    return true;
}

// cache_load and cache_store fit the process-wide cache to Dawn's callback signatures. The
// trailing userdata goes unused because the cache needs no per-device state, and the size returned
// by cache::load passes through unchanged.
size_t cache_load(const void* key, size_t key_size, void* value, size_t value_size, void*) {
    return cache::load(key, key_size, value, value_size);
}
void cache_store(const void* key, size_t key_size, const void* value, size_t value_size, void*) {
    cache::store(key, key_size, value, value_size);
}

// The surface's accepted colour format, or Undefined when it offers neither.
bool choose_surface_format(WGPUSurface surface) {
    WGPUSurfaceCapabilities caps{};
    // Asks for this surface together with the chosen adapter, so adapter must already be set. On
    // every failure path graphics_config keeps the colour format it had.
    if (wgpuSurfaceGetCapabilities(surface, adapter.get(), &caps) != WGPUStatus_Success) return false;
    // Copied, like the present mode count below, before wgpuSurfaceCapabilitiesFreeMembers frees
    // the arrays that caps points to.
    std::vector<WGPUTextureFormat> formats(caps.formats, caps.formats + caps.formatCount);
    bool have_modes = caps.presentModeCount > 0;
    wgpuSurfaceCapabilitiesFreeMembers(caps);
    if (!have_modes) return false;
    WGPUTextureFormat chosen = choose_color_format(formats);
    if (chosen == WGPUTextureFormat_Undefined) return false;
    graphics_config.color_format = chosen;
    return true;
}

} // namespace

// Handles the three forms of a WGPUStringView: null data gives an empty string, length WGPU_STRLEN
// means null-terminated, and any other length is taken literally, so the bytes need no terminator.
std::string to_string(WGPUStringView view) {
    if (!view.data) return {};
    if (view.length == WGPU_STRLEN) return std::string(view.data);
    return std::string(view.data, view.length);
}

std::string_view backend_type_name(uint32_t v) {
    static constexpr std::array<const char*, 9> kNames{"Undefined", "Null",   "WebGPU", "D3D11",   "D3D12",
                                                       "Metal",     "Vulkan", "OpenGL", "OpenGLES"};
    return lookup(kNames, v);
}
std::string_view feature_level_name(uint32_t v) {
    static constexpr std::array<const char*, 3> kNames{"Undefined", "Compatibility", "Core"};
    return lookup(kNames, v);
}
std::string_view power_preference_name(uint32_t v) {
    static constexpr std::array<const char*, 3> kNames{"Undefined", "LowPower", "HighPerformance"};
    return lookup(kNames, v);
}
// Wait statuses count from 1, so 2 gives "TimedOut" and 0 gives an empty view. The request status,
// adapter type and feature tables below share this offset; the backend, feature level and power
// preference tables above start at 0.
std::string_view wait_status_name(uint32_t v) {
    static constexpr std::array<const char*, 3> kNames{"Success", "TimedOut", "Error"};
    return lookup(kNames, v, 1);
}
std::string_view request_status_name(uint32_t v) {
    static constexpr std::array<const char*, 4> kNames{"Success", "CallbackCancelled", "Unavailable", "Error"};
    return lookup(kNames, v, 1);
}
std::string_view adapter_type_name(uint32_t v) {
    static constexpr std::array<const char*, 4> kNames{"DiscreteGPU", "IntegratedGPU", "CPU", "Unknown"};
    return lookup(kNames, v, 1);
}
// Covers ids 1 to 23 in order, so 7 reads index 6, "TextureCompressionASTC". Dawn's own extension
// ids lie far above this range and yield an empty view.
std::string_view feature_name(uint32_t v) {
    static constexpr std::array<const char*, 23> kNames{"CoreFeaturesAndLimits",
                                                        "DepthClipControl",
                                                        "Depth32FloatStencil8",
                                                        "TextureCompressionBC",
                                                        "TextureCompressionBCSliced3D",
                                                        "TextureCompressionETC2",
                                                        "TextureCompressionASTC",
                                                        "TextureCompressionASTCSliced3D",
                                                        "TimestampQuery",
                                                        "IndirectFirstInstance",
                                                        "ShaderF16",
                                                        "RG11B10UfloatRenderable",
                                                        "BGRA8UnormStorage",
                                                        "Float32Filterable",
                                                        "Float32Blendable",
                                                        "ClipDistances",
                                                        "DualSourceBlending",
                                                        "Subgroups",
                                                        "TextureFormatsTier1",
                                                        "TextureFormatsTier2",
                                                        "PrimitiveIndex",
                                                        "TextureComponentSwizzle",
                                                        "SubgroupSizeControl"};
    return lookup(kNames, v, 1);
}

// A value without a case of its own becomes the Null backend, which initialize treats specially:
// it may run without a surface and is exempt from the CPU adapter refusal.
WGPUBackendType to_wgpu_backend(VantorBackend backend) {
    switch (backend) {
    case VANTOR_BACKEND_D3D11: return WGPUBackendType_D3D11;
    case VANTOR_BACKEND_D3D12: return WGPUBackendType_D3D12;
    case VANTOR_BACKEND_METAL: return WGPUBackendType_Metal;
    case VANTOR_BACKEND_VULKAN: return WGPUBackendType_Vulkan;
    case VANTOR_BACKEND_OPENGL: return WGPUBackendType_OpenGL;
    case VANTOR_BACKEND_OPENGLES: return WGPUBackendType_OpenGLES;
    case VANTOR_BACKEND_WEBGPU: return WGPUBackendType_WebGPU;
    default: return WGPUBackendType_Null;
    }
}

VantorLogLevel to_log_level(uint32_t type) {
    switch (type) {
    case WGPULoggingType_Verbose: return VANTOR_LOG_DEBUG;
    case WGPULoggingType_Info: return VANTOR_LOG_INFO;
    case WGPULoggingType_Warning: return VANTOR_LOG_WARNING;
    case WGPULoggingType_Error: return VANTOR_LOG_ERROR;
    default: return VANTOR_LOG_FATAL;
    }
}

// Builds the limits for the device request from those of the adapter. A limit left undefined gets
// WebGPU's default, while asking for more than the adapter supports makes the request fail, which
// is why most values here are derived from the adapter's.
WGPULimits required_limits(const WGPULimits& a) {
    WGPULimits r;
    std::memset(&r, 0xFF, sizeof(r)); // every limit undefined (all bits set)
    // The fill above also set this pointer to all ones. It must be null again before Dawn walks
    // the chain; initialize later links the compatibility limits here.
    r.nextInChain = nullptr;
    // A zero from the adapter is read as "not reported" and turned into undefined, so the default
    // applies instead of a request for zero.
    auto own_or_undefined = [](uint32_t v) { return v == 0 ? WGPU_LIMIT_U32_UNDEFINED : v; };
    r.maxTextureDimension1D = own_or_undefined(a.maxTextureDimension1D);
    r.maxTextureDimension2D = own_or_undefined(a.maxTextureDimension2D);
    r.maxTextureDimension3D = own_or_undefined(a.maxTextureDimension3D);
    r.maxTextureArrayLayers = own_or_undefined(a.maxTextureArrayLayers);
    r.maxStorageBuffersPerShaderStage = 2;
    // For alignments a smaller number is the stronger demand, so max keeps the request within what
    // the adapter can do: an adapter value of 256 stays 256, while 32 is raised to 64.
    r.minUniformBufferOffsetAlignment = std::max<uint32_t>(a.minUniformBufferOffsetAlignment, 64);
    r.minStorageBufferOffsetAlignment = std::max<uint32_t>(a.minStorageBufferOffsetAlignment, 16);
    // 64 bytes of immediate data, but never more than the adapter offers (lavapipe offers 16).
    r.maxImmediateSize =
        a.maxImmediateSize == 0 ? WGPU_LIMIT_U32_UNDEFINED : std::min<uint32_t>(a.maxImmediateSize, 64);
    return r;
}

// The returned struct only points at the name arrays. They are static so that the pointers remain
// valid after this function returns, through the device request in initialize.
Toggles device_toggles() {
    // Validation and robustness stay on: generated shaders run inside our process.
    static const char* const kEnabled[] = {"use_dxc", "use_user_defined_labels_in_backend", "disable_symbol_renaming",
                                           "enable_immediate_error_handling", "gl_allow_context_on_multi_threads"};
    static const char* const kDisabled[] = {"timestamp_quantization", "use_spirv_reconvergence_mode"};
    return {kEnabled, std::size(kEnabled), kDisabled, std::size(kDisabled)};
}

void log_webgpu_message(WGPULoggingType type, WGPUStringView message, void*, void*) {
    VantorLogLevel level = to_log_level(type);
    // Checked before the message is converted, so a suppressed level costs no string copy.
    if (!log_enabled(level)) return;
    log_at(kLog, level, "WebGPU message: {}", to_string(message));
}

// Once device_ready is set, an error is fatal. Before that, or after shutdown has cleared it, the
// error is only a warning, so a failing start-up attempt can still return false to its caller.
void on_uncaptured_error(WGPUDevice const*, WGPUErrorType type, WGPUStringView message, void*, void*) {
    if (device_ready.load()) log_fatal(kLog, "WebGPU error {}: {}", static_cast<uint32_t>(type), to_string(message));
    log_at(kLog, VANTOR_LOG_WARNING, "WebGPU error {}: {}", static_cast<uint32_t>(type), to_string(message));
}

void on_device_lost(WGPUDevice const*, WGPUDeviceLostReason reason, WGPUStringView message, void*, void*) {
    // Our own release of the device (shut-down, a failed attempt) is no loss.
    if (reason == WGPUDeviceLostReason_Destroyed || reason == WGPUDeviceLostReason_CallbackCancelled) {
        log_at(kLog, VANTOR_LOG_DEBUG, "Device released: {}", to_string(message));
        return;
    }
    // Other reasons follow the same rule as uncaptured errors: fatal while the device is in
    // service, a warning during start-up or shut-down.
    if (device_ready.load()) log_fatal(kLog, "Device lost: {}", to_string(message));
    log_at(kLog, VANTOR_LOG_WARNING, "Device lost: {}", to_string(message));
}

// Makes one attempt with one backend. A false return after the instance step can leave adapter,
// device or queue set, so handles alone do not show that start-up succeeded; device_ready does.
// The first check returns before any handle is touched.
bool initialize(VantorBackend backend, bool allow_software_adapter) {
    cpu_adapter_refused = false;
    const VantorConfig& config = layer_config();
    const VantorSurfaceConfig& surface_config = config.surface;
    if (surface_config.surfaceKind != VANTOR_SURFACE_SDL_WINDOW && surface_config.surfaceKind != VANTOR_SURFACE_NONE &&
        (surface_config.surfaceWidth == 0 || surface_config.surfaceHeight == 0)) {
        log_at(kLog, VANTOR_LOG_ERROR, "External surfaces require nonzero drawable dimensions");
        return false;
    }
    if (!create_instance()) return false;

    WGPUBackendType wb = to_wgpu_backend(backend);
    log_at(kLog, VANTOR_LOG_INFO, "Attempting to initialize {}", backend_type_name(wb));
    // Drops what an earlier attempt left behind, child before parent. The callbacks fill these
    // handles only on success, so a stale adapter or device would otherwise pass the null checks
    // below.
    queue.reset();
    device.reset();
    adapter.reset();

    // Made before the adapter because compatibleSurface restricts the choice to adapters that can
    // present to it. The local handle owns the surface until it is handed to the present code near
    // the end.
    Handle<WGPUSurface> surface = create_surface(instance, surface_config, "Startup surface");
    // The null backend presents through SDL's renderer and needs no surface (an offscreen
    // window has none); every other backend does.
    if (!surface && surface_config.surfaceKind != VANTOR_SURFACE_NONE && wb != WGPUBackendType_Null) return false;

    // A core adapter where the backend has one: a compatibility adapter refuses depth texel
    // loads (depth copies, depth snapshots, EFB reads) even when it lists core features.
    WGPURequestAdapterOptions options{};
    options.featureLevel = WGPUFeatureLevel_Core;
    options.powerPreference = WGPUPowerPreference_HighPerformance;
    options.forceFallbackAdapter = 0;
    options.backendType = wb;
    options.compatibleSurface = surface.get();
    log_at(kLog, VANTOR_LOG_INFO,
           "Requesting adapter\n  Feature level: {}\n  Power preference: {}\n  Backend: {}\n  Compatible surface: {}",
           feature_level_name(options.featureLevel), power_preference_name(options.powerPreference),
           backend_type_name(wb), surface ? "true" : "false");

    AdapterRequest request;
    WGPURequestAdapterCallbackInfo adapter_cb{};
    // WaitAnyOnly ties the callback to the wait inside wait_for, so once a wait succeeds, adapter
    // and request already hold the answer.
    adapter_cb.mode = WGPUCallbackMode_WaitAnyOnly;
    adapter_cb.callback = &on_adapter_request;
    adapter_cb.userdata1 = &request;
    WGPUWaitStatus wait = wait_for(wgpuInstanceRequestAdapter(instance.get(), &options, adapter_cb));
    // Falls back only when the request was answered without an adapter. A wait that timed out or
    // failed is not retried and goes on to the error report below.
    if (wait == WGPUWaitStatus_Success && !adapter) {
        options.featureLevel = WGPUFeatureLevel_Compatibility;
        log_at(kLog, VANTOR_LOG_INFO, "No core adapter; requesting a {} one", feature_level_name(options.featureLevel));
        // Clears the first answer so the report below describes the second request. The object
        // keeps its address, so userdata1 in adapter_cb still points to it.
        request = AdapterRequest{};
        wait = wait_for(wgpuInstanceRequestAdapter(instance.get(), &options, adapter_cb));
    }
    if (wait != WGPUWaitStatus_Success) {
        if (request.completed)
            log_at(kLog, VANTOR_LOG_ERROR, "Failed to create adapter: wait status {}, request status {}, message: {}",
                   wait_status_name(wait), request_status_name(request.status), request.message);
        else
            log_at(kLog, VANTOR_LOG_ERROR,
                   "Failed to create adapter: wait status {}, request callback did not complete",
                   wait_status_name(wait));
        return false;
    }
    if (!adapter) {
        if (request.completed)
            log_at(kLog, VANTOR_LOG_ERROR, "Failed to create adapter: request status {}, message: {}",
                   request_status_name(request.status), request.message);
        else
            log_at(kLog, VANTOR_LOG_ERROR, "Failed to create adapter: request callback did not complete");
        return false;
    }

    WGPUAdapterInfo info{};
    if (wgpuAdapterGetInfo(adapter.get(), &info) == WGPUStatus_Success) {
        // to_string copies each text, which has to happen before wgpuAdapterInfoFreeMembers
        // releases the strings behind info.
        adapter_info.vendor = to_string(info.vendor);
        adapter_info.architecture = to_string(info.architecture);
        adapter_info.device = or_unknown(info.device);
        adapter_info.description = or_unknown(info.description);
        adapter_info.backend_type = info.backendType;
        adapter_info.adapter_type = info.adapterType;
        wgpuAdapterInfoFreeMembers(info);
    } else {
        adapter_info = AdapterInfo{"", "", "Unknown", "Unknown"};
    }
    // A software Vulkan driver such as lavapipe reports itself as a CPU adapter. With
    // allow_software_adapter false it is dropped here and the flag records why; the Null backend
    // is let through in either case.
    if (adapter_info.adapter_type == WGPUAdapterType_CPU && !allow_software_adapter && wb != WGPUBackendType_Null) {
        log_at(kLog, VANTOR_LOG_WARNING, "Ignoring CPU adapter: {}", adapter_info.device);
        cpu_adapter_refused = true;
        adapter.reset();
        return false;
    }
    // Taken from what the adapter reports, not from the requested wb.
    backend_type = adapter_info.backend_type;
    log_at(kLog, VANTOR_LOG_INFO, "Graphics adapter information\n  API: {}\n  Device: {} ({})\n  Driver: {}",
           backend_type_name(backend_type), adapter_info.device, adapter_type_name(adapter_info.adapter_type),
           adapter_info.description);

    WGPULimits adapter_limits{};
    wgpuAdapterGetLimits(adapter.get(), &adapter_limits);
    WGPULimits limits = required_limits(adapter_limits);
    // The graphics runtime binds two read-only storage buffers to the vertex stage and one to
    // the fragment stage; compatibility mode allows none unless asked.
    WGPUCompatibilityModeLimits compat_limits{};
    compat_limits.chain.sType = WGPUSType_CompatibilityModeLimits;
    compat_limits.maxStorageBuffersInVertexStage = 2;
    compat_limits.maxStorageTexturesInVertexStage = WGPU_LIMIT_U32_UNDEFINED;
    compat_limits.maxStorageBuffersInFragmentStage = 2;
    compat_limits.maxStorageTexturesInFragmentStage = WGPU_LIMIT_U32_UNDEFINED;
    // limits points to compat_limits, and desc below points to limits and, through toggles_desc,
    // to cache_desc. All are locals of this function, so they stay alive until the device request
    // has been waited for.
    limits.nextInChain = &compat_limits.chain;
    log_at(kLog, VANTOR_LOG_INFO,
           "Using limits:\n  maxTextureDimension1D: {}\n  maxTextureDimension2D: {}\n  maxTextureDimension3D: {}\n"
           "  maxTextureArrayLayers: {}\n  maxStorageBuffersPerShaderStage: {}\n  minUniformBufferOffsetAlignment: {}\n"
           "  minStorageBufferOffsetAlignment: {}\n  maxImmediateSize: {}",
           limits.maxTextureDimension1D, limits.maxTextureDimension2D, limits.maxTextureDimension3D,
           limits.maxTextureArrayLayers, limits.maxStorageBuffersPerShaderStage, limits.minUniformBufferOffsetAlignment,
           limits.minStorageBufferOffsetAlignment, limits.maxImmediateSize);

    // Reset so that no flag from an earlier attempt with another adapter survives.
    capabilities = Capabilities{};
    std::vector<WGPUFeatureName> features;
    WGPUSupportedFeatures supported{};
    wgpuAdapterGetFeatures(adapter.get(), &supported);
    for (size_t i = 0; i < supported.featureCount; ++i) {
        WGPUFeatureName f = supported.features[i];
        // One pointer serves two ends: a feature with a case here both sets its capability and
        // joins the request. Whatever else the adapter offers, TimestampQuery for one, is left
        // disabled on the device.
        bool* flag = nullptr;
        switch (f) {
        case kFeatureCoreFeaturesAndLimits: flag = &capabilities.coreFeatures; break;
        case kFeatureTextureCompressionBC: flag = &capabilities.textureCompressionBC; break;
        case kFeatureTextureCompressionASTC: flag = &capabilities.textureCompressionASTC; break;
        case kFeatureDualSourceBlending: flag = &capabilities.dualSourceBlending; break;
        case kFeatureTextureComponentSwizzle: flag = &capabilities.textureComponentSwizzle; break;
        default: break;
        }
        if (!flag) continue;
        *flag = true;
        features.push_back(f);
    }
    wgpuSupportedFeaturesFreeMembers(supported);
    // Asked for separately because it has no capability flag. Without it the device is still
    // created, and the warning is the only trace.
    if (wgpuAdapterHasFeature(adapter.get(), kFeatureImplicitDeviceSynchronization))
        features.push_back(kFeatureImplicitDeviceSynchronization);
    else
        log_at(kLog, VANTOR_LOG_WARNING, "Adapter lacks implicit device synchronization: device calls are not locked");
    if (log_enabled(VANTOR_LOG_INFO)) {
        std::string list;
        for (WGPUFeatureName f : features) {
            list += "\n  ";
            // This id is outside the table in feature_name, which would return an empty name, so
            // it is spelled out here.
            list += f == kFeatureImplicitDeviceSynchronization ? "ImplicitDeviceSynchronization" : feature_name(f);
        }
        log_at(kLog, VANTOR_LOG_INFO, "Enabling features: {}", list);
    }

    Toggles toggles = device_toggles();
    WGPUDawnCacheDeviceDescriptor cache_desc{};
    cache_desc.chain.sType = WGPUSType_DawnCacheDeviceDescriptor;
    cache_desc.isolationKey = WGPUStringView{"", 0};
    cache_desc.loadDataFunction = &cache_load;
    cache_desc.storeDataFunction = &cache_store;
    WGPUDawnTogglesDescriptor toggles_desc{};
    toggles_desc.chain.sType = WGPUSType_DawnTogglesDescriptor;
    toggles_desc.chain.next = &cache_desc.chain;
    toggles_desc.enabledToggleCount = toggles.enabled_count;
    toggles_desc.enabledToggles = toggles.enabled;
    toggles_desc.disabledToggleCount = toggles.disabled_count;
    toggles_desc.disabledToggles = toggles.disabled;

    WGPUDeviceDescriptor desc{};
    desc.nextInChain = &toggles_desc.chain;
    desc.label = WGPUStringView{"", 0};
    desc.requiredFeatureCount = features.size();
    desc.requiredFeatures = features.data();
    desc.requiredLimits = &limits;
    desc.defaultQueue.label = WGPUStringView{"", 0};
    // Lets Dawn report a loss at any moment and from any thread, without waiting for event
    // processing.
    desc.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
    desc.deviceLostCallbackInfo.callback = &on_device_lost;
    desc.uncapturedErrorCallbackInfo.callback = &on_uncaptured_error;
    WGPURequestDeviceCallbackInfo device_cb{};
    device_cb.mode = WGPUCallbackMode_WaitAnyOnly;
    device_cb.callback = &on_device_request;
    wait = wait_for(wgpuAdapterRequestDevice(adapter.get(), &desc, device_cb));
    if (wait != WGPUWaitStatus_Success) {
        log_at(kLog, VANTOR_LOG_ERROR, "Failed to create device: {}", wait_status_name(wait));
        return false;
    }
    // The wait can succeed while the request itself failed; on_device_request has then already
    // logged the reason.
    if (!device) return false;

    WGPULoggingCallbackInfo logging{};
    logging.callback = &log_webgpu_message;
    wgpuDeviceSetLoggingCallback(device.get(), logging);
    // wgpuDeviceGetQueue returns a reference owned by the caller, which the handle takes over.
    queue.reset(wgpuDeviceGetQueue(device.get()));

    // Stands when there is no surface; otherwise choose_surface_format replaces it or ends the
    // attempt.
    graphics_config.color_format = WGPUTextureFormat_RGBA8Unorm;
    if (surface && !choose_surface_format(surface.get())) return false;

    set_vsync_flag(config.verticalSync);
    graphics_config.depth_format = WGPUTextureFormat_Depth32Float;
    // Zero in the configuration means unset: one sample here, and an anisotropy of 16 on the next
    // line.
    graphics_config.sample_count = config.sampleCount == 0 ? 1 : config.sampleCount;
    graphics_config.max_anisotropy = config.anisotropyLimit == 0 ? 16 : config.anisotropyLimit;
    graphics_config.scene_normals = false;

    if (surface) {
        // Ownership leaves the local handle here. replace_primary_target clears handed when it
        // takes the surface over, so a value still set afterwards is released here, whether or not
        // the call succeeded.
        WGPUSurface handed = surface.release();
        bool replaced = gfx::present::replace_primary_target(handed, surface_config);
        if (handed) wgpuSurfaceRelease(handed); // not taken over
        if (!replaced) return false;
    }

    // Has to follow the format choice above, because the pipeline is requested for that colour
    // format.
    get_copy_pipeline(graphics_config.color_format, false);
    create_present_pipeline();
    gfx::OutputLayout layout;
    gfx::update_output_layout(layout, false);

    // Comes last, so errors raised by the pipeline and target creation above are logged as
    // warnings and not treated as fatal.
    device_ready.exchange(true);
    return true;
}

// The order matters: the flag drops first so that errors during teardown are not fatal, the render
// worker is synchronised before its resources go, and targets and pipelines are released while the
// device still exists.
void shutdown() {
    device_ready.exchange(false);
    gfx::render_worker::sync();
    gfx::present::destroy_all_targets();
    gfx::release_render_targets();
    release_present_pipelines();
    release_render_targets();
    graphics_config.scene_normals = false;
    queue.reset();
    // Destroys the device explicitly instead of relying on the last reference being dropped.
    // on_device_lost then sees the reason Destroyed and logs it at debug level.
    if (device) wgpuDeviceDestroy(device.get());
    device.reset();
    adapter.reset();
    // Gives callbacks that are still pending a chance to run while the instance exists.
    if (instance) wgpuInstanceProcessEvents(instance.get());
    instance.reset();
    // Must stay after the device and instance are released: the store closes its database without
    // taking its lock and relies on no further cache callback arriving.
    cache::shutdown();
}

} // namespace vantor::gpu
