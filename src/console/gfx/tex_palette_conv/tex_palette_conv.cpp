/*
 * Draws a full-screen triangle that replaces each source texel's index with the palette colour it
 * selects. Three shader variants differ in how the index is read, and an operation's kind is the
 * position of its variant in the parallel arrays of pipelines and layouts. initialize builds the
 * variants and then the sampler, all held in one shared Resources; encode relies on that having
 * happened and records one render pass into the caller's encoder.
 */
#include "console/gfx/tex_palette_conv/tex_palette_conv.h"

#include <array>
#include <string>

#include "console/gpu/handle.h"
#include "console/log/log.h"

namespace vantor::gfx::tex_palette_conv {
namespace {

// One oversized triangle covers the whole target. Its corners reach clip coordinate 3 and -3 while
// uv runs to 2, so the visible square gets uv 0 to 1: clip (-1, 1) is uv (0, 0) and clip (1, -1)
// is uv (1, 1).
constexpr const char* kCommon = R"(struct VertexOutput {
  @builtin(position) pos: vec4f,
  @location(0) uv: vec2f,
};

var<private> positions: array<vec2f, 3> = array<vec2f, 3>(vec2f(-1.0, 1.0), vec2f(-1.0, -3.0), vec2f(3.0, 1.0));
var<private> uvs: array<vec2f, 3> = array<vec2f, 3>(vec2f(0.0, 0.0), vec2f(0.0, 2.0), vec2f(2.0, 0.0));

@vertex fn vs_main(@builtin(vertex_index) vi: u32) -> VertexOutput {
  var out: VertexOutput;
  out.pos = vec4f(positions[vi], 0.0, 1.0);
  out.uv = uvs[vi];
  return out;
}
)";

struct Variant {
    const char* label;
    // This and index_expr are pasted into the shader text; sample_type must describe the same
    // texture type, or pipeline creation fails validation.
    const char* texture_type;
    const char* index_expr;
    WGPUTextureSampleType sample_type;
};

// The order is what an operation's kind refers to, so rows can't be rearranged freely. Normalized
// sources are scaled back to an index: a texel of 1.0 selects entry 255 in the second row and
// entry 15 in the third.
constexpr std::array<Variant, 3> kVariants = {{
    {"TexPaletteConv Direct", "texture_2d<i32>", "texel.r", WGPUTextureSampleType_Sint},
    {"TexPaletteConv FromFloat8", "texture_2d<f32>", "i32(texel.r * 255.0)", WGPUTextureSampleType_UnfilterableFloat},
    {"TexPaletteConv FromFloat4", "texture_2d<f32>", "i32(texel.r * 15.0)", WGPUTextureSampleType_UnfilterableFloat},
}};

struct Resources {
    std::array<gpu::Handle<WGPURenderPipeline>, 3> pipelines;
    std::array<gpu::Handle<WGPUBindGroupLayout>, 3> layouts;
    gpu::Handle<WGPUSampler> sampler;
};

Resources& resources() {
    static Resources r;
    return r;
}

// The view doesn't copy the string, so the string must outlive the WebGPU call that reads it. That
// is why build keeps its labels and code in named locals.
WGPUStringView text(const std::string& s) { return WGPUStringView{s.data(), s.size()}; }

std::string program(const Variant& v) {
    // The common part is joined outside fmt::format, so its braces stay single, while literal
    // braces in the formatted part are doubled. With source and target both 4 wide, pixel 2 has uv
    // 0.625, times 4 is 2.5, and the floor loads texel 2. The palette is one row, so the index is
    // its x coordinate.
    return std::string(kCommon) + fmt::format(R"(
@group(0) @binding(0) var src_samp: sampler;
@group(0) @binding(1) var src: {};
@group(0) @binding(2) var tlut: texture_2d<f32>;

@fragment fn fs_main(in: VertexOutput) -> @location(0) vec4f {{
  let texSize = vec2f(textureDimensions(src));
  let coord = vec2i(floor(in.uv * texSize));
  let texel = textureLoad(src, coord, 0);
  let index = {};
  return textureLoad(tlut, vec2i(index, 0), 0);
}}
)",
                                              v.texture_type, v.index_expr);
}

