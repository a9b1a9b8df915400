/*
 * Creates the WebGPU objects behind the interface's draws and encodes recorded draws into a render
 * pass. initialize_pipeline fills one process-wide state with three bind group layouts and a
 * sampler, on which create_pipeline and the bind group functions build, so it has to run before
 * them and needs a device. Bind groups travel through draw records as cache ids, which encode_draw
 * turns back into groups. The runtime reaches all this through the hooks that connect_runtime
 * installs.
 */
#include "console/rmlui/pipeline.h"

#include "console/gfx/caches.h"
#include "console/gfx/encode.h"
#include "console/gfx/runtime.h"
#include "console/gfx/services.h"
#include "console/gpu/context.h"
#include "console/gpu/handle.h"
#include "console/rmlui/runtime_hooks.h"

#include <fmt/format.h>

#include <cstring>
#include <string>

namespace vantor::rmlui {

namespace {

// The frame layout is group 0 of every pipeline, while texture and uniform are chosen for groups 1
// and 2 according to the shader. The handles own their objects until release_pipeline.
struct PipelineState {
    gpu::Handle<WGPUBindGroupLayout> frame;
    gpu::Handle<WGPUBindGroupLayout> texture;
    gpu::Handle<WGPUBindGroupLayout> uniform;
    gpu::Handle<WGPUSampler> sampler;
};
PipelineState& state() {
    static PipelineState s;
    return s;
}

// The caller takes over the new layout. The entries are read during the call, so they may live on
// the caller's stack.
WGPUBindGroupLayout make_layout(const WGPUBindGroupLayoutEntry* entries, size_t count, const char* label) {
    WGPUBindGroupLayoutDescriptor desc{};
    desc.label = gpu::string_view(label);
    desc.entryCount = count;
    desc.entries = entries;
    return wgpuDeviceCreateBindGroupLayout(gpu::device.get(), &desc);
}

WGPUBindGroupLayoutEntry uniform_entry() {
    WGPUBindGroupLayoutEntry e{};
    e.binding = 0;
    e.visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
    e.buffer.type = WGPUBufferBindingType_Uniform;
    // One bind group spans the shared uniform buffer and each draw picks its slice by offset, so
    // setting such a group must supply exactly one offset.
    e.buffer.hasDynamicOffset = true;
    return e;
}

WGPUShaderModule make_module(const char* source, const char* label) {
    WGPUShaderSourceWGSL wgsl{};
    wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
    wgsl.code = gpu::string_view(source);
    WGPUShaderModuleDescriptor desc{};
    // The descriptor points at a local struct, which therefore has to stay alive until the create
    // call returns.
    desc.nextInChain = &wgsl.chain;
    desc.label = gpu::string_view(label);
    return wgpuDeviceCreateShaderModule(gpu::device.get(), &desc);
}

// Test draws where the stencil equals the reference, and Replace writes the reference wherever it
// draws. Intersect raises matching pixels by one: with reference 1, pixels at 1 become 2 and
// others stay, so a later Test with reference 2 passes only where both shapes overlap. Other modes
// ignore the stencil and leave it unchanged.
WGPUStencilFaceState stencil_face(uint32_t mode) {
    WGPUStencilFaceState face{};
    face.failOp = WGPUStencilOperation_Keep;
    face.depthFailOp = WGPUStencilOperation_Keep;
    switch (StencilMode(mode)) {
    case StencilMode::Test:
        face.compare = WGPUCompareFunction_Equal;
        face.passOp = WGPUStencilOperation_Keep;
        break;
    case StencilMode::Replace:
        face.compare = WGPUCompareFunction_Always;
        face.passOp = WGPUStencilOperation_Replace;
        break;
    case StencilMode::Intersect:
        face.compare = WGPUCompareFunction_Equal;
        face.passOp = WGPUStencilOperation_IncrementClamp;
        break;
    default:
        face.compare = WGPUCompareFunction_Always;
        face.passOp = WGPUStencilOperation_Keep;
        break;
    }
    return face;
}

// Returns a cache id rather than a group. It is 0 while the layouts do not exist, and encode_draw
// skips groups with that id.
uint64_t cached_group(WGPUBindGroupLayout layout, const WGPUBindGroupEntry* entries, size_t count) {
    if (!layout) return 0;
    WGPUBindGroupDescriptor desc{};
    desc.layout = layout;
    desc.entryCount = count;
    desc.entries = entries;
    return gfx::bind_group_cache_get(desc);
}

// Forwards the runtime's calls to the free functions. The rmlui:: qualifier is required, because
// inside the class the plain names would find these members instead.
class PipelineHooks final : public RuntimeHooks {
public:
    void initialize_pipeline() override { rmlui::initialize_pipeline(); }
    void release_pipeline() override { rmlui::release_pipeline(); }
    WGPURenderPipeline create_pipeline(const PipelineConfig& config) override { return rmlui::create_pipeline(config); }
    void encode_draw(const void* record, WGPURenderPassEncoder pass, const gfx::detail::RenderPass&) override {
        DrawCommand draw;
        // The record arrives as raw bytes, so it is copied out rather than cast, which avoids
        // relying on its alignment. DrawCommand must stay trivially copyable for this.
        std::memcpy(&draw, record, sizeof(draw));
        rmlui::encode_draw(draw, pass);
    }
};

} // namespace

// These getters lend their objects without passing ownership, and give null before initialization
// and after release.
WGPUBindGroupLayout frame_layout() { return state().frame.get(); }
WGPUBindGroupLayout texture_layout() { return state().texture.get(); }
WGPUBindGroupLayout uniform_layout() { return state().uniform.get(); }
WGPUSampler shared_sampler() { return state().sampler.get(); }

void initialize_pipeline() {
    PipelineState& s = state();
    // Uniforms at binding 0 and the sampler at 1; frame_bind_group has to fill the same bindings.
    WGPUBindGroupLayoutEntry frame_entries[2] = {uniform_entry(), {}};
    frame_entries[1].binding = 1;
    frame_entries[1].visibility = WGPUShaderStage_Fragment;
    frame_entries[1].sampler.type = WGPUSamplerBindingType_Filtering;
    s.frame.reset(make_layout(frame_entries, 2, "RmlUi Frame Bind Group Layout"));

    WGPUBindGroupLayoutEntry texture_entry{};
    texture_entry.binding = 0;
    texture_entry.visibility = WGPUShaderStage_Fragment;
    // The sampler filters linearly, which WebGPU allows only with a filterable float texture.
    texture_entry.texture.sampleType = WGPUTextureSampleType_Float;
    texture_entry.texture.viewDimension = WGPUTextureViewDimension_2D;
    texture_entry.texture.multisampled = false;
    s.texture.reset(make_layout(&texture_entry, 1, "RmlUi Texture Bind Group Layout"));

    WGPUBindGroupLayoutEntry uniform = uniform_entry();
    s.uniform.reset(make_layout(&uniform, 1, "RmlUi Uniform Bind Group Layout"));

    WGPUSamplerDescriptor sampler{};
    sampler.label = gpu::string_view("RmlUi Sampler");
    // Repeat makes coordinates outside 0 to 1 tile the texture.
    sampler.addressModeU = sampler.addressModeV = sampler.addressModeW = WGPUAddressMode_Repeat;
    sampler.magFilter = sampler.minFilter = WGPUFilterMode_Linear;
    sampler.mipmapFilter = WGPUMipmapFilterMode_Linear;
    sampler.lodMinClamp = 0;
    sampler.lodMaxClamp = 32;
    sampler.compare = WGPUCompareFunction_Undefined;
    sampler.maxAnisotropy = 1;
    s.sampler.reset(wgpuDeviceCreateSampler(gpu::device.get(), &sampler));
}

// Without the sampler and layouts the bind group functions return 0, so nothing can be bound until
// the next initialization.
void release_pipeline() {
    PipelineState& s = state();
    s.frame.reset();
    s.texture.reset();
    s.uniform.reset();
    s.sampler.reset();
}

// The caller owns the returned pipeline. The modules and the pipeline layout are released on
// return, as the pipeline keeps what it needs of them.
WGPURenderPipeline create_pipeline(const PipelineConfig& config) {
    PipelineState& s = state();
    gpu::Handle<WGPUShaderModule> vertex(make_module(vertex_source(config.vertex), "RmlUi Vertex Shader"));
    gpu::Handle<WGPUShaderModule> fragment(make_module(fragment_source(config.shader), "RmlUi Fragment Shader"));

    // The array has room for three groups, so bind_group_count must not exceed 3.
    WGPUBindGroupLayout groups[3] = {s.frame.get(), nullptr, nullptr};
    const uint32_t count = bind_group_count(config.shader);
    for (uint32_t i = 1; i < count; ++i)
        groups[i] = group_is_texture(config.shader, i) ? s.texture.get() : s.uniform.get();
    WGPUPipelineLayoutDescriptor layout_desc{};
    layout_desc.bindGroupLayoutCount = count;
    layout_desc.bindGroupLayouts = groups;
    gpu::Handle<WGPUPipelineLayout> layout(wgpuDeviceCreatePipelineLayout(gpu::device.get(), &layout_desc));

    WGPUVertexAttribute attributes[3]{};
    // The attributes follow the vertex layout in memory: two floats at byte 0, four colour bytes
    // at 8 and two floats at 12, making 8 + 4 + 8 = 20 bytes. Shader locations are not in that
    // order, since the colour is location 2.
    attributes[0] = {nullptr, WGPUVertexFormat_Float32x2, 0, 0};
    attributes[1] = {nullptr, WGPUVertexFormat_Unorm8x4, 8, 2};
    attributes[2] = {nullptr, WGPUVertexFormat_Float32x2, 12, 1};
    WGPUVertexBufferLayout buffer{};
    buffer.stepMode = WGPUVertexStepMode_Vertex;
    buffer.arrayStride = 20;
    buffer.attributeCount = 3;
    buffer.attributes = attributes;

    WGPURenderPipelineDescriptor desc{};
    std::string label = fmt::format("RmlUi Pipeline {}", config.shader);
    desc.label = gpu::string_view(label.c_str());
    desc.layout = layout.get();
    desc.vertex.module = vertex.get();
    desc.vertex.entryPoint = gpu::string_view("main");
    // Other vertex programs declare no vertex buffer, which suits the fullscreen draws that bind
    // none.
    if (config.vertex == uint32_t(VertexProgram::Geometry)) {
        desc.vertex.bufferCount = 1;
        desc.vertex.buffers = &buffer;
    }
    desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    desc.primitive.stripIndexFormat = WGPUIndexFormat_Undefined;
    desc.primitive.frontFace = WGPUFrontFace_CW;
    // With culling off and both stencil faces set alike, the winding of the triangles does not
    // matter.
    desc.primitive.cullMode = WGPUCullMode_None;

    WGPUDepthStencilState depth{};
    // A pipeline must match its pass's attachments, so draws in a pass with a stencil need a
    // nonzero mode even when they do not test it.
    if (config.stencil != 0) {
        depth.format = WGPUTextureFormat(config.depth_stencil_format);
        depth.depthWriteEnabled = WGPUOptionalBool_Undefined;
        depth.depthCompare = WGPUCompareFunction_Undefined;
        depth.stencilFront = depth.stencilBack = stencil_face(config.stencil);
        depth.stencilReadMask = 0xFF;
        depth.stencilWriteMask = 0xFF;
        desc.depthStencil = &depth;
    }
    desc.multisample.count = config.sample_count;
    desc.multisample.mask = 0xFFFFFFFF;
    desc.multisample.alphaToCoverageEnabled = false;

    WGPUBlendState blend{};
    // Blending for premultiplied colours: the source is added to the target times one minus source
    // alpha. A source of 0.5 with alpha 0.5 over 1.0 gives 0.5 + 0.5 = 1.0.
    blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha};
    blend.alpha = blend.color;
    WGPUColorTargetState target{};
    target.format = WGPUTextureFormat(config.color_format);
    // A null blend state makes the source overwrite the target.
    target.blend = config.blend == uint32_t(PipelineBlend::None) ? nullptr : &blend;
    target.writeMask = config.write_mask;
    WGPUFragmentState fragment_state{};
    fragment_state.module = fragment.get();
    fragment_state.entryPoint = gpu::string_view("main");
    fragment_state.targetCount = 1;
    fragment_state.targets = &target;
    desc.fragment = &fragment_state;
    return wgpuDeviceCreateRenderPipeline(gpu::device.get(), &desc);
}

