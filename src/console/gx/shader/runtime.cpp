/*
 * Keeps the current graphics runtime, a built-in default until another is installed, and supplies
 * the base-class answers that let callers run with no device: empty ranges, null handles and zero
 * keys.
 */
#include "console/gx/shader/runtime.h"

namespace vantor::gx {
namespace {
BackendRuntime g_default_runtime;
BackendRuntime* g_runtime = &g_default_runtime;
} // namespace

BackendRuntime* set_backend_runtime(BackendRuntime* r) {
    // The default is reported as null, so handing the result back to this function later restores
    // the earlier state.
    BackendRuntime* previous = g_runtime == &g_default_runtime ? nullptr : g_runtime;
    g_runtime = r != nullptr ? r : &g_default_runtime;
    return previous;
}
BackendRuntime& runtime() { return *g_runtime; }

BufferRange BackendRuntime::push_uniform(const void*, uint32_t) { return {}; }
void BackendRuntime::set_viewport(const std::array<float, 6>&) {}
void BackendRuntime::set_scissor(const std::array<uint32_t, 4>&) {}
void BackendRuntime::current_pass_size(uint32_t& width, uint32_t& height) {
    width = 640;
    height = 480;
}
void BackendRuntime::render_size(uint32_t& width, uint32_t& height) {
    width = 640;
    height = 480;
}
void BackendRuntime::set_aspect_flag(bool) {}
uint64_t BackendRuntime::resolve_gx_pipeline(const PipelineConfig&) { return 0; }
BoundTextureInfo BackendRuntime::bound_texture(uint32_t) { return {}; }
WGPUTextureView BackendRuntime::bound_texture_view(uint32_t) { return nullptr; }
WGPUSampler BackendRuntime::bound_sampler(uint32_t) { return nullptr; }

WGPUSampler BackendRuntime::sampler_cache_get(const WGPUSamplerDescriptor& descriptor) {
    // Makes a new sampler on each call and keeps no copy, so the caller owns the reference;
    // without a device the result is null.
    WGPUDevice d = device();
    return d ? wgpuDeviceCreateSampler(d, &descriptor) : nullptr;
}
uint64_t BackendRuntime::bind_group_cache_get(const WGPUBindGroupDescriptor&) { return 0; }

} // namespace vantor::gx
