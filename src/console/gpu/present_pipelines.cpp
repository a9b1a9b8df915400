/*
 * Builds and caches the pipelines that put a finished frame on its output, and records the
 * resample pass. Copy pipelines are made on demand per target format and share one bind group
 * layout, so a group from create_copy_bind_group fits each of them. The resample side is explicit:
 * create_present_pipeline has to run before encode_present_resample, and the uniforms from
 * present_uniforms must already be in the buffer that the pass binds. The sampler mode is atomic,
 * but the cache and layouts are plain globals without a lock, so calls that touch them must not
 * overlap.
 */
#include "console/gpu/present_pipelines.h"

#include "console/gpu/context.h"

#include <atomic>
#include <map>
#include <string>
#include <utility>

namespace vantor::gpu {

namespace {

// One oversized triangle covers the screen without a vertex buffer or a diagonal seam. Clip space
// ends at x = 1 and y = -1, halfway along the edges that run to 3 and -3, so the visible uv range
// is exactly 0 to 1, with (0, 0) at the top left.
constexpr const char* kFullScreenTriangle = R"(
struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) uv: vec2<f32>,
};

var<private> positions: array<vec2<f32>, 3> = array<vec2<f32>, 3>(
    vec2<f32>(-1.0, 1.0), vec2<f32>(-1.0, -3.0), vec2<f32>(3.0, 1.0));
var<private> uvs: array<vec2<f32>, 3> = array<vec2<f32>, 3>(
    vec2<f32>(0.0, 0.0), vec2<f32>(0.0, 2.0), vec2<f32>(2.0, 0.0));

@vertex
fn vs_main(@builtin(vertex_index) index: u32) -> VertexOutput {
    var out: VertexOutput;
    out.position = vec4<f32>(positions[index], 0.0, 1.0);
    out.uv = uvs[index];
    return out;
}
)";

// Both shaders draw one full-screen triangle, spliced in at "// full-screen triangle".
constexpr const char* kCopyShader = R"(
@group(0) @binding(0) var efb_sampler: sampler;
@group(0) @binding(1) var efb_texture: texture_2d<f32>;

// full-screen triangle

@fragment
fn fs_opaque(in: VertexOutput) -> @location(0) vec4<f32> {
    return vec4<f32>(textureSample(efb_texture, efb_sampler, in.uv).rgb, 1.0);
}

@fragment
fn fs_premultiplied_alpha(in: VertexOutput) -> @location(0) vec4<f32> {
    return textureSample(efb_texture, efb_sampler, in.uv);
}
)";

// Area mode averages the source texels under each output pixel, weighted by overlap. For 1920
// texels onto 1280 pixels, pixel 0 has centre 0.5 and covers 0 to 1.5: texel 0 weighs 1 and texel
// 1 weighs 0.5, and the sum is divided by 1.5. The loops visit at most 16 texels per axis, so a
// larger footprint is averaged over its first 16. The members of Uniforms must keep the order and
// types of PresentUniforms. Output alpha is forced to 1.
constexpr const char* kPresentShader = R"(
struct Uniforms {
    sampler_mode: u32,
    frame_width: f32,
    frame_height: f32,
};

@group(0) @binding(0) var<uniform> uniforms: Uniforms;
@group(0) @binding(1) var s: sampler;
@group(0) @binding(2) var t: texture_2d<f32>;

// full-screen triangle

// region: area sampler
fn sample_by_pixel(pixel: vec2<i32>) -> vec4<f32> {
    let size = vec2<i32>(textureDimensions(t, 0));
    let p = clamp(pixel, vec2<i32>(0, 0), size - vec2<i32>(1, 1));
    return textureLoad(t, p, 0);
}

