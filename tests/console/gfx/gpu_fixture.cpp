/*
 * Brings the graphics runtime up on a real device for a test, records what it logs and reads
 * textures back afterwards. start() installs the configuration, creates the device and then hands
 * the runtime its hooks and services; TearDown() undoes this in reverse. When a draw needs a
 * pipeline, TestServices hashes the configuration with the target layout and builds on a miss, and
 * TestGx supplies the WGSL module and pipeline for GX configurations. Finished frames reach the
 * queue through submit(), and wait_idle() must run before results are read.
 */
#include "gpu_fixture.h"

#include "console/config/layer_config.h"
#include "console/gfx/output_layout.h"
#include "console/gfx/pipelines.h"
#include "console/gfx/recorder.h"
#include "console/gfx/render_worker.h"
#include "console/gpu/context.h"
#include "console/log/log.h"
#include "support/layer_texture.h"

#include <fmt/format.h>
#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vantor;
using namespace vantor::gfx;

namespace orv::test {

namespace {

// The text arrives with a length, so the string is built from both rather than relying on a
// terminator. Level 2 with text "abc" is stored as "2 abc".
void capture(int32_t level, const char*, const char* message, uint32_t length) {
    gpu_log().push_back(std::to_string(level) + " " + std::string(message, length));
    if (std::getenv("ORV_SHOW_LOG")) fprintf(stderr, "%s\n", gpu_log().back().c_str());
}

// Undoes as_config(): the reference is really a TestGxConfig behind the runtime's type. Any
// configuration that was not made by as_config() would be read with the wrong layout here.
const TestGxConfig& config_of(const gx::PipelineConfig& c) { return reinterpret_cast<const TestGxConfig&>(c); }

// Maps GX factor numbers to WebGPU. With dual-source blending the source alpha comes from the
// second fragment output, so 4 and 5 switch to the Src1 factors; values not listed become One.
WGPUBlendFactor factor(uint32_t gx_factor, bool dual) {
    switch (gx_factor) {
    case 0: return WGPUBlendFactor_Zero;
    case 1: return WGPUBlendFactor_One;
    case 4: return dual ? WGPUBlendFactor_Src1Alpha : WGPUBlendFactor_SrcAlpha;
    case 5: return dual ? WGPUBlendFactor_OneMinusSrc1Alpha : WGPUBlendFactor_OneMinusSrcAlpha;
    default: return WGPUBlendFactor_One;
    }
}

// Waits for a future on the layer's instance.
void wait(WGPUFuture future) {
    // The timeout is in nanoseconds, so a wait lasts at most five seconds.
    WGPUFutureWaitInfo info{future, 0};
    wgpuInstanceWaitAny(gpu::instance.get(), 1, &info, 5'000'000'000ull);
}

} // namespace

// One list for the whole process. start() empties it and TearDown() does not, so a test's lines,
// shutdown messages included, stay until the next start.
std::vector<std::string>& gpu_log() {
    static std::vector<std::string> lines;
    return lines;
}

gx::BlendInputs TestGx::blend_inputs(const gx::PipelineConfig& c) {
    const TestGxConfig& t = config_of(c);
    return {t.blend_mode, t.src_factor, t.dst_factor, t.dst_alpha, t.color_update, t.alpha_update, t.depth_update};
}

WGPUShaderModule TestGx::create_shader_module(const gx::PipelineConfig& c, const RenderTargetLayout&, uint8_t mode) {
    // Modes are recorded in build order, one entry per module, so a test can tell which shader
    // variants were requested.
    modes.push_back(mode);
    const TestGxConfig& t = config_of(c);
    std::string color = fmt::format("vec4f({}, {}, {}, {})", t.color[0], t.color[1], t.color[2], t.color[3]);
    std::string fragment;
    // Mode 2 splits the output: the stored colour gets alpha 1, while the original alpha goes to
    // the second blend source. For colour (1, 0, 0, 0.5) the target receives alpha 1 but blending
    // still weighs by 0.5. Mode 1 forces alpha to 1 with a single output, and other modes return
    // the colour unchanged.
    if (mode == 2) {
        fragment = fmt::format(
            "struct FragmentOutput {{\n  @location(0) @blend_src(0) color: vec4f,\n  @location(0) @blend_src(1) "
            "blend: vec4f,\n}};\n@fragment\nfn fs_main() -> FragmentOutput {{\n  var prev = {};\n  var out: "
            "FragmentOutput;\n  out.color = vec4f(prev.rgb, 1.0);\n  out.blend = prev;\n  return out;\n}}\n",
            color);
    } else {
        fragment =
            fmt::format("@fragment\nfn fs_main() -> @location(0) vec4f {{\n  var prev = {};\n{}  return prev;\n}}\n",
                        color, mode == 1 ? "    prev.a = 1.0;\n" : "");
    }
    // The three corners (-1, 1), (-1, -3) and (3, 1) cover all of clip space: the long edge is y =
    // x - 2, which just touches the corner (1, -1). The enable directive has to come first,
    // because WGSL allows it only ahead of the declarations.
    std::string source = fmt::format(
        "{}struct VertexOutput {{ @builtin(position) position: vec4f }};\n@vertex\nfn vs_main(@builtin(vertex_index) "
        "i: "
        "u32) -> VertexOutput {{\n  var p = array<vec2f, 3>(vec2f(-1.0, 1.0), vec2f(-1.0, -3.0), vec2f(3.0, 1.0));\n  "
        "var out: VertexOutput;\n  out.position = vec4f(p[i], {}, 1.0);\n  return out;\n}}\n{}",
        mode == 2 ? "enable dual_source_blending;\n" : "", t.z, fragment);
    WGPUShaderSourceWGSL wgsl{};
    wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
    // The descriptor only points into source, so the string must live until the module has been
    // created.
    wgsl.code = {source.data(), source.size()};
    WGPUShaderModuleDescriptor desc{};
    desc.nextInChain = &wgsl.chain;
    return wgpuDeviceCreateShaderModule(gpu::device.get(), &desc);
}

WGPURenderPipeline TestGx::create_pipeline(const gx::PipelineConfig& c, const RenderTargetLayout& layout,
                                           const gx::PipelineVariant& variant, WGPUShaderModule module,
                                           const char* label) {
    const TestGxConfig& t = config_of(c);
    SharedResources& s = shared_resources();
    WGPUBindGroupLayout groups[] = {s.static_layout.get(), s.uniform_layout.get()};
    WGPUPipelineLayoutDescriptor layout_desc{};
    layout_desc.bindGroupLayoutCount = 2;
    layout_desc.bindGroupLayouts = groups;
    // Asks for 64 bytes of immediate data, or less where the device limit is lower, since a larger
    // request would fail validation.
    layout_desc.immediateSize = std::min<uint32_t>(64, s.limits.maxImmediateSize);
    gpu::Handle<WGPUPipelineLayout> pipeline_layout(wgpuDeviceCreatePipelineLayout(gpu::device.get(), &layout_desc));
    bool dual = variant.mode == 2;
    // One and Zero replace the target colour; this stays in force unless blend mode 1 selects the
    // configured factors.
    WGPUBlendComponent color_blend{WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_Zero};
    if (t.blend_mode == 1)
        color_blend = {WGPUBlendOperation_Add, factor(t.src_factor, dual), factor(t.dst_factor, dual)};
    WGPUBlendState blend{color_blend, color_blend};
    // 0xFFFFFFFF means no destination alpha. Otherwise the stored alpha is the shader's alpha
    // times the blend constant's alpha, which is exactly the constant when the shader outputs 1,
    // as modes 1 and 2 do.
    if (t.dst_alpha != 0xFFFFFFFF)
        blend.alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_Constant, WGPUBlendFactor_Zero};
    WGPUColorTargetState target{};
    target.format = static_cast<WGPUTextureFormat>(layout.colors[0].format);
    target.blend = &blend;
    target.writeMask = write_mask(variant.color_write, variant.alpha_write);
    WGPUFragmentState fragment{};
    fragment.module = module;
    fragment.entryPoint = gpu::string_view("fs_main");
    fragment.targetCount = 1;
    fragment.targets = &target;
    WGPUDepthStencilState depth{};
    depth.format = static_cast<WGPUTextureFormat>(layout.depth_format);
    depth.depthWriteEnabled = variant.depth_write ? WGPUOptionalBool_True : WGPUOptionalBool_False;
    // The triangle passes whatever depth is already stored, so the test result depends only on
    // whether depth is written.
    depth.depthCompare = WGPUCompareFunction_Always;
    depth.stencilReadMask = depth.stencilWriteMask = 0xFFFFFFFF;
    WGPURenderPipelineDescriptor desc{};
    desc.label = gpu::string_view(label);
    desc.layout = pipeline_layout.get();
    desc.vertex.module = module;
    desc.vertex.entryPoint = gpu::string_view("vs_main");
    desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    // Format 0 means the target has no depth attachment, and the pipeline must then carry no depth
    // state.
    desc.depthStencil = layout.depth_format ? &depth : nullptr;
    desc.multisample.count = layout.sample_count;
    desc.multisample.mask = 0xFFFFFFFF;
    desc.fragment = &fragment;
    return wgpuDeviceCreateRenderPipeline(gpu::device.get(), &desc);
}

uint64_t TestServices::resolve_pipeline(const clear::PipelineConfig& config, const RenderTargetLayout& layout,
                                        uint8_t) {
    // Seeding with the layout hash gives one configuration a separate key per target layout. Bit 0
    // is set for clear pipelines and cleared for GX ones, so the two kinds cannot collide in the
    // shared map: a hash of 6 becomes 7 here and stays 6 there.
    uint64_t key = XXH3_64bits_withSeed(&config, sizeof(config), layout.hash) | 1;
    if (!compiled.count(key)) compiled[key] = create_clear_pipeline(config, layout);
    return key;
}

uint64_t TestServices::resolve_pipeline(const gx::PipelineConfig& config, const RenderTargetLayout& layout, uint8_t) {
    // Hashes sizeof(TestGxConfig) bytes, because that is the object behind the reference. The
    // priority is ignored: the pipeline is built before the key is returned.
    uint64_t key = XXH3_64bits_withSeed(&config, sizeof(TestGxConfig), layout.hash) & ~uint64_t(1);
    if (!compiled.count(key)) compiled[key] = create_gx_pipeline(config, layout);
    return key;
}

// On a miss, out is left as it was.
bool TestServices::find_compiled(uint64_t key, CompiledPipeline& out) {
    auto it = compiled.find(key);
    if (it == compiled.end()) return false;
    out = it->second;
    return true;
}

// Keeps bit 0 of the hash, unlike resolve_pipeline(), so the result is not a key into compiled.
uint64_t TestServices::hash_gx_config(const gx::PipelineConfig& config, uint64_t seed) {
    return XXH3_64bits_withSeed(&config, sizeof(TestGxConfig), seed);
}

bool GpuRuntimeTest::start(int32_t backend, uint32_t width, uint32_t height) {
    gpu_log().clear();
    VantorConfig config{};
    config.surface.surfaceKind = VANTOR_SURFACE_NONE;
    config.surface.surfaceWidth = width;
    config.surface.surfaceHeight = height;
    config.surface.surfaceScale = 1;
    config.sampleCount = samples_;
    config.cacheDirectory = cache_dir_.empty() ? nullptr : cache_dir_.c_str();
    config.anisotropyLimit = 16;
    config.logSink = &capture;
    config.minimumLogLevel = VANTOR_LOG_DEBUG;
    install_config(config);
    reset_output_layout(config.surface);
    // On failure nothing has been attached to the runtime and started_ stays false, so TearDown()
    // skips both shutdowns.
    if (!gpu::initialize(static_cast<VantorBackend>(backend), true)) return false;
    // Hooks and services are in place before the runtime initializes.
    gx::set_runtime_hooks(&gx_);
    set_services(installed_services_ ? installed_services_ : &services_);
    vantor::gfx::initialize();
    started_ = true;
    return true;
}

void GpuRuntimeTest::TearDown() {
    if (started_) {
        // The cached pipelines are device objects held by a fixture member that outlives
        // TearDown(), so they are released while the device still exists.
        services_.compiled.clear();
        vantor::gfx::shutdown();
        gpu::shutdown();
    }
    gx::set_runtime_hooks(nullptr);
    set_services(nullptr);
    set_log_sink(nullptr);
}

void GpuRuntimeTest::submit(WGPUCommandEncoder encoder, CompletionCallbacks callbacks) {
    WGPUCommandBufferDescriptor desc{};
    gpu::Handle<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder, &desc));
    WGPUCommandBuffer list[] = {commands.get()};
    wgpuQueueSubmit(gpu::queue.get(), 1, list);
    // The callbacks run once the commands are queued, which does not mean the GPU has finished
    // them.
    for (auto& callback : callbacks) callback();
}

