/*
 * Lets the pipeline cache build pipelines and ask about the current frame through the graphics
 * runtime. A stored record goes in as plain bytes, is turned back into its typed config, and comes
 * out as GPU handles; an empty result means nothing was built.
 */
#include "console/gfx/pipelines.h"
#include "console/gfx/recorder.h"
#include "console/gfx/runtime.h"
#include "console/gfx/services/runtime_services.h"
#include "console/gpu/context.h"
#include "console/gx/shader/config.h"
#include "console/rmlui/runtime_hooks.h"

namespace vantor::gfx {

pipeline_cache::CompiledPipeline PipelineHost::compile(const pipeline_cache::ConfigRecord& config,
                                                       const pipeline_cache::TargetLayout& layout) {
    pipeline_cache::CompiledPipeline out;
    // The cases below copy or parse the bytes as a fixed-size config, so a record of another
    // length is turned away first.
    if (config.bytes.size() != pipeline_cache::config_size(config.type)) return out;
    RenderTargetLayout target = to_runtime_layout(layout);
    CompiledPipeline built;
    switch (config.type) {
    case ShaderType::Clear: {
        clear::PipelineConfig clear_config;
        std::memcpy(&clear_config, config.bytes.data(), sizeof(clear_config));
        built = create_clear_pipeline(clear_config, target);
        break;
    }
    case ShaderType::GX: {
        // Read back from the stored form; a row of another version or byte order builds nothing.
        auto gx_config = std::make_unique<gx::PipelineConfig>();
        if (!gx::from_stored_bytes(config.bytes.data(), config.bytes.size(), *gx_config)) return out;
        built = create_gx_pipeline(*gx_config, target);
        break;
    }
    case ShaderType::RmlUi: {
        // Record bytes carry no promise of alignment, so the config is read from an aligned copy.
        // It has to fit in 64 bytes; what is left over stays zero.
        alignas(8) uint8_t bytes[64] = {};
        std::memcpy(bytes, config.bytes.data(), config.bytes.size());
        built.main.reset(
            rmlui::runtime_hooks().create_pipeline(*reinterpret_cast<const rmlui::PipelineConfig*>(bytes)));
        break;
    }
    }
    out.main = std::move(built.main);
    // The cache's alpha handle is the runtime's prepass; it stays empty for RmlUi, which sets main
    // alone.
    out.alpha = std::move(built.prepass);
    return out;
}

pipeline_cache::TargetLayout PipelineHost::efb_layout() { return to_cache_layout(efb_render_target_layout()); }

uint32_t PipelineHost::current_frame() { return gfx::current_frame(); }

bool PipelineHost::use_compile_thread() { return gpu::backend_type != WGPUBackendType_WebGPU; }

} // namespace vantor::gfx