fn sample_area(position: vec2<f32>) -> vec4<f32> {
    let source_size = vec2<f32>(textureDimensions(t, 0));
    let target_size = max(vec2<f32>(uniforms.frame_width, uniforms.frame_height), vec2<f32>(1.0, 1.0));
    let lo = clamp((position - vec2<f32>(0.5)) / target_size, vec2<f32>(0.0), vec2<f32>(1.0)) * source_size;
    let hi = clamp((position + vec2<f32>(0.5)) / target_size, vec2<f32>(0.0), vec2<f32>(1.0)) * source_size;
    let first = vec2<i32>(floor(lo));
    let last = vec2<i32>(ceil(hi));
    var sum = vec4<f32>(0.0);
    var total = 0.0;
    for (var row = 0; row < 16; row = row + 1) {
        let y = first.y + row;
        if (y >= last.y) { break; }
        let py = f32(y);
        let wy = max(min(hi.y, py + 1.0) - max(lo.y, py), 0.0);
        for (var col = 0; col < 16; col = col + 1) {
            let x = first.x + col;
            if (x >= last.x) { break; }
            let px = f32(x);
            let wx = max(min(hi.x, px + 1.0) - max(lo.x, px), 0.0);
            let w = wx * wy;
            sum = sum + sample_by_pixel(vec2<i32>(x, y)) * w;
            total = total + w;
        }
    }
    return sum / max(total, 0.000001);
}
// endregion: area sampler

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    var color = textureSample(t, s, in.uv);
    if (uniforms.sampler_mode == 1u) {
        color = sample_area(in.position.xy);
    }
    return vec4<f32>(color.rgb, 1.0);
}
)";

struct CopyPipelines {
    Handle<WGPURenderPipeline> opaque;
    Handle<WGPURenderPipeline> premultiplied;
};

// Keyed by the numeric value of the target format. Entries stay until release_present_pipelines.
std::map<uint32_t, CopyPipelines> g_copy_pipelines;
Handle<WGPUBindGroupLayout> g_copy_layout;
Handle<WGPUBindGroupLayout> g_present_layout;
Handle<WGPURenderPipeline> g_present_pipeline;
// Holds only kSamplerFiltered or kSamplerArea, because set_sampler_mode maps other values first.
std::atomic<uint32_t> g_sampler_mode{kSamplerFiltered};

// Replaces the first marker line in the WGSL with the shared vertex stage. The marker includes its
// newline and must match exactly; otherwise the text is compiled as it stands, without vs_main.
// The view points into the local string, which outlives the create call.
Handle<WGPUShaderModule> make_module(const char* label, const char* code) {
    std::string text = code;
    const std::string marker = "// full-screen triangle\n";
    if (size_t at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), kFullScreenTriangle);
    WGPUShaderSourceWGSL source{};
    source.chain.sType = WGPUSType_ShaderSourceWGSL;
    source.code = WGPUStringView{text.data(), text.size()};
    WGPUShaderModuleDescriptor desc{};
    desc.nextInChain = &source.chain;
    desc.label = string_view(label);
    return Handle<WGPUShaderModule>(wgpuDeviceCreateShaderModule(device.get(), &desc));
}

Handle<WGPUPipelineLayout> make_pipeline_layout(const Handle<WGPUBindGroupLayout>& group) {
    WGPUBindGroupLayout layouts[] = {group.get()};
    WGPUPipelineLayoutDescriptor desc{};
    desc.bindGroupLayoutCount = 1;
    desc.bindGroupLayouts = layouts;
    return Handle<WGPUPipelineLayout>(wgpuDeviceCreatePipelineLayout(device.get(), &desc));
}

// A filtering sampler may only be paired with a filterable texture, which is why texture_entry
// declares the Float sample type.
WGPUBindGroupLayoutEntry sampler_entry(uint32_t binding) {
    WGPUBindGroupLayoutEntry e{};
    e.binding = binding;
    e.visibility = WGPUShaderStage_Fragment;
    e.sampler.type = WGPUSamplerBindingType_Filtering;
    return e;
}

WGPUBindGroupLayoutEntry texture_entry(uint32_t binding) {
    WGPUBindGroupLayoutEntry e{};
    e.binding = binding;
    e.visibility = WGPUShaderStage_Fragment;
    e.texture.sampleType = WGPUTextureSampleType_Float;
    e.texture.viewDimension = WGPUTextureViewDimension_2D;
    e.texture.multisampled = 0;
    return e;
}

