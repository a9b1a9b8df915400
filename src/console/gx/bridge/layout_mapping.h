// Conversions between the graphics runtime's pipeline inputs and the GX back end's own forms.
#pragma once

#include "console/gfx/types.h"
#include "console/gx/runtime_hooks.h"
#include "console/gx/shader/config.h"
#include "console/gx/shader/pipeline.h"

namespace vantor::gx::bridge {

// The runtime's render-target layout as the back end reads it (roles, formats, depth, samples).
TargetLayout to_target_layout(const gfx::RenderTargetLayout& layout);
VariantBytes to_variant(const PipelineVariant& variant);
// The configuration's blending fields that decide the runtime's variant plan.
BlendInputs blend_inputs_of(const PipelineConfig& config);

} // namespace vantor::gx::bridge
