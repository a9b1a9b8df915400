/*
 * Records render passes that convert an EFB colour or depth texture into a copy destination, blit
 * it, or write depth into an R32Float target. The layouts, pipelines and samplers live in one
 * shared Objects that initialize fills, so it has to run before anything is encoded; multisampled
 * depth conversions are added on first use. An encode call picks a pipeline, builds a bind group
 * that fits the pipeline's layout and passes both to begin_draw, which records a single
 * three-vertex draw. The depth objects exist only where the device accepts depth loads.
 */
#include "console/gfx/tex_copy_conv/tex_copy_conv.h"

#include "console/gfx/device_objects.h"
#include "console/gfx/device_probe.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/gpu/handle.h"
#include "console/gfx/texture/host_formats.h"
#include "console/log/log.h"

#include <absl/container/flat_hash_map.h>

#include <array>
#include <atomic>

namespace vantor::gfx::tex_copy_conv {
namespace {

const Module& kLog = modules::gfx_tex_copy_conv;

struct Objects {
    gpu::Handle<WGPUBindGroupLayout> colour_layout, depth_layout, depth_ms_layout;
    gpu::Handle<WGPUSampler> nearest, linear;
    gpu::Handle<WGPURenderPipeline> blit;
    // Keyed by copy format. Colour rows and single-sampled depth rows share this map, which is why
    // has_pipeline needs one lookup for both.
    absl::flat_hash_map<uint32_t, gpu::Handle<WGPURenderPipeline>> pipelines;
    // Depth conversions that read sample 0 of a multisampled EFB; made on first use.
    absl::flat_hash_map<uint32_t, gpu::Handle<WGPURenderPipeline>> ms_pipelines;
    // Snapshots bind a depth texture and nothing else, so they can't share the conversion layouts,
    // which also carry a uniform buffer.
    gpu::Handle<WGPUBindGroupLayout> snapshot_layout, snapshot_ms_layout;
    gpu::Handle<WGPURenderPipeline> snapshot, snapshot_ms;
    // Set after the first warning so repeated copies don't flood the log; shutdown clears it with
    // the rest.
    bool ms_copy_warned = false;
    bool depth_layout_usable = false; // depth conversions exist
};

Objects& objects() {
    static Objects o;
    return o;
}

WGPUStringView sv(const char* text) { return WGPUStringView{text, WGPU_STRLEN}; }

// The multisampled flag has to agree with the bound view and with the texture type the shader
// declares, or WebGPU rejects the pipeline or the bind group.
WGPUBindGroupLayoutEntry depth_texture_entry(bool multisampled) {
    WGPUBindGroupLayoutEntry e{};
    e.binding = 0;
    e.visibility = WGPUShaderStage_Fragment;
    e.texture.sampleType = WGPUTextureSampleType_Depth;
    e.texture.viewDimension = WGPUTextureViewDimension_2D;
    e.texture.multisampled = multisampled;
    return e;
}

WGPUBindGroupLayoutEntry uniform_entry(uint32_t binding, WGPUShaderStage visibility) {
    WGPUBindGroupLayoutEntry e{};
    e.binding = binding;
    e.visibility = visibility;
    e.buffer.type = WGPUBufferBindingType_Uniform;
    return e;
}

// The binding numbers are a contract with the colour branch of encode: sampler 0, texture 1,
// uniforms 2. The sampler is declared as filtering because encode binds the linear one for scaled
// copies.
gpu::Handle<WGPUBindGroupLayout> make_colour_layout() {
    std::array<WGPUBindGroupLayoutEntry, 3> e{};
    e[0].binding = 0;
    e[0].visibility = WGPUShaderStage_Fragment;
    e[0].sampler.type = WGPUSamplerBindingType_Filtering;
    e[1].binding = 1;
    e[1].visibility = WGPUShaderStage_Fragment;
    e[1].texture.sampleType = WGPUTextureSampleType_Float;
    e[1].texture.viewDimension = WGPUTextureViewDimension_2D;
    e[2] = uniform_entry(2, WGPUShaderStage_Vertex | WGPUShaderStage_Fragment);
    return create_bind_group_layout("TexCopyConv Bind Group Layout", e);
}

// No sampler here: depth is read by texel loads. The texture is therefore at 0 and the uniforms at
// 1, unlike the colour layout, and only the vertex stage sees the uniforms.
gpu::Handle<WGPUBindGroupLayout> make_depth_layout(bool multisampled) {
    std::array<WGPUBindGroupLayoutEntry, 2> e{depth_texture_entry(multisampled),
                                              uniform_entry(1, WGPUShaderStage_Vertex)};
    return create_bind_group_layout(
        multisampled ? "TexCopyConv Depth MS Bind Group Layout" : "TexCopyConv Depth Bind Group Layout", e);
}

// The code must define both vs_main and fs_main, since one module serves the two stages. The
// module and pipeline layout handles are local; a WebGPU pipeline keeps what it needs from them
// after they are released.
gpu::Handle<WGPURenderPipeline> make_pipeline(const std::string& code, WGPUBindGroupLayout layout, const char* label,
                                              WGPUTextureFormat output) {
    WGPUDevice device = gpu::device.get();
    gpu::Handle<WGPUShaderModule> module = create_wgsl_module(code, label);
    WGPUPipelineLayoutDescriptor layout_desc{};
    layout_desc.bindGroupLayoutCount = 1;
    layout_desc.bindGroupLayouts = &layout;
    gpu::Handle<WGPUPipelineLayout> pipeline_layout(wgpuDeviceCreatePipelineLayout(device, &layout_desc));
    WGPUColorTargetState target{};
    target.format = output;
    target.writeMask = WGPUColorWriteMask_All;
    WGPUFragmentState fragment{};
    fragment.module = module.get();
    fragment.entryPoint = sv("fs_main");
    fragment.targetCount = 1;
    fragment.targets = &target;
    WGPURenderPipelineDescriptor desc{};
    desc.label = sv(label);
    desc.layout = pipeline_layout.get();
    desc.vertex.module = module.get();
    desc.vertex.entryPoint = sv("vs_main");
    desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    desc.primitive.cullMode = WGPUCullMode_None;
    // This is the sample count of the render target, not of the source. It stays 1 even for the
    // pipelines that read a multisampled depth texture.
    desc.multisample.count = 1;
    desc.multisample.mask = 0xFFFFFFFF;
    desc.fragment = &fragment;
    return gpu::Handle<WGPURenderPipeline>(wgpuDeviceCreateRenderPipeline(device, &desc));
}

// Head and fragment are joined into one WGSL source, so the head must be of the same kind as the
// layout: colour, depth or multisampled depth.
gpu::Handle<WGPURenderPipeline> create_conversion_pipeline(const std::string& head, const ConversionShader& row,
                                                           WGPUBindGroupLayout layout) {
    return make_pipeline(head + row.fragment, layout, row.label, row.output);
}

gpu::Handle<WGPUSampler> make_sampler(const char* label, WGPUFilterMode filter) {
    WGPUSamplerDescriptor desc{};
    desc.label = sv(label);
    // Clamping keeps linear filtering at the border from blending in texels from the opposite
    // edge.
    desc.addressModeU = desc.addressModeV = desc.addressModeW = WGPUAddressMode_ClampToEdge;
    desc.magFilter = desc.minFilter = filter;
    desc.mipmapFilter = WGPUMipmapFilterMode_Nearest;
    desc.lodMinClamp = 0;
    desc.lodMaxClamp = 32;
    desc.maxAnisotropy = 1;
    return gpu::Handle<WGPUSampler>(wgpuDeviceCreateSampler(gpu::device.get(), &desc));
}

const ConversionShader* depth_row(uint32_t format) {
    for (const ConversionShader& row : depth_rows())
        if (row.copy_format == format) return &row;
    return nullptr;
}

// The conversion of a depth format from a multisampled source, made the first time it is needed.
WGPURenderPipeline multisampled_depth_pipeline(uint32_t format) {
    Objects& o = objects();
    // The cache is checked first, so each format is built once. A format without a depth row
    // returns null and leaves both the cache and the layout untouched.
    auto it = o.ms_pipelines.find(format);
    if (it != o.ms_pipelines.end()) return it->second.get();
    const ConversionShader* row = depth_row(format);
    if (!row) return nullptr;
    if (!o.depth_ms_layout) o.depth_ms_layout = make_depth_layout(true);
    auto pipeline = create_conversion_pipeline(depth_head(true), *row, o.depth_ms_layout.get());
    // Taken before the move, which hands ownership to the map. The raw pointer stays usable until
    // shutdown empties the map.
    WGPURenderPipeline raw = pipeline.get();
    o.ms_pipelines[format] = std::move(pipeline);
    return raw;
}

// Records the pass into the caller's encoder without submitting it. No vertex buffer is bound, so
// vs_main has to derive its positions from the vertex index.
void begin_draw(WGPUCommandEncoder encoder, WGPUTextureView target, const char* label, WGPURenderPipeline pipeline,
                WGPUBindGroup group) {
    WGPURenderPassColorAttachment color{};
    color.view = target;
    // WebGPU requires the undefined value for views that aren't 3D; the zero left by
    // value-initialization would mean slice 0.
    color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    color.loadOp = WGPULoadOp_Clear;
    color.storeOp = WGPUStoreOp_Store;
    color.clearValue = {0, 0, 0, 0};
    WGPURenderPassDescriptor desc{};
    desc.label = sv(label);
    desc.colorAttachmentCount = 1;
    desc.colorAttachments = &color;
    // The runtime's pass-timing hook has no timestamp writes to give.
    desc.timestampWrites = nullptr;
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &desc);
    wgpuRenderPassEncoderSetPipeline(pass, pipeline);
    wgpuRenderPassEncoderSetBindGroup(pass, 0, group, 0, nullptr);
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
    // The pass must be ended before the encoder can record anything else or be finished; releasing
    // the handle alone doesn't end it.
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);
}

