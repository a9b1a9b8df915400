/*
 * Builds two kinds of render pipeline for a given target layout: a clear that covers the target
 * with one triangle, and the GX draws. The clear generates WGSL to match the layout and takes its
 * colour from the blend constant and its depth from the viewport, so neither value is baked into
 * the pipeline. For GX, a planning step picks one pipeline or a split pair from the blend inputs,
 * and the runtime hooks then build a shader module and a pipeline for each planned variant. A
 * failed build gives an empty result, not half a pair.
 */
#include "console/gfx/pipelines.h"

#include "console/gpu/context.h"
#include "console/gpu/handle.h"

#include <fmt/format.h>
#include <xxh_x86dispatch.h> // XXH3 through the widest vector unit of the machine

namespace vantor::gfx {

namespace {
constexpr uint32_t kBlendModeBlend = 1;
constexpr uint32_t kFactorSrcAlpha = 4, kFactorInvSrcAlpha = 5;

// One oversized triangle covers the clip square: its long edge runs from (-1, -3) to (3, 1) and
// passes exactly through the corner (1, -1). Position z is 0, so the depth written is the minimum
// depth of the viewport set at draw time.
constexpr const char* kClearVertex = R"(struct VertexOutput {
    @builtin(position) position: vec4f,
};
var<private> positions: array<vec2f, 3> = array<vec2f, 3>(vec2f(-1.0, 1.0), vec2f(-1.0, -3.0), vec2f(3.0, 1.0));
@vertex
fn vs_main(@builtin(vertex_index) index: u32) -> VertexOutput {
    var out: VertexOutput;
    out.position = vec4f(positions[index], 0.0, 1.0);
    return out;
}
)";
} // namespace

WGPUColorWriteMask write_mask(bool color, bool alpha) {
    if (color && alpha) return WGPUColorWriteMask_All;
    if (color) return WGPUColorWriteMask_Red | WGPUColorWriteMask_Green | WGPUColorWriteMask_Blue;
    if (alpha) return WGPUColorWriteMask_Alpha;
    return WGPUColorWriteMask_None;
}

// With colour and depth set and a second target of kind 1, the output struct holds color at
// location 0 and normal1 at location 1. With nothing to write, fs_main is emitted without a return
// value.
std::string clear_shader_source(const clear::PipelineConfig& config, const RenderTargetLayout& layout) {
    std::string fields, statements;
    if (config.color || config.alpha) {
        fields += fmt::format("    @location({}) color: vec4f,\n", 0);
        statements += "    out.color = vec4f(1.0);\n";
    }
    if (config.depth)
        for (uint32_t i = 0; i < layout.color_count; ++i)
            if (layout.colors[i].kind == 1) {
                // The location is the target's index in the layout, so the zero lands in that same
                // target. create_clear_pipeline opens the write mask by the same test on depth and
                // kind.
                fields += fmt::format("    @location({0}) normal{0}: vec4f,\n", i);
                statements += fmt::format("    out.normal{} = vec4f(0.0);\n", i);
            }
    std::string fragment =
        fields.empty() ? std::string("\n@fragment\nfn fs_main() {\n}\n")
                       : fmt::format("\nstruct FragmentOutput {{\n{0}}};\n@fragment\nfn fs_main() -> FragmentOutput "
                                     "{{\n    var out: FragmentOutput;\n{1}    return out;\n}}\n",
                                     fields, statements);
    return kClearVertex + fragment;
}

