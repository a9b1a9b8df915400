// What the graphics runtime needs of the graphics services (pipeline cache, EFB copy
// conversion, texture-palette conversion, readback, texture replacement). The services install
// their implementation at start-up; the default one compiles nothing and encodes nothing.
#pragma once

#include "console/gfx/texture_ref.h"
#include "console/gfx/types.h"
#include "console/gpu/handle.h"

#include <webgpu/webgpu.h>

#include <cstdint>
#include <memory>

namespace vantor::gx {
struct PipelineConfig;
}
namespace vantor::rmlui {
struct PipelineConfig;
}

namespace vantor::gfx {

namespace detail {
struct FramePacket;
struct PaletteConversion;
} // namespace detail

namespace clear {
// The EFB clear pipeline's key: all eight bytes are hashed.
struct PipelineConfig {
    uint32_t version = 5;
    uint8_t color = 0;
    uint8_t alpha = 0;
    uint8_t depth = 0;
    uint8_t reserved = 0;
};
static_assert(sizeof(PipelineConfig) == 8);
} // namespace clear

// A compiled pipeline and, for split GX draws, the alpha prepass drawn before it.
struct CompiledPipeline {
    gpu::Handle<WGPURenderPipeline> main;
    gpu::Handle<WGPURenderPipeline> prepass;
};

namespace readback {
struct Job;
} // namespace readback

// An EFB-to-texture copy handed to the copy conversion.
struct EfbCopyRequest {
    uint32_t format = 6;
    uint32_t pixel_format = 1;
    WGPUTextureView source = nullptr;
    Range params;
    std::shared_ptr<TextureRef> destination;
    bool size_differs = false;
    uint32_t source_samples = 1; // sample count of the pass copied from
};

class Services {
public:
    virtual ~Services() = default;

    // Pipeline cache.
    virtual void pipeline_cache_initialize() {}
    virtual void pipeline_cache_shutdown() {}
    virtual void pipeline_cache_begin_frame() {}
    virtual void pipeline_cache_end_frame() {}
    virtual uint64_t resolve_pipeline(const clear::PipelineConfig&, const RenderTargetLayout&, uint8_t) { return 0; }
    virtual uint64_t resolve_pipeline(const gx::PipelineConfig&, const RenderTargetLayout&, uint8_t) { return 0; }
    virtual uint64_t resolve_pipeline(const rmlui::PipelineConfig&) { return 0; }
    // False while the pipeline is not compiled (yet).
    virtual bool find_compiled(uint64_t, CompiledPipeline&) { return false; }
    virtual uint64_t hash_gx_config(const gx::PipelineConfig&, uint64_t seed) { return seed; }

    // Readback.
    virtual void readback_initialize() {}
    virtual void readback_shutdown() {}
    // Records a job's GPU work; its completion goes into the packet's after-submit callbacks.
    virtual void readback_encode_job(WGPUCommandEncoder, detail::FramePacket&, const std::shared_ptr<readback::Job>&) {}

    // EFB copy conversion.
    virtual void tex_copy_conv_initialize() {}
    virtual void tex_copy_conv_shutdown() {}
    virtual bool depth_snapshots_supported() { return true; }
    virtual bool has_copy_pipeline(uint32_t) { return false; }
    virtual void encode_copy_for_format(WGPUCommandEncoder, const EfbCopyRequest&) {}
    virtual void encode_copy_blit(WGPUCommandEncoder, const EfbCopyRequest&) {}
    virtual void encode_depth_snapshot(WGPUCommandEncoder, WGPUTextureView, uint32_t, WGPUTextureView) {}

    // Texture-palette conversion.
    virtual void tex_palette_conv_initialize() {}
    virtual void tex_palette_conv_shutdown() {}
    virtual void encode_palette_conversion(WGPUCommandEncoder, const detail::PaletteConversion&) {}

    // Texture replacement.
    virtual void texture_replacement_shutdown() {}
};

// The installed services (a default instance until one is installed).
Services& services();
// Installs `s` (null restores the default) and returns the previous one.
Services* set_services(Services* s);

} // namespace vantor::gfx
