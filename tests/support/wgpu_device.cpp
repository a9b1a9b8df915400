/*
 * Creates a WebGPU instance, adapter, device and queue in one blocking constructor, each step
 * needing the one before. A failed step leaves a text in error and the later handles null, so
 * callers test the object before using it. Requests are turned into blocking calls by waiting on
 * their futures, and buffer mapping works the same way. Callbacks get the object's own address, so
 * it must stay in place while the device lives.
 */
#include "support/wgpu_device.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace orv::test {

namespace {
// A length of WGPU_STRLEN means that the text ends in a zero byte; otherwise it need not, and the
// length decides.
std::string to_string(WGPUStringView v) {
    if (!v.data) return {};
    return v.length == WGPU_STRLEN ? std::string(v.data) : std::string(v.data, v.length);
}
std::mutex g_messages_mutex;
} // namespace

TestDevice::TestDevice(WGPUBackendType want, WGPUSurface compatible) : TestDevice(want, DeviceRequest{}, compatible) {}

TestDevice::TestDevice(WGPUBackendType want, const DeviceRequest& request) : TestDevice(want, request, nullptr) {}

TestDevice::TestDevice(WGPUBackendType want, const DeviceRequest& request, WGPUSurface compatible) {
    static const char* const kUnsafe[] = {"allow_unsafe_apis"};
    WGPUDawnTogglesDescriptor toggles{};
    toggles.chain.sType = WGPUSType_DawnTogglesDescriptor;
    toggles.enabledToggleCount = 1;
    toggles.enabledToggles = kUnsafe;
    WGPUInstanceDescriptor idesc{};
    if (request.allow_unsafe_apis) idesc.nextInChain = &toggles.chain;
    // Waiting with a timeout other than zero needs this capability, and each wait below passes
    // UINT64_MAX.
    idesc.capabilities.timedWaitAnyEnable = 1;
    instance = wgpuCreateInstance(&idesc);
    if (!instance) {
        error = "wgpuCreateInstance failed";
        return;
    }
    WGPURequestAdapterOptions opts{};
    opts.featureLevel = WGPUFeatureLevel_Core;
    opts.backendType = want;
    opts.compatibleSurface = compatible;
    WGPURequestAdapterCallbackInfo acb{};
    // In this mode the callback runs only inside wgpuInstanceWaitAny, so adapter and error are
    // settled once the wait returns.
    acb.mode = WGPUCallbackMode_WaitAnyOnly;
    acb.callback = [](WGPURequestAdapterStatus status, WGPUAdapter a, WGPUStringView msg, void* u1, void*) {
        auto* self = static_cast<TestDevice*>(u1);
        if (status == WGPURequestAdapterStatus_Success)
            self->adapter = a;
        else
            self->error = "adapter: " + to_string(msg);
    };
    acb.userdata1 = this;
    WGPUFutureWaitInfo wait{wgpuInstanceRequestAdapter(instance, &opts, acb), 0};
    wgpuInstanceWaitAny(instance, 1, &wait, UINT64_MAX);
    if (!adapter) {
        // Keeps the more exact message if the callback left one.
        if (error.empty()) error = "no adapter";
        return;
    }
    WGPUAdapterInfo info{};
    if (wgpuAdapterGetInfo(adapter, &info) == WGPUStatus_Success) {
        adapter_type = info.adapterType;
        backend = info.backendType;
        wgpuAdapterInfoFreeMembers(info);
    }

    for (WGPUFeatureName f : request.features) {
        if (wgpuAdapterHasFeature(adapter, f)) features.push_back(f);
    }
    WGPULimits limits;
    // All bits set is WebGPU's mark for a limit left undefined, so the device keeps its default
    // there. The chain pointer has to be put back to null afterwards, or it would point nowhere
    // valid.
    std::memset(&limits, 0xFF, sizeof(limits));
    limits.nextInChain = nullptr;
    WGPULimits adapter_limits{};
    wgpuAdapterGetLimits(adapter, &adapter_limits);
    // Asking for more than the adapter has would make device creation fail. A request of 128 on an
    // adapter with 64 becomes 64; a result of 0 leaves the required limits out entirely.
    limits.maxImmediateSize = std::min(request.max_immediate_size, adapter_limits.maxImmediateSize);
    WGPUDeviceDescriptor ddesc{};
    ddesc.label = sv("test device");
    ddesc.requiredFeatures = features.data();
    ddesc.requiredFeatureCount = features.size();
    if (limits.maxImmediateSize != 0) ddesc.requiredLimits = &limits;
    ddesc.uncapturedErrorCallbackInfo.callback = [](WGPUDevice const*, WGPUErrorType type, WGPUStringView msg, void* u1,
                                                    void*) {
        auto* self = static_cast<TestDevice*>(u1);
        self->validation_errors++;
        // The lock guards the message list alone; the counter is atomic.
        std::lock_guard lock(g_messages_mutex);
        self->messages.push_back(to_string(msg));
    };
    ddesc.uncapturedErrorCallbackInfo.userdata1 = this;
    ddesc.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
    // Destroying the device in the destructor reports a loss too, so losses are not recorded as
    // errors.
    ddesc.deviceLostCallbackInfo.callback = [](WGPUDevice const*, WGPUDeviceLostReason, WGPUStringView, void*, void*) {
    };
    WGPURequestDeviceCallbackInfo dcb{};
    dcb.mode = WGPUCallbackMode_WaitAnyOnly;
    dcb.callback = [](WGPURequestDeviceStatus status, WGPUDevice d, WGPUStringView msg, void* u1, void*) {
        auto* self = static_cast<TestDevice*>(u1);
        if (status == WGPURequestDeviceStatus_Success)
            self->device = d;
        else
            self->error = "device: " + to_string(msg);
    };
    dcb.userdata1 = this;
    WGPUFutureWaitInfo dwait{wgpuAdapterRequestDevice(adapter, &ddesc, dcb), 0};
    wgpuInstanceWaitAny(instance, 1, &dwait, UINT64_MAX);
    if (device) {
        queue = wgpuDeviceGetQueue(device);
        WGPULimits got{};
        wgpuDeviceGetLimits(device, &got);
        max_immediate_size = got.maxImmediateSize;
    }
}

