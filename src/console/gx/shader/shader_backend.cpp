/*
 * Turns a primitive and vertex format into what one draw needs, leaving the real work to free
 * functions. build_pipeline comes first for each draw: it refills the stored configuration and
 * shader information, and the texture and uniform steps then read those two members, not the build
 * passed to them. The viewport and scissor calls are plain forwards that use neither member.
 */
#include "console/gx/shader/shader_backend.h"

#include "console/gx/shader/pipeline.h"
#include "console/gx/shader/runtime.h"
#include "console/gx/shader/viewport.h"

namespace vantor::gx {

PipelineBuild ShaderBackend::build_pipeline(uint8_t primitive, uint8_t vertex_format) {
    populate_pipeline_config(config_, primitive, vertex_format);
    info_ = build_shader_info(config_.shaderConfig);
    PipelineBuild build;
    build.sampled_textures = info_.sampledTextures;
    build.indirect_textures = info_.sampledIndTextures;
    build.range_fog = (config_.shaderConfig.flags & 4) != 0 && config_.shaderConfig.fogType != 0;
    // Culling both faces draws nothing: such draws are dropped before they reach a pass.
    build.skip = config_.cullMode == 3;
    // A skipped draw keeps the default pipeline value and costs no lookup, though config_ and
    // info_ have been updated all the same.
    if (!build.skip) build.pipeline = runtime().resolve_gx_pipeline(config_);
    return build;
}

uint64_t ShaderBackend::bind_textures(const PipelineBuild&) { return texture_bind_group(info_); }

BufferRange ShaderBackend::build_uniform(const PipelineBuild&) {
    return gx::build_uniform(info_, config_.shaderConfig);
}

void ShaderBackend::set_gx_viewport(const std::array<float, 6>& v) { apply_viewport(v); }
void ShaderBackend::set_gx_scissor(const std::array<uint32_t, 4>& r) { apply_scissor(r); }
void ShaderBackend::store_mapped_viewport(const std::array<float, 6>& v) { gx::store_mapped_viewport(v); }
void ShaderBackend::store_mapped_scissor(const std::array<uint32_t, 4>& r) { gx::store_mapped_scissor(r); }
std::array<uint32_t, 4> ShaderBackend::scissor_to_target(const std::array<uint32_t, 4>& r) {
    return gx::scissor_to_target(r);
}
void ShaderBackend::target_size(uint32_t& width, uint32_t& height) { gx::target_size(width, height); }

} // namespace vantor::gx
