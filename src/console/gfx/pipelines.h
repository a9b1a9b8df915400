// The EFB clear pipeline and the GX pipeline builds (with the alpha prepass split or
// dual-source blending where GX blending reads the source alpha under destination alpha).
#pragma once

#include "console/gfx/services.h"
#include "console/gfx/types.h"
#include "console/gx/runtime_hooks.h"

#include <string>
#include <vector>

namespace vantor::gfx {

// The clear module's WGSL for a configuration and layout.
std::string clear_shader_source(const clear::PipelineConfig& config, const RenderTargetLayout& layout);
// Write mask of the first target for (colour, alpha) writes.
WGPUColorWriteMask write_mask(bool color, bool alpha);
CompiledPipeline create_clear_pipeline(const clear::PipelineConfig& config, const RenderTargetLayout& layout);

// The variants a GX configuration needs: the main one and, for a split draw, the prepass.
struct GxVariantPlan {
    gx::PipelineVariant main;
    bool split = false;
    gx::PipelineVariant prepass;
};
GxVariantPlan plan_gx_variants(const gx::BlendInputs& inputs, uint32_t color_count, bool dual_source);
CompiledPipeline create_gx_pipeline(const gx::PipelineConfig& config, const RenderTargetLayout& layout);
gpu::Handle<WGPURenderPipeline> create_gx_pipeline_variant(const gx::PipelineConfig& config,
                                                           const RenderTargetLayout& layout, uint64_t label_hash,
                                                           const gx::PipelineVariant& variant, const char* name);

} // namespace vantor::gfx