// Core features, and a device that really takes depth texel loads.
bool depth_loads_available() {
    // Tested first so the probe runs only on devices with core features. This exit is silent; the
    // log line is for devices that fail the probe.
    if (!gpu::capabilities.coreFeatures) return false;
    if (probe_depth_texture_loads()) return true;
    log_at(kLog, VANTOR_LOG_INFO, "The device refuses depth texture loads: depth copies and depth snapshots are off");
    return false;
}

} // namespace

// Without a device nothing is built: has_pipeline is then false, encode_blit records nothing, and
// encode_for_format ends in its fatal log.
void initialize() {
    if (!gpu::device) return;
    Objects& o = objects();
    o.colour_layout = make_colour_layout();
    o.depth_layout = make_depth_layout(false);
    // The blit writes the configured colour format rather than a copy format, but it uses the
    // colour layout so that encode can bind it like a colour conversion.
    o.blit = make_pipeline(blit_source(), o.colour_layout.get(), "TexCopyConv Blit", gpu::graphics_config.color_format);
    for (const ConversionShader& row : colour_rows()) {
        o.pipelines[row.copy_format] = create_conversion_pipeline(colour_head(), row, o.colour_layout.get());
        // WebGPU demands that a pipeline's target format equal that of the attachment it draws to.
        // A table row that disagrees with host_texture_format is stopped here, before any draw
        // uses it.
        if (uint32_t(row.output) != host_texture_format(row.copy_format))
            log_fatal(kLog, "Output format mismatch for {}", gx::tex_fmt_name(row.copy_format));
    }
    // When this is false, depth formats stay out of the pipeline map and the snapshot pipelines
    // stay null, which the functions below test for.
    if (depth_loads_available()) {
        for (const ConversionShader& row : depth_rows()) {
            o.pipelines[row.copy_format] = create_conversion_pipeline(depth_head(false), row, o.depth_layout.get());
            if (uint32_t(row.output) != host_texture_format(row.copy_format))
                log_fatal(kLog, "Output format mismatch for {}", gx::tex_fmt_name(row.copy_format));
        }
        std::array<WGPUBindGroupLayoutEntry, 1> single{depth_texture_entry(false)}, multi{depth_texture_entry(true)};
        o.snapshot_layout = create_bind_group_layout("Depth Snapshot Bind Group Layout", single);
        o.snapshot_ms_layout = create_bind_group_layout("Depth Snapshot MS Bind Group Layout", multi);
        o.snapshot = make_pipeline(depth_snapshot_source(false), o.snapshot_layout.get(), "Depth Snapshot",
                                   WGPUTextureFormat_R32Float);
        o.snapshot_ms = make_pipeline(depth_snapshot_source(true), o.snapshot_ms_layout.get(), "Depth Snapshot MS",
                                      WGPUTextureFormat_R32Float);
        o.depth_layout_usable = true;
    }
    o.nearest = make_sampler("TexCopyConv Nearest Sampler", WGPUFilterMode_Nearest);
    o.linear = make_sampler("TexCopyConv Linear Sampler", WGPUFilterMode_Linear);
}