uint64_t frame_bind_group() {
    PipelineState& s = state();
    gfx::SharedResources& shared = gfx::shared_resources();
    if (!s.sampler || !shared.uniform_buffer) return 0;
    WGPUBindGroupEntry entries[2]{};
    entries[0].binding = 0;
    entries[0].buffer = shared.uniform_buffer.get();
    // This is the size of the window that the dynamic offset moves through the buffer, not the
    // size of the buffer itself.
    entries[0].size = kFrameUniformBinding;
    entries[1].binding = 1;
    entries[1].sampler = s.sampler.get();
    return cached_group(s.frame.get(), entries, 2);
}

uint64_t texture_bind_group(WGPUTextureView view) {
    if (!view) return 0;
    WGPUBindGroupEntry entry{};
    entry.binding = 0;
    entry.textureView = view;
    return cached_group(state().texture.get(), &entry, 1);
}

uint64_t uniform_bind_group() {
    gfx::SharedResources& shared = gfx::shared_resources();
    if (!shared.uniform_buffer) return 0;
    WGPUBindGroupEntry entry{};
    entry.binding = 0;
    entry.buffer = shared.uniform_buffer.get();
    entry.size = kUniformGroupBinding;
    return cached_group(state().uniform.get(), &entry, 1);
}

// Encodes one recorded draw. If its pipeline is not compiled or the frame group cannot be found,
// the draw is dropped without an error.
void encode_draw(const DrawCommand& draw, WGPURenderPassEncoder pass) {
    gfx::CompiledPipeline compiled;
    if (!gfx::services().find_compiled(draw.pipeline, compiled) || !compiled.main) return;
    gfx::set_pipeline_cached(compiled.main.get(), pass);
    // The frame group is looked up at encoding time and not stored in the record, which carries
    // only the offset into it.
    gpu::Handle<WGPUBindGroup> frame(gfx::bind_group_cache_find(frame_bind_group()));
    if (!frame) return;
    wgpuRenderPassEncoderSetBindGroup(pass, 0, frame.get(), 1, &draw.uniform_offset);
    auto set_group = [&](uint32_t index, uint64_t id, uint32_t offset, uint32_t bit) {
        if (id == 0) return;
        gpu::Handle<WGPUBindGroup> group(gfx::bind_group_cache_find(id));
        if (!group) return;
        // The flag has to agree with the group's layout: uniform groups take one dynamic offset
        // and texture groups none, and WebGPU rejects any other count.
        if (draw.flags & bit)
            wgpuRenderPassEncoderSetBindGroup(pass, index, group.get(), 1, &offset);
        else
            wgpuRenderPassEncoderSetBindGroup(pass, index, group.get(), 0, nullptr);
    };
    set_group(1, draw.group1, draw.group1_offset, kGroup1DynamicOffset);
    set_group(2, draw.group2, draw.group2_offset, kGroup2DynamicOffset);
    if (draw.has_blend_constant) {
        WGPUColor c{draw.blend_constant[0], draw.blend_constant[1], draw.blend_constant[2], draw.blend_constant[3]};
        wgpuRenderPassEncoderSetBlendConstant(pass, &c);
    }
    // Set for each draw because the reference persists within a pass and would otherwise carry
    // over from the draw before.
    wgpuRenderPassEncoderSetStencilReference(pass, draw.stencil_reference);
    // Fullscreen draws use no vertex or index buffer, so they end here.
    if (draw.fullscreen) {
        wgpuRenderPassEncoderDraw(pass, draw.vertex_count, 1, 0, 0);
        return;
    }
    gfx::SharedResources& shared = gfx::shared_resources();
    // The buffers are shared by many draws, and binding them at this draw's offsets lets its
    // indices count from its own first vertex. First index and base vertex can then both be 0.
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, shared.vertex_buffer.get(), draw.vertices.offset, draw.vertices.size);
    wgpuRenderPassEncoderSetIndexBuffer(pass, shared.index_buffer.get(), WGPUIndexFormat_Uint32, draw.indices.offset,
                                        draw.indices.size);
    wgpuRenderPassEncoderDrawIndexed(pass, draw.index_count, 1, 0, 0, 0);
}

void connect_runtime() {
    // Static because the runtime is given only a pointer, so the object must outlive this call.
    static PipelineHooks hooks;
    set_runtime_hooks(&hooks);
}

} // namespace vantor::rmlui