void GpuRuntimeTest::wait_idle() {
    // The worker is drained first: the queue future covers only work submitted before it was
    // requested.
    render_worker::sync();
    WGPUQueueWorkDoneCallbackInfo info{};
    info.mode = WGPUCallbackMode_WaitAnyOnly;
    // The callback has nothing to do; completion is observed by waiting on the future.
    info.callback = [](WGPUQueueWorkDoneStatus, WGPUStringView, void*, void*) {};
    wait(wgpuQueueOnSubmittedWorkDone(gpu::queue.get(), info));
}

std::vector<uint8_t> GpuRuntimeTest::read_rgba8(WGPUTexture texture, uint32_t width, uint32_t height) {
    return read_layer_texture(texture, width, height, 4, WGPUTextureAspect_All);
}

std::vector<float> GpuRuntimeTest::read_depth(WGPUTexture texture, uint32_t width, uint32_t height) {
    std::vector<uint8_t> bytes = read_layer_texture(texture, width, height, 4, WGPUTextureAspect_DepthOnly);
    std::vector<float> out(size_t(width) * height);
    // Reinterprets each four-byte texel as one float, so the depth aspect must hold 32-bit floats.
    // A 32 by 32 texture gives 4096 bytes and 1024 values.
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

std::shared_ptr<TextureRef> GpuRuntimeTest::make_texture(uint32_t width, uint32_t height, WGPUTextureFormat format) {
    auto ref = std::make_shared<TextureRef>();
    WGPUTextureDescriptor desc{};
    // The usages allow one texture to be uploaded to, sampled, rendered to and read back.
    desc.usage = WGPUTextureUsage_CopyDst | WGPUTextureUsage_CopySrc | WGPUTextureUsage_TextureBinding |
                 WGPUTextureUsage_RenderAttachment;
    desc.dimension = WGPUTextureDimension_2D;
    desc.size = {width, height, 1};
    desc.format = format;
    desc.mipLevelCount = 1;
    desc.sampleCount = 1;
    ref->texture.reset(wgpuDeviceCreateTexture(gpu::device.get(), &desc));
    ref->view.reset(wgpuTextureCreateView(ref->texture.get(), nullptr));
    ref->width = width;
    ref->height = height;
    ref->format = format;
    return ref;
}

} // namespace orv::test
