/*
 * Translates the runtime's service calls into the types of the pipeline cache, readback and
 * conversion modules and passes them on. A pipeline request becomes a shader type, a run of config
 * bytes, a cache layout and a priority, and the key that comes back is later given to
 * find_compiled. Between pipeline_cache_initialize and pipeline_cache_shutdown the cache holds
 * pointers to host_ and to the shared frame statistics, so both must stay in place for that time.
 */
#include "console/gfx/services/runtime_services.h"

#include "console/gfx/readback/gpu/readback_gpu.h"
#include "console/gfx/readback/readback.h"
#include "console/gfx/runtime.h"
#include "console/gfx/tex_copy_conv/tex_copy_conv.h"
#include "console/gx/shader/config.h"
#include "console/gx/texture/gfx_texture_runtime.h"
#include "console/gfx/tex_palette_conv/tex_palette_conv.h"
#include "console/texture/registry.h"

#include <xxh_x86dispatch.h> // XXH3 through the widest vector unit of the machine

#include <span>

namespace vantor::gfx {
namespace {

// A change in either struct's size stops the build until the cache's size table agrees.
// PipelineHost::compile rejects records whose length differs from that table.
static_assert(sizeof(gx::PipelineConfig) == pipeline_cache::kConfigSize[uint8_t(ShaderType::GX)]);
static_assert(sizeof(clear::PipelineConfig) == pipeline_cache::kConfigSize[uint8_t(ShaderType::Clear)]);

// The span is a view, not a copy, so the value must outlive its use. Each byte of the object is
// included, which means unused fields need settled values or equal configs give different bytes.
template <typename T>
std::span<const uint8_t> bytes_of(const T& value, size_t size = sizeof(T)) {
    return {reinterpret_cast<const uint8_t*>(&value), size};
}

// Zero is Normal and every other value is Blocking, so 1 and 200 mean the same here.
PipelinePriority priority_of(uint8_t priority) {
    return priority ? PipelinePriority::Blocking : PipelinePriority::Normal;
}

// Shared by the format conversion and the plain blit, so both see the same request. Two fields
// change name on the way: params becomes uniform and size_differs becomes scaled.
tex_copy_conv::CopyRequest copy_request(const EfbCopyRequest& r) {
    tex_copy_conv::CopyRequest out;
    out.copy_format = r.format;
    out.pixel_format = r.pixel_format;
    out.source = r.source;
    out.uniform = r.params;
    out.destination = r.destination;
    out.scaled = r.size_differs;
    out.source_samples = r.source_samples;
    return out;
}

} // namespace

pipeline_cache::TargetLayout to_cache_layout(const RenderTargetLayout& layout) {
    pipeline_cache::TargetLayout out;
    // The count is clamped before the loop, so a larger count in the source cannot index past the
    // colour array. Entries beyond the count keep their defaults.
    out.color_count = std::min(layout.color_count, kMaxColorTargets);
    for (uint32_t i = 0; i < out.color_count; ++i) out.colors[i] = {layout.colors[i].kind, layout.colors[i].format};
    out.depth_format = layout.depth_format;
    out.sample_count = layout.sample_count;
    // The hash comes last, once the fields are filled in; a field changed afterwards would need it
    // computed again.
    out.compute_hash();
    return out;
}

RenderTargetLayout to_runtime_layout(const pipeline_cache::TargetLayout& layout) {
    RenderTargetLayout out;
    out.color_count = std::min(layout.color_count, kMaxColorTargets);
    for (uint32_t i = 0; i < out.color_count; ++i) {
        // The cache calls role what the runtime calls kind. This is the mirror of to_cache_layout,
        // so a field added to one belongs in the other too.
        out.colors[i].kind = layout.colors[i].role;
        out.colors[i].format = layout.colors[i].format;
    }
    out.depth_format = layout.depth_format;
    out.sample_count = layout.sample_count;
    out.compute_hash();
    return out;
}

void RuntimeServices::pipeline_cache_initialize() {
    // Host and counters are set before initialize, so whatever the cache does while starting can
    // already reach them.
    pipeline_cache::set_host(&host_);
    FrameStats& stats = shared_resources().stats;
    pipeline_cache::set_counters(&stats.pipelines_queued, &stats.pipelines_created);
    pipeline_cache::initialize();
}

void RuntimeServices::pipeline_cache_shutdown() {
    // The cache stops first, while its host and counters are still valid; only then are the
    // pointers taken away.
    pipeline_cache::shutdown();
    pipeline_cache::set_counters(nullptr, nullptr);
    pipeline_cache::set_host(nullptr);
}

void RuntimeServices::pipeline_cache_begin_frame() { pipeline_cache::begin_frame(); }
void RuntimeServices::pipeline_cache_end_frame() { pipeline_cache::end_frame(); }

uint64_t RuntimeServices::resolve_pipeline(const clear::PipelineConfig& config, const RenderTargetLayout& layout,
                                           uint8_t priority) {
    // The clear config goes in as its eight bytes in memory, unlike the GX one, which is converted
    // to a stored form first.
    return gfx::resolve_pipeline(ShaderType::Clear, bytes_of(config), to_cache_layout(layout), priority_of(priority));
}

uint64_t RuntimeServices::resolve_pipeline(const gx::PipelineConfig& config, const RenderTargetLayout& layout,
                                           uint8_t priority) {
    // Rows and keys are made from the stored form, the same bytes on every host.
    gx::PipelineConfigBytes stored = gx::to_stored_bytes(config);
    return gfx::resolve_pipeline(ShaderType::GX, stored, to_cache_layout(layout), priority_of(priority));
}

uint64_t RuntimeServices::resolve_pipeline(const rmlui::PipelineConfig& config) {
    // The length comes from the cache's size table, not from sizeof, so the object behind the
    // reference must be at least that long.
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(&config),
                                   pipeline_cache::config_size(ShaderType::RmlUi));
    // The caller gives no target layout, so the EFB's present one is used, and the request is made
    // as Blocking.
    return gfx::resolve_pipeline(ShaderType::RmlUi, bytes, host_.efb_layout(), PipelinePriority::Blocking);
}

