/*
 * Builds the WebGPU objects that GX drawing needs from pipeline configurations. initialize creates
 * the shared layouts and the placeholder texture group, and it has to run with a device present
 * before pipelines or texture groups are made. A shader module is generated first and then handed
 * to create_pipeline, which adds the blend, depth and target state. Both sides depend on the one
 * fallback flag set by initialize, so the shader reads its per-draw record from the place the
 * pipeline layout provides.
 */
#include "console/gx/shader/pipeline.h"

#include <xxh_x86dispatch.h> // XXH3 through the widest vector unit of the machine

#include <cmath>
#include <mutex>
#include <set>
#include <string>

#include "console/gx/api_state.h"
#include "console/gx/log.h"
#include "console/gx/register_state.h"
#include "console/gx/shader/runtime.h"
#include "console/gx/shader/wgsl.h"

namespace vantor::gx {
namespace {

// WGPU_STRLEN marks the text as null-terminated. The view borrows it, so the string must outlive
// the call that receives the view.
WGPUStringView text(const char* s) { return WGPUStringView{s, WGPU_STRLEN}; }

// Owns one reference to each handle. There is no destructor, so release() has to run while the
// handles are still valid, and a copy would hold the same references without owning more.
struct Objects {
    WGPUBindGroupLayout texture_layout = nullptr;
    WGPUBindGroupLayout immediate_layout = nullptr;
    WGPUSampler empty_sampler = nullptr;
    WGPUTexture empty_texture = nullptr;
    WGPUTextureView empty_view = nullptr;
    WGPUBindGroup empty_group = nullptr;
    WGPUPipelineLayout layout = nullptr;
    // True when the per-draw record comes from a uniform buffer in group 3; only then is
    // immediate_layout set.
    bool immediate_fallback = false;

