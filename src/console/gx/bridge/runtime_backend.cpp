/*
 * Passes the back end's requests on to the graphics runtime, the device, the video interface and
 * the window, changing argument and return types where the two sides differ. The class keeps no
 * state of its own. The three bound-texture queries read register_state().bound_textures at the
 * time of the call, so they must follow the binding step for the draw they describe.
 */
#include "console/gx/bridge/runtime_backend.h"

#include "console/gfx/caches.h"
#include "console/gfx/recorder.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/gx/register_state.h"
#include "console/gfx/texture/texture_objects.h"
#include "console/gx/texture/sampler.h"
#include "console/vi/vi.h"
#include "console/window/window.h"

namespace vantor::gx::bridge {

uint32_t RuntimeBackend::uniform_alignment() { return gfx::uniform_alignment(); }

BufferRange RuntimeBackend::push_uniform(const void* bytes, uint32_t size) {
    gfx::Range r = gfx::push_uniform(bytes, size);
    return {r.offset, r.size};
}

void RuntimeBackend::set_viewport(const std::array<float, 6>& v) {
    gfx::set_viewport({v[0], v[1], v[2], v[3], v[4], v[5]});
}

void RuntimeBackend::set_scissor(const std::array<uint32_t, 4>& s) { gfx::set_scissor({s[0], s[1], s[2], s[3]}); }

void RuntimeBackend::current_pass_size(uint32_t& width, uint32_t& height) {
    auto [w, h] = gfx::current_pass_size();
    width = w;
    height = h;
}

bool RuntimeBackend::offscreen_active() { return gfx::offscreen_active(); }

// The video interface fills a two-element array, width first, which is then split into the two
// references.
void RuntimeBackend::render_size(uint32_t& width, uint32_t& height) {
    uint32_t size[2] = {0, 0};
    vi_get_render_size(&size);
    width = size[0];
    height = size[1];
}

void RuntimeBackend::set_aspect_flag(bool flag) { window::set_aspect_flag(flag); }

uint64_t RuntimeBackend::resolve_gx_pipeline(const PipelineConfig& config) { return gfx::resolve_gx_pipeline(config); }

// An index of 8 or more, or a slot without a texture, yields the default info. Otherwise width
// comes from the texture object and the bind sizes from the slot's record, so the two can differ.
BoundTextureInfo RuntimeBackend::bound_texture(uint32_t map) {
    BoundTextureInfo info;
    if (map >= 8) return info;
    const BoundTexture& bound = register_state().bound_textures[map];
    if (!bound.texture) return info;
    info.bound = true;
    info.arbitrary_mips = bound.texture->has_arbitrary_mips;
    info.width = bound.texture->width;
    info.bind_width = bound.record.width;
    info.bind_height = bound.record.height;
    return info;
}

// The handle stays owned by the bound texture, so it should not be kept after the slot is emptied
// or rebound. Null means nothing is bound.
WGPUTextureView RuntimeBackend::bound_texture_view(uint32_t map) {
    if (map >= 8) return nullptr;
    const BoundTexture& bound = register_state().bound_textures[map];
    return bound.texture ? bound.texture->view.get() : nullptr;
}

// The descriptor is rebuilt from the texture and the record's two mode words on each call, and the
// cache turns it into a sampler.
WGPUSampler RuntimeBackend::bound_sampler(uint32_t map) {
    if (map >= 8) return nullptr;
    const BoundTexture& bound = register_state().bound_textures[map];
    if (!bound.texture) return nullptr;
    return gfx::sampler_cache_get(sampler_descriptor(bound.texture.get(), bound.record.mode0, bound.record.mode1));
}

WGPUDevice RuntimeBackend::device() { return gpu::device.get(); }
bool RuntimeBackend::core_features() { return gpu::capabilities.coreFeatures; }
uint32_t RuntimeBackend::max_immediate_size() { return gfx::shared_resources().limits.maxImmediateSize; }
WGPUBindGroupLayout RuntimeBackend::static_bind_group_layout() { return gfx::shared_resources().static_layout.get(); }
WGPUBindGroupLayout RuntimeBackend::uniform_bind_group_layout() { return gfx::shared_resources().uniform_layout.get(); }

WGPUSampler RuntimeBackend::sampler_cache_get(const WGPUSamplerDescriptor& descriptor) {
    return gfx::sampler_cache_get(descriptor);
}

uint64_t RuntimeBackend::bind_group_cache_get(const WGPUBindGroupDescriptor& descriptor) {
    return gfx::bind_group_cache_get(descriptor);
}

} // namespace vantor::gx::bridge
