// What the texture back end needs of the graphics runtime: staging of texture uploads, the
// frame's palette conversions and the EFB-copy conversion's format table. The runtime installs
// its implementation at start-up; the default one writes uploads straight through the device's
// queue and encodes palette conversions at once, so the back end works on a bare device.
#pragma once

#include <webgpu/webgpu.h>

#include <cstdint>

#include "console/gfx/texture_ref.h"

namespace vantor::gx {

// One palette conversion: variant 0 integer indices, 1 8-bit float indices, 2 4-bit float.
struct PaletteConversionOp {
    uint8_t kind = 0;
    gfx::TextureHandle source;
    gfx::TextureHandle destination;
    gfx::TextureHandle palette;
};

class TextureRuntime {
public:
    virtual ~TextureRuntime() = default;
    virtual WGPUDevice device();
    // Stages the rows of one level for upload (the runtime aligns the row pitch).
    virtual void push_texture_data(const void* data, uint32_t bytes_per_row, uint32_t rows,
                                   const gfx::TextureHandle& texture, uint32_t mip_level, uint32_t width,
                                   uint32_t height);
    virtual void push_palette_conversion(PaletteConversionOp op);
    // Whether the EFB-copy conversion has a pipeline for a copy format.
    virtual bool has_copy_pipeline(uint32_t copy_format);
    // The configured maximum anisotropy (0 = 16) and the EFB colour format.
    virtual uint16_t anisotropy_limit();
    virtual uint32_t efb_color_format();
};

// Installs the runtime (null = the default) and returns the previous one.
TextureRuntime* set_texture_runtime(TextureRuntime* runtime);
TextureRuntime& texture_runtime();

} // namespace vantor::gx