void build(WGPUDevice device, size_t i) {
    const Variant& v = kVariants[i];
    std::string label = v.label;
    std::string layout_label = fmt::format("{} Bind Group Layout", v.label);
    std::array<WGPUBindGroupLayoutEntry, 3> entries{};
    for (uint32_t b = 0; b < 3; ++b) {
        entries[b].binding = b;
        entries[b].visibility = WGPUShaderStage_Fragment;
    }
    // WebGPU doesn't let a filtering sampler be used with unfilterable textures, so the slot is
    // declared non-filtering, matching the nearest sampler made in initialize.
    entries[0].sampler.type = WGPUSamplerBindingType_NonFiltering;
    entries[1].texture = {nullptr, v.sample_type, WGPUTextureViewDimension_2D, 0};
    entries[2].texture = {nullptr, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D, 0};
    WGPUBindGroupLayoutDescriptor bgl{nullptr, text(layout_label), entries.size(), entries.data()};
    gpu::Handle<WGPUBindGroupLayout> layout(wgpuDeviceCreateBindGroupLayout(device, &bgl));

    WGPUBindGroupLayout raw_layout = layout.get();
    WGPUPipelineLayoutDescriptor pld{};
    pld.bindGroupLayoutCount = 1;
    pld.bindGroupLayouts = &raw_layout;
    pld.immediateSize = 0;
    gpu::Handle<WGPUPipelineLayout> pipeline_layout(wgpuDeviceCreatePipelineLayout(device, &pld));

    std::string code = program(v);
    WGPUShaderSourceWGSL wgsl{{nullptr, WGPUSType_ShaderSourceWGSL}, text(code)};
    WGPUShaderModuleDescriptor smd{&wgsl.chain, text(label)};
    gpu::Handle<WGPUShaderModule> module(wgpuDeviceCreateShaderModule(device, &smd));

    WGPUColorTargetState target{};
    // Fixed for all three variants, so the destination's render view has to be RGBA8Unorm.
    target.format = WGPUTextureFormat_RGBA8Unorm;
    target.writeMask = WGPUColorWriteMask_All;
    WGPUFragmentState fragment{};
    fragment.module = module.get();
    fragment.entryPoint = WGPUStringView{"fs_main", WGPU_STRLEN};
    fragment.targetCount = 1;
    fragment.targets = &target;
    WGPURenderPipelineDescriptor rpd{};
    rpd.label = text(label);
    rpd.layout = pipeline_layout.get();
    rpd.vertex.module = module.get();
    rpd.vertex.entryPoint = WGPUStringView{"vs_main", WGPU_STRLEN};
    rpd.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    rpd.multisample.count = 1;
    rpd.multisample.mask = 0xFFFFFFFF;
    rpd.fragment = &fragment;
    resources().pipelines[i] = gpu::Handle<WGPURenderPipeline>(wgpuDeviceCreateRenderPipeline(device, &rpd));
    // The layout is kept beside its pipeline because encode needs it again to build a bind group.
    resources().layouts[i] = std::move(layout);
}

} // namespace

void initialize() {
    WGPUDevice device = gx::texture_runtime().device();
    if (device == nullptr) return;
    for (size_t i = 0; i < kVariants.size(); ++i) build(device, i);
    WGPUSamplerDescriptor sd{};
    sd.label = WGPUStringView{"TexPaletteConv Sampler", WGPU_STRLEN};
    sd.magFilter = WGPUFilterMode_Nearest;
    sd.minFilter = WGPUFilterMode_Nearest;
    sd.lodMinClamp = 0;
    sd.lodMaxClamp = 32;
    sd.maxAnisotropy = 1;
    // Made last, after the three builds. initialized tests only this handle, so with no device it
    // reports false.
    resources().sampler = gpu::Handle<WGPUSampler>(wgpuDeviceCreateSampler(device, &sd));
}

void shutdown() { resources() = Resources{}; }

bool initialized() { return resources().sampler.get() != nullptr; }

void encode(WGPUCommandEncoder encoder, const gx::PaletteConversionOp& op) {
    // The kind indexes arrays of three, so it is checked before any lookup. The source, palette
    // and destination are dereferenced without a test and must be set.
    if (op.kind > 2) log_fatal(modules::gfx_tex_palette_conv, "invalid palette conv variant {}", op.kind);
    Resources& r = resources();
    std::array<WGPUBindGroupEntry, 3> entries{};
    entries[0].binding = 0;
    entries[0].sampler = r.sampler.get();
    entries[1].binding = 1;
    entries[1].textureView = op.source->view.get();
    entries[2].binding = 2;
    entries[2].textureView = op.palette->view.get();
    WGPUBindGroupDescriptor bgd{nullptr, WGPUStringView{nullptr, 0}, r.layouts[op.kind].get(), entries.size(),
                                entries.data()};
    gpu::Handle<WGPUBindGroup> group(wgpuDeviceCreateBindGroup(gx::texture_runtime().device(), &bgd));

    WGPURenderPassColorAttachment color{};
    color.view = op.destination->render_view.get();
    color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    // The triangle covers the whole target, so the old contents needn't be loaded.
    color.loadOp = WGPULoadOp_Clear;
    color.storeOp = WGPUStoreOp_Store;
    color.clearValue = {0, 0, 0, 0};
    WGPURenderPassDescriptor pass_desc{};
    pass_desc.label = WGPUStringView{"TexPaletteConv Pass", WGPU_STRLEN};
    pass_desc.colorAttachmentCount = 1;
    pass_desc.colorAttachments = &color;
    // The runtime's pass-timing hook ("Palette convert") has no timestamp writes to give.
    pass_desc.timestampWrites = nullptr;
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
    wgpuRenderPassEncoderSetPipeline(pass, r.pipelines[op.kind].get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, group.get(), 0, nullptr);
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);
}

} // namespace vantor::gfx::tex_palette_conv
