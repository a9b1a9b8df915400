// The palette conversion pass: a full-screen draw that reads each texel's index from a source
// texture and writes the palette entry it selects into an RGBA8 render texture.
#pragma once

#include <webgpu/webgpu.h>

#include "console/gx/texture/texture_runtime.h"

namespace vantor::gfx::tex_palette_conv {

// Builds the three variants' pipelines and layouts and the sampler (replacing earlier ones).
void initialize();
void shutdown();
bool initialized();
// Encodes one conversion; a variant above 2 is fatal.
void encode(WGPUCommandEncoder encoder, const gx::PaletteConversionOp& op);

} // namespace vantor::gfx::tex_palette_conv
