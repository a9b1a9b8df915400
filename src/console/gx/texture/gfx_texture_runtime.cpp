/*
 * Passes texture uploads and palette conversions on to the graphics recorder, and the copy
 * pipeline query to the graphics services. A conversion takes two steps: push_palette_conversion
 * hands it over, and encode_palette_conversion later writes it into a command encoder.
 */
#include "console/gx/texture/gfx_texture_runtime.h"

#include "console/gfx/frame_packet.h"
#include "console/gfx/recorder.h"
#include "console/gfx/services.h"
#include "console/gfx/tex_palette_conv/tex_palette_conv.h"

namespace vantor::gx {

void GfxTextureRuntime::push_texture_data(const void* data, uint32_t bytes_per_row, uint32_t rows,
                                          const gfx::TextureHandle& texture, uint32_t mip_level, uint32_t width,
                                          uint32_t height) {
    gfx::TexelCopyTexture destination;
    destination.texture = texture->texture;
    destination.mip_level = mip_level;
    // The extent has depth 1, so one call fills one level of a 2D texture.
    gfx::push_texture_data(data, bytes_per_row, rows, std::move(destination), {width, height, 1});
}

void GfxTextureRuntime::push_palette_conversion(PaletteConversionOp op) {
    // The op came in by value, so its handles can be moved on.
    gfx::push_palette_conversion({op.kind, std::move(op.source), std::move(op.destination), std::move(op.palette)});
}

bool GfxTextureRuntime::has_copy_pipeline(uint32_t copy_format) {
    return gfx::services().has_copy_pipeline(copy_format);
}

void encode_palette_conversion(WGPUCommandEncoder encoder, const gfx::detail::PaletteConversion& conversion) {
    gfx::tex_palette_conv::encode(encoder,
                                  {conversion.kind, conversion.source, conversion.destination, conversion.palette});
}

} // namespace vantor::gx