// Assigning a fresh Objects drops the handles and resets both flags, so a later initialize starts
// from the same state as the first.
void shutdown() { objects() = Objects{}; }

bool has_pipeline(uint32_t copy_format) { return objects().pipelines.contains(copy_format); }

// Both snapshot pipelines are built in the same branch of initialize, so testing one answers for
// both.
bool depth_snapshots_supported() { return static_cast<bool>(objects().snapshot); }

void encode_for_format(WGPUCommandEncoder encoder, const CopyRequest& request) {
    Objects& o = objects();
    auto it = o.pipelines.find(request.copy_format);
    // A missing format is fatal, not skipped, so has_pipeline is the way to ask beforehand.
    if (it == o.pipelines.end()) log_fatal(kLog, "No copy conversion pipeline for format {}", request.copy_format);
    encode(encoder, request, it->second.get());
}

void encode_blit(WGPUCommandEncoder encoder, const CopyRequest& request) {
    // encode chooses the bindings by copy_format and the blit was built on the colour layout, so
    // the request has to name a colour format.
    encode(encoder, request, objects().blit.get());
}

void encode(WGPUCommandEncoder encoder, const CopyRequest& request, WGPURenderPipeline pipeline) {
    Objects& o = objects();
    // An incomplete request records nothing, and the destination isn't even cleared.
    if (!pipeline || !request.destination || !request.source) return;
    // The render view is preferred when the texture has one; otherwise its ordinary view is the
    // attachment.
    WGPUTextureView target =
        request.destination->render_view ? request.destination->render_view.get() : request.destination->view.get();
    if (!target) return;
    WGPUBuffer uniforms = shared_resources().uniform_buffer.get();
    gpu::Handle<WGPUBindGroup> group;
    if (is_depth_format(request.copy_format)) {
        if (!o.depth_layout_usable) return;
        WGPUBindGroupLayout layout = o.depth_layout.get();
        if (request.source_samples > 1) {
            // A multisampled EFB: the copy reads sample 0 of each texel.
            pipeline = multisampled_depth_pipeline(request.copy_format);
            // Read only after the call above, which creates this layout on first use; fetched
            // earlier it would be null for the first multisampled copy.
            layout = o.depth_ms_layout.get();
            if (!pipeline) {
                if (!o.ms_copy_warned)
                    log_at(kLog, VANTOR_LOG_WARNING,
                           "Depth copy {} from a multisampled EFB is unavailable: the destination keeps its contents",
                           gx::tex_fmt_name(request.copy_format));
                o.ms_copy_warned = true;
                return;
            }
        }
        std::array<WGPUBindGroupEntry, 2> e{};
        e[0].binding = 0;
        e[0].textureView = request.source;
        e[1].binding = 1;
        e[1].buffer = uniforms;
        // The buffer is shared between draws, and this range selects one draw's transform. WebGPU
        // requires the offset to be a multiple of the device's uniform offset alignment.
        e[1].offset = request.uniform.offset;
        e[1].size = request.uniform.size;
        group = create_bind_group(layout, e);
    } else {
        std::array<WGPUBindGroupEntry, 3> e{};
        e[0].binding = 0;
        // Unscaled copies use nearest sampling so that neighbouring texels aren't blended.
        e[0].sampler = request.scaled ? o.linear.get() : o.nearest.get();
        e[1].binding = 1;
        e[1].textureView = request.source;
        e[2].binding = 2;
        e[2].buffer = uniforms;
        e[2].offset = request.uniform.offset;
        e[2].size = request.uniform.size;
        group = create_bind_group(o.colour_layout.get(), e);
    }
    begin_draw(encoder, target, "TexCopyConv Pass", pipeline, group.get());
}

void encode_depth_snapshot(WGPUCommandEncoder encoder, WGPUTextureView source, uint32_t sample_count,
                           WGPUTextureView destination) {
    Objects& o = objects();
    bool multi = sample_count > 1;
    // A count of 0 or 1 takes the single-sampled path. The layout chosen below must follow the
    // same test, because each pipeline accepts only its own. A null pipeline means snapshots are
    // off, and the destination is left alone.
    WGPURenderPipeline pipeline = multi ? o.snapshot_ms.get() : o.snapshot.get();
    if (!pipeline || !source || !destination) return;
    std::array<WGPUBindGroupEntry, 1> e{};
    e[0].binding = 0;
    e[0].textureView = source;
    gpu::Handle<WGPUBindGroup> group =
        create_bind_group(multi ? o.snapshot_ms_layout.get() : o.snapshot_layout.get(), e);
    begin_draw(encoder, destination, "Depth Snapshot Pass", pipeline, group.get());
}

} // namespace vantor::gfx::tex_copy_conv
