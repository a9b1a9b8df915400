/*
 * Finds out whether the device accepts an object by creating it inside a validation error scope
 * and waiting for the scope's verdict. accepted_by_device does the push, create, pop and wait; the
 * two probes feed it small WGSL programs and return false when there is no device. What the probes
 * create is thrown away, as only the verdict matters.
 */
#include "console/gfx/device_probe.h"

#include "console/gfx/device_objects.h"

#include "console/gpu/context.h"
#include "console/gpu/handle.h"

#include <atomic>
#include <cstring>

namespace vantor::gfx {

bool accepted_by_device(const std::function<void()>& create) {
    WGPUDevice device = gpu::device.get();
    // Without a device there is no scope to open; create still runs and counts as accepted, which
    // is why the probes test the device first.
    if (!device) {
        create();
        return true;
    }
    wgpuDevicePushErrorScope(device, WGPUErrorFilter_Validation);
    create();
    // Shared with the callback, which may outlive this call when the wait gives up.
    struct Result {
        // One reference is the caller's, one the callback's. fetch_sub returns the old value, so
        // the drop that sees 1 is the last and deletes.
        std::atomic<int> refs{2};
        std::atomic<bool> failed{false};
        void drop() {
            if (refs.fetch_sub(1) == 1) delete this;
        }
    };
    auto* result = new Result;
    WGPUPopErrorScopeCallbackInfo info{};
    info.mode = WGPUCallbackMode_WaitAnyOnly;
    info.callback = [](WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView, void* user, void*) {
        auto* r = static_cast<Result*>(user);
        // The error type counts only when the pop itself succeeded.
        r->failed = status == WGPUPopErrorScopeStatus_Success && type != WGPUErrorType_NoError;
        r->drop();
    };
    info.userdata1 = result;
    WGPUFuture future = wgpuDevicePopErrorScope(device, info);
    if (gpu::instance) {
        WGPUFutureWaitInfo wait{future, 0};
        // Waits at most one second, given in nanoseconds. failed starts out false, so without an
        // answer the object counts as accepted.
        wgpuInstanceWaitAny(gpu::instance.get(), 1, &wait, 1'000'000'000);
    }
    bool failed = result->failed.load();
    result->drop();
    return !failed;
}

bool probe_dual_source_blending() {
    if (!gpu::device) return false;
    static constexpr const char* kSource =
        "enable dual_source_blending;\nstruct Out {\n  @location(0) @blend_src(0) a: vec4f,\n  @location(0) "
        "@blend_src(1) b: vec4f,\n};\n@fragment\nfn fs_main() -> Out {\n  return Out(vec4f(1.0), vec4f(1.0));\n}\n";
    // The enable directive is checked when the module is made, so this probe needs no pipeline.
    return accepted_by_device([] { create_wgsl_module(kSource, "Dual-source blending probe"); });
}

bool probe_depth_texture_loads() {
    if (!gpu::device) return false;
    // Compatibility restrictions are checked when a pipeline is made, not the module.
    static constexpr const char* kSource =
        "@group(0) @binding(0) var src: texture_depth_2d;\n@group(0) @binding(1) var<storage, read_write> out: "
        "array<f32>;\n@compute @workgroup_size(1)\nfn cs_main() {\n  out[0] = textureLoad(src, vec2i(0), 0);\n}\n";
    return accepted_by_device([] {
        gpu::Handle<WGPUShaderModule> module = create_wgsl_module(kSource, "Depth load probe");
        // The layout stays null, so the bind group layout is derived from the shader.
        WGPUComputePipelineDescriptor pipeline{};
        pipeline.label = gpu::string_view("Depth load probe");
        pipeline.compute.module = module.get();
        pipeline.compute.entryPoint = gpu::string_view("cs_main");
        gpu::Handle<WGPUComputePipeline> created(wgpuDeviceCreateComputePipeline(gpu::device.get(), &pipeline));
    });
}

} // namespace vantor::gfx