    // Drops the objects that use others before the ones they use, then resets the handles to null,
    // so a second call finds nothing to release.
    void release() {
        if (empty_group) wgpuBindGroupRelease(empty_group);
        if (layout) wgpuPipelineLayoutRelease(layout);
        if (empty_view) wgpuTextureViewRelease(empty_view);
        if (empty_texture) wgpuTextureRelease(empty_texture);
        if (empty_sampler) wgpuSamplerRelease(empty_sampler);
        if (immediate_layout) wgpuBindGroupLayoutRelease(immediate_layout);
        if (texture_layout) wgpuBindGroupLayoutRelease(texture_layout);
        *this = Objects();
    }
};
Objects g_objects;

// Warnings and failures reported once per value.
std::mutex g_once_mutex;
// Guarded by g_once_mutex. Warnings and pipeline failures share the set, and their key prefixes
// keep them apart.
std::set<std::string> g_reported;
// Logs only when the key was newly inserted. The lock ends before logging, so other threads do not
// wait on the output.
template <typename... Args>
void warn_once(const std::string& key, fmt::format_string<Args...> format, Args&&... args) {
    {
        std::lock_guard lock(g_once_mutex);
        if (!g_reported.insert(key).second) return;
    }
    log_at(kModuleGx, kWarning, format, std::forward<Args>(args)...);
}

// Factors 2 and 3 name the colour of the opposite side: 2 is the destination colour when used as
// source factor and the source colour when used as destination factor.
WGPUBlendFactor map_factor(uint32_t f, bool source) {
    switch (f) {
    case 0: return WGPUBlendFactor_Zero;
    case 1: return WGPUBlendFactor_One;
    case 2: return source ? WGPUBlendFactor_Dst : WGPUBlendFactor_Src;
    case 3: return source ? WGPUBlendFactor_OneMinusDst : WGPUBlendFactor_OneMinusSrc;
    case 4: return WGPUBlendFactor_SrcAlpha;
    case 5: return WGPUBlendFactor_OneMinusSrcAlpha;
    case 6: return WGPUBlendFactor_DstAlpha;
    case 7: return WGPUBlendFactor_OneMinusDstAlpha;
    default: log_fatal(kModuleGx, "invalid blend factor {}", f);
    }
}

// Takes the blending alpha from the second fragment output, so the alpha of the first output can
// hold a different value to be written. Factors without source alpha pass through unchanged.
WGPUBlendFactor dual_source(WGPUBlendFactor f) {
    if (f == WGPUBlendFactor_SrcAlpha) return WGPUBlendFactor_Src1Alpha;
    if (f == WGPUBlendFactor_OneMinusSrcAlpha) return WGPUBlendFactor_OneMinusSrc1Alpha;
    return f;
}

WGPUCullMode cull_mode(uint32_t mode) {
    switch (mode) {
    case 0: return WGPUCullMode_None;
    case 1: return WGPUCullMode_Front;
    case 2: return WGPUCullMode_Back;
    case 3: return WGPUCullMode_None; // drawn without any writes (the draw path skips these)
    default: log_fatal(kModuleGx, "unsupported cull mode {}", mode);
    }
}

} // namespace

// Can run again for a new device, because the old objects are released first. Without a device all
// handles stay null. The static and uniform group layouts are read from the runtime, so they must
// exist by then.
void initialize() {
    g_objects.release();
    BackendRuntime& rt = runtime();
    WGPUDevice device = rt.device();
    if (device == nullptr) return;

    std::array<WGPUBindGroupLayoutEntry, 16> entries{};
    // Texture map n uses binding 2n for its texture and 2n + 1 for its sampler, so map 3 has 6 and
    // 7. Both bind groups built below follow the same scheme.
    for (uint32_t n = 0; n < 8; ++n) {
        WGPUBindGroupLayoutEntry& t = entries[2 * n];
        t.binding = 2 * n;
        t.visibility = WGPUShaderStage_Fragment;
        t.texture.sampleType = WGPUTextureSampleType_Float;
        t.texture.viewDimension = WGPUTextureViewDimension_2D;
        WGPUBindGroupLayoutEntry& s = entries[2 * n + 1];
        s.binding = 2 * n + 1;
        s.visibility = WGPUShaderStage_Fragment;
        s.sampler.type = WGPUSamplerBindingType_Filtering;
    }
    WGPUBindGroupLayoutDescriptor ld{};
    ld.label = text("GX Texture Bind Group Layout");
    ld.entryCount = entries.size();
    ld.entries = entries.data();
    g_objects.texture_layout = wgpuDeviceCreateBindGroupLayout(device, &ld);

    WGPUSamplerDescriptor sd{};
    sd.label = text("Empty sampler");
    sd.lodMinClamp = 0;
    sd.lodMaxClamp = 32;
    sd.maxAnisotropy = 1;
    g_objects.empty_sampler = rt.sampler_cache_get(sd);

    WGPUTextureDescriptor td{};
    td.label = text("Empty texture");
    td.usage = WGPUTextureUsage_TextureBinding;
    td.dimension = WGPUTextureDimension_2D;
    td.size = {1, 1, 1};
    td.format = WGPUTextureFormat_RGBA8Unorm;
    td.mipLevelCount = 1;
    td.sampleCount = 1;
    // Nothing is uploaded; WebGPU clears new textures to zero, so sampling the placeholder gives 0
    // in all four channels.
    g_objects.empty_texture = wgpuDeviceCreateTexture(device, &td);
    WGPUTextureViewDescriptor vd{};
    vd.label = text("Empty texture view");
    vd.format = WGPUTextureFormat_RGBA8Unorm;
    vd.dimension = WGPUTextureViewDimension_2D;
    vd.mipLevelCount = 1;
    vd.arrayLayerCount = 1;
    vd.aspect = WGPUTextureAspect_All;
    vd.usage = WGPUTextureUsage_TextureBinding;
    g_objects.empty_view = wgpuTextureCreateView(g_objects.empty_texture, &vd);

    // A bind group must supply every binding of its layout, so all eight pairs get the
    // placeholder.
    std::array<WGPUBindGroupEntry, 16> group{};
    for (uint32_t n = 0; n < 8; ++n) {
        group[2 * n].binding = 2 * n;
        group[2 * n].textureView = g_objects.empty_view;
        group[2 * n + 1].binding = 2 * n + 1;
        group[2 * n + 1].sampler = g_objects.empty_sampler;
    }
    WGPUBindGroupDescriptor gd{};
    gd.label = text("GX Empty Texture Bind Group");
    gd.layout = g_objects.texture_layout;
    gd.entryCount = group.size();
    gd.entries = group.data();
    g_objects.empty_group = wgpuDeviceCreateBindGroup(device, &gd);

    // The position is the group index used by the shaders: 0 static, 1 uniform, 2 textures. The
    // fourth entry counts only in the fallback case below.
    std::array<WGPUBindGroupLayout, 4> groups{rt.static_bind_group_layout(), rt.uniform_bind_group_layout(),
                                              g_objects.texture_layout, nullptr};
    WGPUPipelineLayoutDescriptor pd{};
    pd.label = text("GX Pipeline Layout");
    pd.bindGroupLayouts = groups.data();
    pd.bindGroupLayoutCount = 3;
    // Exactly 64 bytes is enough for immediates; a device offering 32 gets the uniform buffer.
    g_objects.immediate_fallback = rt.max_immediate_size() < 64;
    if (g_objects.immediate_fallback) {
        WGPUBindGroupLayoutEntry e{};
        e.binding = 0;
        e.visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
        e.buffer.type = WGPUBufferBindingType_Uniform;
        // The offset is given when the group is bound, so one group can serve many records in the
        // same buffer.
        e.buffer.hasDynamicOffset = 1;
        e.buffer.minBindingSize = 64;
        WGPUBindGroupLayoutDescriptor il{};
        il.label = text("GX Immediate Bind Group Layout");
        il.entryCount = 1;
        il.entries = &e;
        g_objects.immediate_layout = wgpuDeviceCreateBindGroupLayout(device, &il);
        groups[3] = g_objects.immediate_layout;
        pd.bindGroupLayoutCount = 4;
    } else {
        pd.immediateSize = 64;
    }
    g_objects.layout = wgpuDeviceCreatePipelineLayout(device, &pd);
}

// Also puts the texture maps and palettes of the register state back to their initial values, so
// they keep nothing from before the release.
void release_layouts() {
    g_objects.release();
    RegisterState& s = register_state();
    RegisterState initial;
    s.texture_maps = initial.texture_maps;
    s.tluts = initial.tluts;
}

// These handles are borrowed from g_objects and last until the next initialize or release_layouts.
// They are null before initialization.
WGPUBindGroup empty_texture_bind_group() { return g_objects.empty_group; }
WGPUPipelineLayout gx_pipeline_layout() { return g_objects.layout; }
WGPUBindGroupLayout immediate_bind_group_layout() { return g_objects.immediate_layout; }
bool uses_immediate_fallback() { return g_objects.immediate_fallback; }

// Finds the colour target with role 1, which receives normals. The last match wins, and -1 means
// there is none. Only the first eight targets are looked at, the same limit as in create_pipeline.
int32_t normal_target_index(const TargetLayout& layout) {
    int32_t index = -1;
    for (uint32_t i = 0; i < std::min<uint32_t>(layout.color_count, 8); ++i) {
        if (layout.colors[i].role == 1) index = static_cast<int32_t>(i);
    }
    return index;
}

// Chains three hashes, each seeding the next, so a change in any input changes the seed of what
// follows. The configuration is hashed as raw bytes, so its padding must be zero.
uint64_t shader_hash(const ShaderConfig& config, int32_t normal_target, uint8_t alpha_mode) {
    uint64_t h = XXH3_64bits_withSeed(&config, sizeof(config), 0);
    uint8_t index[4];
    // Writes the index low byte first whatever the host order; -1 becomes four 0xFF bytes.
    for (int i = 0; i < 4; ++i) index[i] = static_cast<uint8_t>(static_cast<uint32_t>(normal_target) >> (8 * i));
    h = XXH3_64bits_withSeed(index, sizeof(index), h);
    return XXH3_64bits_withSeed(&alpha_mode, 1, h);
}

// The caller owns the result. The descriptors only borrow the source and label text, so both
// strings must stay alive until the create call returns. The hash in the label covers the same
// inputs that shape the source, apart from the immediate fallback.
WGPUShaderModule create_shader_module(const PipelineConfig& config, const TargetLayout& layout, uint8_t alpha_mode) {
    int32_t normal = normal_target_index(layout);
    std::string source = gfx::gx::build_shader_source(
        config.shaderConfig, alpha_mode, normal,
        g_objects.immediate_fallback ? gfx::gx::ImmediateSource::UniformGroup3 : gfx::gx::ImmediateSource::Immediate);
    std::string label = fmt::format("GX Shader {:x}", shader_hash(config.shaderConfig, normal, alpha_mode));
    WGPUShaderSourceWGSL wgsl{};
    wgsl.chain.sType = static_cast<WGPUSType>(2);
    wgsl.code = text(source.c_str());
    WGPUShaderModuleDescriptor desc{};
    desc.nextInChain = &wgsl.chain;
    desc.label = text(label.c_str());
    WGPUDevice device = runtime().device();
    return device ? wgpuDeviceCreateShaderModule(device, &desc) : nullptr;
}

// The ordering comparisons are swapped because depth is stored reversed, with nearer values
// larger: GX 3 (less or equal) becomes GreaterEqual. Equal, NotEqual, Never and Always do not
// depend on direction.
WGPUCompareFunction depth_compare(uint32_t f) {
    static constexpr WGPUCompareFunction kMap[] = {WGPUCompareFunction_Never,     WGPUCompareFunction_Greater,
                                                   WGPUCompareFunction_Equal,     WGPUCompareFunction_GreaterEqual,
                                                   WGPUCompareFunction_Less,      WGPUCompareFunction_NotEqual,
                                                   WGPUCompareFunction_LessEqual, WGPUCompareFunction_Always};
    if (f > 7) log_fatal(kModuleGx, "invalid depth fn {}", f);
    return kMap[f];
}

// Derives the blending of the first colour target. Alpha follows the colour equation unless a
// fixed destination alpha is set.
BlendResult blend_state(const PipelineConfig& c, uint8_t alpha_mode) {
    BlendResult r;
    WGPUBlendComponent& color = r.blend.color;
    color.operation = WGPUBlendOperation_Add;
    switch (c.blendMode) {
    case 0:
        color.srcFactor = WGPUBlendFactor_One;
        color.dstFactor = WGPUBlendFactor_Zero;
        break;
    case 1:
        color.srcFactor = map_factor(c.blendSrcFactor, true);
        color.dstFactor = map_factor(c.blendDstFactor, false);
        break;
    case 2:
        // Operation 0 writes zero and operation 5 keeps the destination, both of which blend
        // factors can express. Operation 3 is a true copy, so it is the one case in the last
        // branch that does not raise the fallback flag.
        if (c.logicOp == 0) {
            color.srcFactor = WGPUBlendFactor_Zero;
            color.dstFactor = WGPUBlendFactor_Zero;
        } else if (c.logicOp == 5) {
            color.srcFactor = WGPUBlendFactor_Zero;
            color.dstFactor = WGPUBlendFactor_One;
        } else {
            // Copy stands in for the operations blending cannot express.
            color.srcFactor = WGPUBlendFactor_One;
            color.dstFactor = WGPUBlendFactor_Zero;
            r.logic_fallback = c.logicOp != 3;
        }
        break;
    case 3:
        // Computes destination minus source: 0.75 in the target and 0.25 drawn leave 0.5.
        color.operation = WGPUBlendOperation_ReverseSubtract;
        color.srcFactor = WGPUBlendFactor_One;
        color.dstFactor = WGPUBlendFactor_One;
        break;
    default: log_fatal(kModuleGx, "unsupported blend mode {}", c.blendMode);
    }
    // Must come before the colour equation is copied to alpha, so that both use the second output.
    if (alpha_mode == 2) {
        color.srcFactor = dual_source(color.srcFactor);
        color.dstFactor = dual_source(color.dstFactor);
    }
    if (c.dstAlpha == 0xFFFFFFFFu) {
        r.blend.alpha = color;
    } else {
        // Writes source alpha times the blend constant. The constant is set on the render pass, so
        // the pipeline holds only the factor; a source alpha of 1.0 writes the constant unchanged.
        r.blend.alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_Constant, WGPUBlendFactor_Zero};
    }
    return r;
}

