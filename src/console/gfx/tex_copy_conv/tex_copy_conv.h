// EFB copy conversion: a full-screen triangle samples the copied rectangle of the EFB colour or
// depth texture and writes the texels converted into the copy format (RGBA8 host textures), a
// plain blit for copies that need no conversion, and snapshots of a pass's depth into R32Float.
#pragma once

#include "console/gfx/encode.h"
#include "console/gfx/texture_ref.h"
#include "console/gfx/types.h"

#include <webgpu/webgpu.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vantor::gfx::tex_copy_conv {

// One EFB copy as the runtime hands it over after the pass it copies from.
struct CopyRequest {
    uint32_t copy_format = 0;         // GXTexFmt
    uint32_t pixel_format = 1;        // EFB pixel format at the copy
    WGPUTextureView source = nullptr; // colour view, or the depth view for a depth format
    Range uniform;                    // the 32-byte UV transform in the shared uniform buffer
    std::shared_ptr<TextureRef> destination;
    bool scaled = false;         // linear sampling
    uint32_t source_samples = 1; // sample count of the source texture
};

// One row of the conversion table.
struct ConversionShader {
    uint32_t copy_format = 0;
    const char* fragment = nullptr;
    WGPUTextureFormat output = WGPUTextureFormat_RGBA8Unorm;
    const char* label = nullptr;
};

// The colour rows, then the depth rows, in table order.
std::span<const ConversionShader> colour_rows();
std::span<const ConversionShader> depth_rows();
const std::string& colour_head();
// `multisampled` reads sample 0 of a multisampled depth texture.
const std::string& depth_head(bool multisampled = false);
std::string blit_source();
std::string depth_snapshot_source(bool multisampled);

// The runtime's one list of depth copy formats.
inline bool is_depth_format(uint32_t copy_format) { return is_depth_copy_format(copy_format); }

void initialize();
void shutdown();
bool has_pipeline(uint32_t copy_format);
void encode_for_format(WGPUCommandEncoder encoder, const CopyRequest& request);
void encode_blit(WGPUCommandEncoder encoder, const CopyRequest& request);
void encode(WGPUCommandEncoder encoder, const CopyRequest& request, WGPURenderPipeline pipeline);
void encode_depth_snapshot(WGPUCommandEncoder encoder, WGPUTextureView source, uint32_t sample_count,
                           WGPUTextureView destination);
bool depth_snapshots_supported();

} // namespace vantor::gfx::tex_copy_conv

namespace vantor::gx {
// "GX_TF_I4" ... for copy formats, "GXTexFmt(n)" for any other value.
std::string tex_fmt_name(uint32_t format);
} // namespace vantor::gx