// Releases in the reverse order of creation, with checks for null because the constructor may have
// stopped early. Events are processed once more before the instance goes, to deliver callbacks
// still due.
TestDevice::~TestDevice() {
    if (queue) wgpuQueueRelease(queue);
    if (device) {
        wgpuDeviceDestroy(device);
        wgpuDeviceRelease(device);
    }
    if (adapter) wgpuAdapterRelease(adapter);
    if (instance) {
        wgpuInstanceProcessEvents(instance);
        wgpuInstanceRelease(instance);
    }
}

void TestDevice::wait_idle() {
    // Mapping a tiny buffer after all submitted work completes serves as a fence.
    WGPUBufferDescriptor bd{};
    bd.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    bd.size = 4;
    WGPUBuffer b = wgpuDeviceCreateBuffer(device, &bd);
    map_read(b, 4);
    wgpuBufferUnmap(b);
    wgpuBufferRelease(b);
}

// On success the buffer stays mapped and the caller must unmap it, as wait_idle does; the pointer
// is valid until then. The flag may live on the stack because the wait ends before the function
// returns.
const void* TestDevice::map_read(WGPUBuffer buffer, size_t size) {
    bool ok = false;
    WGPUBufferMapCallbackInfo cb{};
    cb.mode = WGPUCallbackMode_WaitAnyOnly;
    cb.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* u1, void*) {
        *static_cast<bool*>(u1) = status == WGPUMapAsyncStatus_Success;
    };
    cb.userdata1 = &ok;
    WGPUFutureWaitInfo wait{wgpuBufferMapAsync(buffer, WGPUMapMode_Read, 0, size, cb), 0};
    wgpuInstanceWaitAny(instance, 1, &wait, UINT64_MAX);
    return ok ? wgpuBufferGetConstMappedRange(buffer, 0, size) : nullptr;
}

} // namespace orv::test