// The variant bytes are mode, colour write, alpha write and depth write, in that order. Returns
// null without a device or module. A validation failure is reported later through the callback, so
// a non-null result does not prove that the build succeeded. The caller owns the pipeline.
WGPURenderPipeline create_pipeline(const PipelineConfig& c, const TargetLayout& layout, const VariantBytes& variant,
                                   WGPUShaderModule module, const char* label) {
    WGPUDevice device = runtime().device();
    if (device == nullptr || module == nullptr) return nullptr;
    BlendResult blend = blend_state(c, variant[0]);
    if (blend.logic_fallback) {
        warn_once(fmt::format("logic {}", c.logicOp), "logic op {} is drawn as copy", c.logicOp);
    }
    // WebGPU cannot cull both faces, so cull mode 3 is expressed by turning off depth and all
    // colour writes.
    bool cull_all = c.cullMode == 3;

    WGPURenderPipelineDescriptor desc{};
    desc.label = text(label);
    desc.layout = g_objects.layout;
    desc.vertex.module = module;
    desc.vertex.entryPoint = text("vs_main");
    desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    desc.primitive.frontFace = WGPUFrontFace_CW;
    desc.primitive.cullMode = cull_mode(c.cullMode);

    WGPUDepthStencilState depth{};
    if (layout.depth_format != WGPUTextureFormat_Undefined) {
        depth.format = layout.depth_format;
        // With the depth test off nothing is written to depth either, even if the variant asks for
        // it; the comparison then lets every fragment pass.
        depth.depthWriteEnabled =
            (c.depthCompare && variant[3] && !cull_all) ? WGPUOptionalBool_True : WGPUOptionalBool_False;
        depth.depthCompare = c.depthCompare ? depth_compare(c.depthFunc) : WGPUCompareFunction_Always;
        depth.stencilReadMask = 0xFFFFFFFF;
        depth.stencilWriteMask = 0xFFFFFFFF;
        // The sign flips to match the reversed depth. Rounding goes away from zero so that a small
        // bias is not lost: 0.25 becomes -0.25 and then -1, while 0 stays 0.
        float bias = -c.depthBias;
        depth.depthBias = static_cast<int32_t>(bias < 0 ? std::floor(bias) : std::ceil(bias));
        depth.depthBiasSlopeScale = -c.depthBiasSlope;
        depth.depthBiasClamp = runtime().core_features() ? c.depthBiasClamp : 0.0f;
        // Left null when the target has no depth format. The state is a local, so it must stay in
        // scope until the pipeline is created.
        desc.depthStencil = &depth;
    }
    desc.multisample.count = layout.sample_count == 0 ? 1 : layout.sample_count;
    desc.multisample.mask = 0xFFFFFFFF;

    std::array<WGPUColorTargetState, 8> targets{};
    uint32_t count = std::min<uint32_t>(layout.color_count, 8);
    for (uint32_t i = 0; i < count; ++i) {
        targets[i].format = layout.colors[i].format;
        if (i == 0) {
            targets[i].blend = &blend.blend;
            uint32_t mask =
                (variant[1] ? WGPUColorWriteMask_Red | WGPUColorWriteMask_Green | WGPUColorWriteMask_Blue : 0) |
                (variant[2] ? WGPUColorWriteMask_Alpha : 0);
            targets[i].writeMask = cull_all ? 0 : mask;
        } else {
            // Normals are written only where depth is written too, so the two targets describe the
            // same surface. Other extra targets are left untouched.
            bool normals = layout.colors[i].role == 1 && c.depthCompare && variant[3] && !cull_all && variant[0] != 2;
            targets[i].writeMask = normals ? WGPUColorWriteMask_All : WGPUColorWriteMask_None;
        }
    }
    WGPUFragmentState fragment{};
    fragment.module = module;
    fragment.entryPoint = text("fs_main");
    fragment.targetCount = count;
    fragment.targets = targets.data();
    desc.fragment = &fragment;

    // The scope surrounds just the creation call, so a validation error caught here belongs to
    // this pipeline. Each push needs the matching pop below.
    wgpuDevicePushErrorScope(device, WGPUErrorFilter_Validation);
    WGPURenderPipeline pipeline = wgpuDeviceCreateRenderPipeline(device, &desc);
    struct Failure {
        std::string label;
    };
    WGPUPopErrorScopeCallbackInfo info{};
    // The callback may run at any time and on another thread, possibly after this function has
    // returned. It therefore gets its own copy of the label and takes the lock.
    info.mode = WGPUCallbackMode_AllowSpontaneous;
    info.callback = [](WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView message, void* userdata,
                       void*) {
        // Takes over the object allocated below, so it is freed on each way out, including the one
        // without an error.
        std::unique_ptr<Failure> failure(static_cast<Failure*>(userdata));
        if (status != WGPUPopErrorScopeStatus_Success || type == WGPUErrorType_NoError) return;
        // The message may be absent, null-terminated or counted, and it is copied accordingly.
        std::string text = message.data == nullptr         ? std::string()
                           : message.length == WGPU_STRLEN ? std::string(message.data)
                                                           : std::string(message.data, message.length);
        {
            std::lock_guard lock(g_once_mutex);
            if (!g_reported.insert("pipeline " + failure->label).second) return;
        }
        log_at(kModuleGx, kError, "{} failed to build: {}", failure->label, text);
    };
    info.userdata1 = new Failure{label ? label : ""};
    wgpuDevicePopErrorScope(device, info);
    return pipeline;
}

