/*
 * Translates the runtime's target layout, pipeline variant and blending fields into the forms the
 * GX back end takes. The results are plain values copied field by field, so no state is shared or
 * changed.
 */
#include "console/gx/bridge/layout_mapping.h"

#include <algorithm>

namespace vantor::gx::bridge {

TargetLayout to_target_layout(const gfx::RenderTargetLayout& layout) {
    TargetLayout out;
    // The cut to kMaxColorTargets also bounds the loop below, so a larger count in the layout
    // cannot drive the index past that limit.
    out.color_count = std::min<uint32_t>(layout.color_count, gfx::kMaxColorTargets);
    for (uint32_t i = 0; i < out.color_count; ++i) {
        // Only the scene-normal target has a role of its own; every other target takes the EFB's.
        out.colors[i].role = layout.colors[i].kind == 1 ? 1 : 0;
        out.colors[i].format = static_cast<WGPUTextureFormat>(layout.colors[i].format);
    }
    out.depth_format = static_cast<WGPUTextureFormat>(layout.depth_format);
    // A count of 0 becomes 1, the value WebGPU uses for a pipeline without multisampling.
    out.sample_count = layout.sample_count == 0 ? 1 : layout.sample_count;
    return out;
}

VariantBytes to_variant(const PipelineVariant& v) { return {v.mode, v.color_write, v.alpha_write, v.depth_write}; }

BlendInputs blend_inputs_of(const PipelineConfig& c) {
    BlendInputs in;
    in.blend_mode = c.blendMode;
    in.src_factor = c.blendSrcFactor;
    in.dst_factor = c.blendDstFactor;
    in.dst_alpha = c.dstAlpha;
    in.color_update = c.colorUpdate != 0;
    in.alpha_update = c.alphaUpdate != 0;
    in.depth_update = c.depthUpdate != 0;
    return in;
}

} // namespace vantor::gx::bridge
