// The texture back end on the graphics runtime: uploads and palette conversions are recorded
// into the current frame, copy formats come from the graphics services, and the runtime's
// pass encoding hands each recorded palette conversion to the palette pass.
#pragma once

#include <webgpu/webgpu.h>

#include "console/gx/texture/texture_runtime.h"

namespace vantor::gfx::detail {
struct PaletteConversion;
}

namespace vantor::gx {

class GfxTextureRuntime : public TextureRuntime {
public:
    void push_texture_data(const void* data, uint32_t bytes_per_row, uint32_t rows, const gfx::TextureHandle& texture,
                           uint32_t mip_level, uint32_t width, uint32_t height) override;
    void push_palette_conversion(PaletteConversionOp op) override;
    bool has_copy_pipeline(uint32_t copy_format) override;
};

// For the services' encode_palette_conversion: encodes one recorded conversion.
void encode_palette_conversion(WGPUCommandEncoder encoder, const gfx::detail::PaletteConversion& conversion);

} // namespace vantor::gx