// Returns the cache key of the group for the textures the shader samples, directly or through
// indirect stages. 0 means that it samples none and no group is built.
uint64_t texture_bind_group(const ShaderInfo& info) {
    uint32_t used = info.sampledTextures | info.sampledIndTextures;
    if (used == 0) return 0;
    BackendRuntime& rt = runtime();
    std::array<WGPUBindGroupEntry, 16> entries{};
    std::array<WGPUSampler, 8> owned{};
    for (uint32_t n = 0; n < 8; ++n) {
        entries[2 * n].binding = 2 * n;
        entries[2 * n + 1].binding = 2 * n + 1;
        // Each pair starts with the placeholders. Unused maps and maps without a bound view keep
        // them, which still gives the layout all 16 entries.
        entries[2 * n].textureView = g_objects.empty_view;
        entries[2 * n + 1].sampler = g_objects.empty_sampler;
        if (((used >> n) & 1u) == 0) continue;
        WGPUTextureView view = rt.bound_texture_view(n);
        if (view == nullptr) continue;
        entries[2 * n].textureView = view;
        // This reference is ours to release. A null sampler leaves the placeholder in place beside
        // the real view.
        owned[n] = rt.bound_sampler(n);
        if (owned[n]) entries[2 * n + 1].sampler = owned[n];
    }
    WGPUBindGroupDescriptor desc{};
    desc.label = text("GX Texture Bind Group");
    desc.layout = g_objects.texture_layout;
    desc.entryCount = entries.size();
    desc.entries = entries.data();
    uint64_t key = rt.bind_group_cache_get(desc);
    // The descriptor points at these samplers, so they are released only after the cache lookup
    // has used them.
    for (WGPUSampler s : owned) {
        if (s) wgpuSamplerRelease(s);
    }
    return key;
}

// Applies a frame mode requested since the last call. -1 means no request and leaves the state
// alone; mode 0 turns the aspect flag on and any other mode turns it off.
void begin_frame() {
    int32_t mode = take_requested_frame_mode();
    if (mode == -1) return;
    register_state().frame_mode = static_cast<uint32_t>(mode);
    runtime().set_aspect_flag(mode == 0);
}

} // namespace vantor::gx