// The descriptor borrows the list's array, which lives until the caller's full expression ends,
// long enough for the create call.
Handle<WGPUBindGroupLayout> make_group_layout(std::initializer_list<WGPUBindGroupLayoutEntry> entries) {
    WGPUBindGroupLayoutDescriptor desc{};
    desc.entryCount = entries.size();
    desc.entries = entries.begin();
    return Handle<WGPUBindGroupLayout>(wgpuDeviceCreateBindGroupLayout(device.get(), &desc));
}

// Vertex and fragment stages come from the same module. A null blend overwrites the target. The
// pipeline has no depth state and a sample count of 1, so it fits only single-sampled passes
// without a depth attachment.
Handle<WGPURenderPipeline> make_pipeline(const char* label, const Handle<WGPUPipelineLayout>& layout,
                                         const Handle<WGPUShaderModule>& module, const char* fragment_entry,
                                         WGPUTextureFormat format, const WGPUBlendState* blend) {
    WGPUColorTargetState target{};
    target.format = format;
    target.blend = blend;
    target.writeMask = WGPUColorWriteMask_All;
    WGPUFragmentState fragment{};
    fragment.module = module.get();
    fragment.entryPoint = string_view(fragment_entry);
    fragment.targetCount = 1;
    fragment.targets = &target;
    WGPURenderPipelineDescriptor desc{};
    desc.label = string_view(label);
    desc.layout = layout.get();
    desc.vertex.module = module.get();
    desc.vertex.entryPoint = string_view("vs_main");
    desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    desc.primitive.frontFace = WGPUFrontFace_CCW;
    desc.primitive.cullMode = WGPUCullMode_None;
    desc.multisample.count = 1;
    desc.multisample.mask = 0xFFFFFFFFu;
    desc.fragment = &fragment;
    return Handle<WGPURenderPipeline>(wgpuDeviceCreateRenderPipeline(device.get(), &desc));
}

} // namespace

// A miss builds both variants from one module, so a later request for the other variant of that
// format is a plain lookup. The result is a counted copy and stays valid after the cache is
// cleared.
Handle<WGPURenderPipeline> get_copy_pipeline(WGPUTextureFormat format, bool premultiplied) {
    auto it = g_copy_pipelines.find(format);
    if (it == g_copy_pipelines.end()) {
        Handle<WGPUShaderModule> module = make_module("XFB Copy Module", kCopyShader);
        if (!g_copy_layout) g_copy_layout = make_group_layout({sampler_entry(0), texture_entry(1)});
        Handle<WGPUPipelineLayout> layout = make_pipeline_layout(g_copy_layout);
        // Source times one plus destination times (1 - alpha), for colour and alpha alike.
        // Half-transparent red stored as (0.5, 0, 0, 0.5) over white gives (1, 0.5, 0.5, 1).
        // Colour that is not already multiplied by its alpha would come out too bright.
        WGPUBlendComponent over{WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha};
        WGPUBlendState blend{over, over};
        CopyPipelines pair;
        pair.opaque = make_pipeline("XFB Copy Pipeline", layout, module, "fs_opaque", format, nullptr);
        pair.premultiplied = make_pipeline("XFB Premultiplied Alpha Copy Pipeline", layout, module,
                                           "fs_premultiplied_alpha", format, &blend);
        it = g_copy_pipelines.emplace(format, std::move(pair)).first;
    }
    return premultiplied ? it->second.premultiplied : it->second.opaque;
}

Handle<WGPUBindGroup> create_copy_bind_group(const TextureWithView& source) {
    // A bind group may be wanted before any copy pipeline exists. The entries must stay identical
    // to those in get_copy_pipeline, since whichever runs first fixes the layout for both.
    if (!g_copy_layout) g_copy_layout = make_group_layout({sampler_entry(0), texture_entry(1)});
    WGPUBindGroupEntry entries[2]{};
    entries[0].binding = 0;
    entries[0].sampler = source.sampler.get();
    entries[1].binding = 1;
    entries[1].textureView = source.view.get();
    WGPUBindGroupDescriptor desc{};
    desc.layout = g_copy_layout.get();
    desc.entryCount = 2;
    desc.entries = entries;
    return Handle<WGPUBindGroup>(wgpuDeviceCreateBindGroup(device.get(), &desc));
}