bool RuntimeServices::find_compiled(uint64_t key, CompiledPipeline& out) {
    pipeline_cache::CompiledPipeline compiled;
    // On a miss the caller's handles are left as they were.
    if (!pipeline_cache::find_compiled(key, compiled)) return false;
    out.main = std::move(compiled.main);
    out.prepass = std::move(compiled.alpha);
    return true;
}

uint64_t RuntimeServices::hash_gx_config(const gx::PipelineConfig& config, uint64_t seed) {
    // Hashes the struct as it lies in memory, any padding included, whereas resolve_pipeline works
    // from the stored bytes. The result is therefore a different value from a pipeline key and
    // should not be used as one.
    return XXH3_64bits_withSeed(&config, sizeof(config), seed);
}

void RuntimeServices::readback_initialize() {
    readback::reset_handles();
    readback::gpu::initialize();
}

void RuntimeServices::readback_shutdown() {
    // The reverse of start-up: the GPU side goes down before the handles are reset.
    readback::gpu::shutdown();
    readback::reset_handles();
}

void RuntimeServices::readback_encode_job(WGPUCommandEncoder encoder, detail::FramePacket& packet,
                                          const std::shared_ptr<readback::Job>& job) {
    readback::gpu::encode_job(encoder, packet, job);
}

void RuntimeServices::tex_copy_conv_initialize() { tex_copy_conv::initialize(); }
void RuntimeServices::tex_copy_conv_shutdown() { tex_copy_conv::shutdown(); }
bool RuntimeServices::depth_snapshots_supported() { return tex_copy_conv::depth_snapshots_supported(); }
bool RuntimeServices::has_copy_pipeline(uint32_t copy_format) { return tex_copy_conv::has_pipeline(copy_format); }

void RuntimeServices::encode_copy_for_format(WGPUCommandEncoder encoder, const EfbCopyRequest& request) {
    tex_copy_conv::encode_for_format(encoder, copy_request(request));
}

void RuntimeServices::encode_copy_blit(WGPUCommandEncoder encoder, const EfbCopyRequest& request) {
    tex_copy_conv::encode_blit(encoder, copy_request(request));
}

void RuntimeServices::encode_depth_snapshot(WGPUCommandEncoder encoder, WGPUTextureView source, uint32_t samples,
                                            WGPUTextureView destination) {
    tex_copy_conv::encode_depth_snapshot(encoder, source, samples, destination);
}

void RuntimeServices::tex_palette_conv_initialize() { tex_palette_conv::initialize(); }
void RuntimeServices::tex_palette_conv_shutdown() { tex_palette_conv::shutdown(); }

void RuntimeServices::texture_replacement_shutdown() { texture::shutdown(); }

void RuntimeServices::encode_palette_conversion(WGPUCommandEncoder encoder,
                                                const detail::PaletteConversion& conversion) {
    // The encoding itself lives in the gx module; tex_palette_conv is called from here only to
    // start and stop.
    gx::encode_palette_conversion(encoder, conversion);
}

} // namespace vantor::gfx