CompiledPipeline create_clear_pipeline(const clear::PipelineConfig& config, const RenderTargetLayout& layout) {
    WGPUDevice device = gpu::device.get();
    if (!device) return {};
    std::string source = clear_shader_source(config, layout);
    WGPUShaderSourceWGSL wgsl{};
    wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
    // The descriptor only points into source, so the string must outlive the module creation call.
    wgsl.code = {source.data(), source.size()};
    WGPUShaderModuleDescriptor module_desc{};
    module_desc.nextInChain = &wgsl.chain;
    module_desc.label = gpu::string_view("EFB Clear Module");
    gpu::Handle<WGPUShaderModule> module(wgpuDeviceCreateShaderModule(device, &module_desc));
    // The layout has no bind groups because the shader reads no resources.
    WGPUPipelineLayoutDescriptor layout_desc{};
    gpu::Handle<WGPUPipelineLayout> pipeline_layout(wgpuDeviceCreatePipelineLayout(device, &layout_desc));

    // The shader outputs 1.0 and the source factor is the blend constant, so the result is 1.0 *
    // constant + 0 * destination. One pipeline can therefore clear to different colours.
    WGPUBlendState blend{{WGPUBlendOperation_Add, WGPUBlendFactor_Constant, WGPUBlendFactor_Zero},
                         {WGPUBlendOperation_Add, WGPUBlendFactor_Constant, WGPUBlendFactor_Zero}};
    WGPUColorTargetState targets[kMaxColorTargets]{};
    uint32_t count = std::min(layout.color_count, kMaxColorTargets);
    for (uint32_t i = 0; i < count; ++i) {
        targets[i].format = static_cast<WGPUTextureFormat>(layout.colors[i].format);
        // A closed mask keeps a target's contents, and WebGPU needs it closed where the fragment
        // shader has no output for that target.
        targets[i].writeMask =
            config.depth && layout.colors[i].kind == 1 ? WGPUColorWriteMask_All : WGPUColorWriteMask_None;
    }
    // The first target takes its mask from the colour and alpha flags, replacing what the loop
    // gave it.
    if (count > 0) {
        targets[0].blend = &blend;
        targets[0].writeMask = write_mask(config.color, config.alpha);
    }
    WGPUFragmentState fragment{};
    fragment.module = module.get();
    fragment.entryPoint = gpu::string_view("fs_main");
    fragment.targetCount = count;
    fragment.targets = targets;
    WGPUDepthStencilState depth{};
    // The depth state must match the pass's attachment even when depth is not cleared, so that
    // case only turns the write off. The Always comparison lets the clear replace whatever depth
    // is stored.
    if (layout.depth_format) {
        depth.format = static_cast<WGPUTextureFormat>(layout.depth_format);
        depth.depthWriteEnabled = config.depth ? WGPUOptionalBool_True : WGPUOptionalBool_False;
        depth.depthCompare = WGPUCompareFunction_Always;
        depth.stencilReadMask = 0xFFFFFFFF;
        depth.stencilWriteMask = 0xFFFFFFFF;
    }
    WGPURenderPipelineDescriptor desc{};
    std::string label = fmt::format("EFB Clear Pipeline (color {}, alpha {}, depth {})", bool(config.color),
                                    bool(config.alpha), bool(config.depth));
    desc.label = gpu::string_view(label.c_str());
    desc.layout = pipeline_layout.get();
    desc.vertex.module = module.get();
    desc.vertex.entryPoint = gpu::string_view("vs_main");
    desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    desc.depthStencil = layout.depth_format ? &depth : nullptr;
    desc.multisample.count = layout.sample_count ? layout.sample_count : 1;
    desc.multisample.mask = 0xFFFFFFFF;
    desc.fragment = &fragment;
    CompiledPipeline result;
    result.main.reset(wgpuDeviceCreateRenderPipeline(device, &desc));
    return result;
}

// Example: all updates on, blend mode 1, factors 4 and 5, dst_alpha 128. With dual-source blending
// and one target, main becomes {2, 1, 1, 1}. Without it the draw splits into prepass {1, 0, 1, 0}
// and main {0, 1, 0, 1}.
GxVariantPlan plan_gx_variants(const gx::BlendInputs& in, uint32_t color_count, bool dual_source) {
    GxVariantPlan plan;
    plan.main = {0, uint8_t(in.color_update), uint8_t(in.alpha_update), uint8_t(in.depth_update)};
    if (!in.alpha_update || in.dst_alpha == 0 || in.dst_alpha == 0xFFFFFFFF) return plan;
    bool reads_src_alpha = in.src_factor == kFactorSrcAlpha || in.src_factor == kFactorInvSrcAlpha ||
                           in.dst_factor == kFactorSrcAlpha || in.dst_factor == kFactorInvSrcAlpha;
    // If blending does not use the source alpha, a single pipeline is enough and only the shader
    // mode changes.
    if (!in.color_update || in.blend_mode != kBlendModeBlend || !reads_src_alpha) {
        plan.main.mode = 1;
        return plan;
    }
    // WebGPU allows dual-source blending with a single colour target only, so more targets fall
    // through to the split.
    if (dual_source && color_count == 1) {
        plan.main.mode = 2;
        return plan;
    }
    plan.split = true;
    plan.prepass = {1, 0, 1, 0};
    // Alpha belongs to the prepass in a split, so the main variant must not write it again. Colour
    // and depth stay with main.
    plan.main.alpha_write = 0;
    return plan;
}

gpu::Handle<WGPURenderPipeline> create_gx_pipeline_variant(const gx::PipelineConfig& config,
                                                           const RenderTargetLayout& layout, uint64_t label_hash,
                                                           const gx::PipelineVariant& variant, const char* name) {
    gx::RuntimeHooks& hooks = gx::runtime_hooks();
    gpu::Handle<WGPUShaderModule> module(hooks.create_shader_module(config, layout, variant.mode));
    std::string label = fmt::format("GX Pipeline {:x} {}", label_hash, name);
    // The module handle and the label live until the hook returns, so the hook can use both while
    // it creates the pipeline.
    return gpu::Handle<WGPURenderPipeline>(hooks.create_pipeline(config, layout, variant, module.get(), label.c_str()));
}

CompiledPipeline create_gx_pipeline(const gx::PipelineConfig& config, const RenderTargetLayout& layout) {
    uint64_t seed = services().hash_gx_config(config, 1);
    // The configuration's hash seeds the hash of the layout, so the label depends on both. Here it
    // serves only to name the pipelines.
    uint64_t label_hash = XXH3_64bits_withSeed(&layout.hash, sizeof(layout.hash), seed);
    GxVariantPlan plan = plan_gx_variants(gx::runtime_hooks().blend_inputs(config), layout.color_count,
                                          gpu::capabilities.dualSourceBlending);
    CompiledPipeline result;
    if (plan.split) {
        result.prepass = create_gx_pipeline_variant(config, layout, label_hash, plan.prepass, "alpha");
        // A split draw needs both pipelines, so a failure of either one returns an empty result.
        if (!result.prepass) return {};
    }
    result.main = create_gx_pipeline_variant(config, layout, label_hash, plan.main, "main");
    if (!result.main) return {};
    return result;
}

} // namespace vantor::gfx
