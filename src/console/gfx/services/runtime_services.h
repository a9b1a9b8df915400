// The graphics runtime's services answered by the real components: the pipeline cache resolves
// and compiles pipelines, the copy and palette conversions and readback encode their work.
#pragma once

#include "console/gfx/pipeline_cache/pipeline_cache.h"
#include "console/gfx/services.h"

namespace vantor::gfx {

// Layouts between the runtime's form and the pipeline cache's (roles and formats; sizes are not
// part of a key).
pipeline_cache::TargetLayout to_cache_layout(const RenderTargetLayout& layout);
RenderTargetLayout to_runtime_layout(const pipeline_cache::TargetLayout& layout);

// Builds pipelines for the cache through the runtime (clear, GX) and the RmlUi back end.
class PipelineHost final : public pipeline_cache::Host {
public:
    pipeline_cache::CompiledPipeline compile(const pipeline_cache::ConfigRecord& config,
                                             const pipeline_cache::TargetLayout& layout) override;
    pipeline_cache::TargetLayout efb_layout() override;
    uint32_t current_frame() override;
    bool use_compile_thread() override;
};

class RuntimeServices final : public Services {
public:
    void pipeline_cache_initialize() override;
    void pipeline_cache_shutdown() override;
    void pipeline_cache_begin_frame() override;
    void pipeline_cache_end_frame() override;
    uint64_t resolve_pipeline(const clear::PipelineConfig& config, const RenderTargetLayout& layout,
                              uint8_t priority) override;
    uint64_t resolve_pipeline(const gx::PipelineConfig& config, const RenderTargetLayout& layout,
                              uint8_t priority) override;
    uint64_t resolve_pipeline(const rmlui::PipelineConfig& config) override;
    bool find_compiled(uint64_t key, CompiledPipeline& out) override;
    uint64_t hash_gx_config(const gx::PipelineConfig& config, uint64_t seed) override;

    void readback_initialize() override;
    void readback_shutdown() override;
    void readback_encode_job(WGPUCommandEncoder encoder, detail::FramePacket& packet,
                             const std::shared_ptr<readback::Job>& job) override;

    void tex_copy_conv_initialize() override;
    void tex_copy_conv_shutdown() override;
    bool depth_snapshots_supported() override;
    bool has_copy_pipeline(uint32_t copy_format) override;
    void encode_copy_for_format(WGPUCommandEncoder encoder, const EfbCopyRequest& request) override;
    void encode_copy_blit(WGPUCommandEncoder encoder, const EfbCopyRequest& request) override;
    void encode_depth_snapshot(WGPUCommandEncoder encoder, WGPUTextureView source, uint32_t samples,
                               WGPUTextureView destination) override;

    void tex_palette_conv_initialize() override;
    void tex_palette_conv_shutdown() override;
    void encode_palette_conversion(WGPUCommandEncoder encoder, const detail::PaletteConversion& conversion) override;

    void texture_replacement_shutdown() override;

private:
    PipelineHost host_;
};

} // namespace vantor::gfx