// The pipeline is tied to the colour format in graphics_config at the time of the call, so that
// format must be settled first, and a later change needs another call. Calling again replaces both
// handles.
void create_present_pipeline() {
    Handle<WGPUShaderModule> module = make_module("Present Resample Module", kPresentShader);
    WGPUBindGroupLayoutEntry uniform{};
    uniform.binding = 0;
    uniform.visibility = WGPUShaderStage_Fragment;
    uniform.buffer.type = WGPUBufferBindingType_Uniform;
    g_present_layout = make_group_layout({uniform, sampler_entry(1), texture_entry(2)});
    Handle<WGPUPipelineLayout> layout = make_pipeline_layout(g_present_layout);
    g_present_pipeline =
        make_pipeline("Present Resample Pipeline", layout, module, "fs_main", graphics_config.color_format, nullptr);
}

// Reads the sampler mode at the time of the call, so a mode change takes effect with the next set
// of uniforms. Width and height are the output size: area sampling divides pixel positions by
// them, so they should match the destination of the pass.
PresentUniforms present_uniforms(uint32_t width, uint32_t height) {
    return PresentUniforms{get_sampler_mode() == kSamplerArea ? 1u : 0u, static_cast<float>(width),
                           static_cast<float>(height), 0};
}

void encode_present_resample(WGPUCommandEncoder encoder, const TextureWithView& source,
                             const TextureWithView& destination, WGPUBuffer uniforms, uint64_t offset) {
    WGPUBindGroupEntry entries[3]{};
    entries[0].binding = 0;
    entries[0].buffer = uniforms;
    // WebGPU requires this offset to be a multiple of the device's minimum uniform buffer offset
    // alignment.
    entries[0].offset = offset;
    entries[0].size = sizeof(PresentUniforms);
    entries[1].binding = 1;
    entries[1].sampler = source.sampler.get();
    entries[2].binding = 2;
    entries[2].textureView = source.view.get();
    WGPUBindGroupDescriptor group_desc{};
    group_desc.layout = g_present_layout.get();
    group_desc.entryCount = 3;
    group_desc.entries = entries;
    // Dropped when this function returns; the recorded commands keep the bind group alive as long
    // as they need it.
    Handle<WGPUBindGroup> group(wgpuDeviceCreateBindGroup(device.get(), &group_desc));

    WGPURenderPassColorAttachment color{};
    color.view = destination.view.get();
    // A 2D attachment must carry this marker; a real slice index is valid only for 3D views.
    color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    color.loadOp = WGPULoadOp_Clear;
    color.storeOp = WGPUStoreOp_Store;
    color.clearValue = {0, 0, 0, 0};
    WGPURenderPassDescriptor pass_desc{};
    pass_desc.label = string_view("Present resample render pass");
    pass_desc.colorAttachmentCount = 1;
    pass_desc.colorAttachments = &color;
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
    wgpuRenderPassEncoderSetPipeline(pass, g_present_pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, group.get(), 0, nullptr);
    wgpuRenderPassEncoderSetViewport(pass, 0, 0, static_cast<float>(destination.size.width),
                                     static_cast<float>(destination.size.height), 0.0f, 1.0f);
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass);
    // The pass encoder is a raw handle, as HandleTraits has no entry for its type, so it is
    // released by hand after the pass has ended.
    wgpuRenderPassEncoderRelease(pass);
}

// Any value other than kSamplerArea selects filtered sampling, so mode 7 is stored as 0.
void set_sampler_mode(uint32_t mode) {
    g_sampler_mode.exchange(mode == kSamplerArea ? kSamplerArea : kSamplerFiltered);
}
uint32_t get_sampler_mode() { return g_sampler_mode.load(); }

size_t copy_pipeline_count() { return g_copy_pipelines.size(); }

// Copy pipelines and their layout come back on demand afterwards, but the resample pipeline
// returns only through create_present_pipeline.
void release_present_pipelines() {
    g_copy_layout.reset();
    g_copy_pipelines.clear();
    g_present_layout.reset();
    g_present_pipeline.reset();
}

} // namespace vantor::gpu
