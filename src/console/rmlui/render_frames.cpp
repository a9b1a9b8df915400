// The render interface's frame cycle: the base layer (cleared or seeded with the game frame),
// layer and target passes, their resumption, the shared stencil and fullscreen draws.
#include "console/gpu/context.h"
#include "console/gpu/present_pipelines.h"
#include "console/rmlui/gfx_recorder.h"
#include "console/rmlui/render_interface.h"

namespace vantor::rmlui {

namespace {
const char* const kPostprocessLabels[3] = {"RmlUi Postprocess A", "RmlUi Postprocess B", "RmlUi Postprocess C"};
// Layer count is compared too, since a difference in any of the three needs a new texture.
bool same_size(const WGPUExtent3D& a, const WGPUExtent3D& b) {
    return a.width == b.width && a.height == b.height && a.depthOrArrayLayers == b.depthOrArrayLayers;
}
} // namespace

// Resets the per-frame state and makes the target layer 0, but records no pass: the clear or seed
// waits for start_base_layer. The reference is added before the reset, so passing the view already
// held cannot free it in between.
void WebGPURenderInterface::begin_ui_frame(const gpu::TextureWithView& target, WGPUTextureView backdrop, bool seed) {
    if (backdrop) wgpuTextureViewAddRef(backdrop);
    backdrop_view_.reset(backdrop);
    frame_size = {target.size.width, target.size.height, 1};
    viewport_[0] = viewport_[1] = 0;
    viewport_[2] = float(frame_size.width);
    viewport_[3] = float(frame_size.height);
    viewport_[4] = 0;
    viewport_[5] = 1;
    // Index 0 is the base layer, so pushed layers start at 1, and the stack begins with the base
    // as its one entry.
    next_layer = 1;
    layer_stack.assign(1, 0);
    current_layer = 0;
    pass_open = base_started = false;
    frame_active = true;
    seed_from_backdrop = seed;
    clip_mask_enabled = false;
    stencil_reference = 0;
    if (layers.empty()) layers.emplace_back();
    // Targets of an unchanged size are reused, so this allocates only on the first frame and after
    // a resize.
    for (int i = 0; i < 3; ++i) ensure_target(postprocess[i], kPostprocessLabels[i], frame_size);
    layers[0].texture = target.texture;
    layers[0].view = target.view;
    layers[0].size = frame_size;
}

// Returns whether the base layer was started in this frame. False means the target was neither
// cleared nor seeded. The flag is read first because it is reset below.
bool WebGPURenderInterface::end_ui_frame() {
    const bool drawn = base_started;
    end_pass();
    layer_stack.clear();
    // Layer 0 belongs to the caller's target, so its handles are dropped between frames; the other
    // layers keep their textures.
    if (!layers.empty()) {
        layers[0].texture.reset();
        layers[0].view.reset();
    }
    frame_active = false;
    backdrop_view_.reset();
    base_started = false;
    seed_from_backdrop = false;
    return drawn;
}

// Starts the base layer at most once per frame, on first need. Without a seed, one pass clears
// colour and stencil. With one, a colour-only pass copies the game frame, and a second pass loads
// that result with a cleared stencil for the interface to draw on.
void WebGPURenderInterface::start_base_layer() {
    if (base_started || !frame_active || layers.empty() || !layers[0].view) return;
    base_started = true;
    if (!seed_from_backdrop) {
        open_layer_pass(0, WGPULoadOp_Clear, "RmlUi transparent base layer pass", true);
        return;
    }
    GfxRecorder& g = gfx();
    const uint64_t backdrop_group = g.texture_group(backdrop_view_.get());
    SeedUniforms seed{gpu::get_sampler_mode(), float(frame_size.width), float(frame_size.height), 0};
    BufferRange block = g.push_uniform(&seed, sizeof(seed));
    open_target_pass(layers[0].view.get(), WGPULoadOp_Clear, "RmlUi game frame copy pass");
    // Opening the pass applied the interface's scissor, which would crop the copied frame, so it
    // is widened to the full frame.
    g.set_scissor(0, 0, frame_size.width, frame_size.height);
    draw_fullscreen(backdrop_group,
                    filter_pipeline(FragmentProgram::Seed, VertexProgram::Fullscreen, PipelineBlend::None),
                    g.uniform_group(), block.offset, true, nullptr, false);
    open_layer_pass(0, WGPULoadOp_Load, "RmlUi base layer pass", true);
}

void WebGPURenderInterface::open_layer_pass(uint64_t layer, uint32_t color_load, const char* label,
                                            bool clear_stencil) {
    // Remembered so that resume_pass can return to this layer after filter passes. An index past
    // the list closes the open pass and opens none.
    current_layer = layer;
    end_pass();
    if (layer >= layers.size()) return;
    begin_pass(label, layers[layer].view.get(), color_load, true, clear_stencil ? WGPULoadOp_Clear : WGPULoadOp_Load);
}

// Leaves current_layer alone: a target pass is a detour from the layer, and it has no stencil.
void WebGPURenderInterface::open_target_pass(WGPUTextureView view, uint32_t color_load, const char* label) {
    end_pass();
    begin_pass(label, view, color_load, false, 0);
}

// Opens a pass of the frame's size (layer passes with the shared stencil), then records the
// viewport and the scissor.
void WebGPURenderInterface::begin_pass(const char* label, WGPUTextureView view, uint32_t color_load, bool with_stencil,
                                       uint32_t stencil_load) {
    PassDesc desc;
    desc.label = label;
    desc.color_view = view;
    desc.color_format = target_format;
    desc.color_load = color_load;
    if (with_stencil) {
        desc.stencil = true;
        desc.stencil_view = stencil_view_for(frame_size);
        desc.stencil_load = stencil_load;
    }
    desc.width = frame_size.width;
    desc.height = frame_size.height;
    gfx().begin_pass(desc);
    pass_open = true;
    // A new WebGPU pass starts with the default viewport and scissor, so both are recorded again.
    // The blur relies on this to get the full viewport back after a downsampling pass.
    gfx().set_viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3], viewport_[4], viewport_[5]);
    apply_scissor();
}

// Does nothing when no pass is open, so callers need not check first.
void WebGPURenderInterface::end_pass() {
    if (!pass_open) return;
    gfx().end_current_pass();
    pass_open = false;
}

// Starting the base layer may already open a pass, and then there is nothing left to do. Otherwise
// the current layer is reopened with colour and stencil loaded, so earlier drawing and the clip
// mask survive the interruption.
void WebGPURenderInterface::resume_pass(const char* label) {
    start_base_layer();
    if (pass_open || !frame_active) return;
    if (current_layer < layers.size() && layers[current_layer].view)
        open_layer_pass(current_layer, WGPULoadOp_Load, label, false);
}

// Recreates the target only when it has no view or its size changed. Without a device or with a
// zero dimension it stays empty, and the next call tries again because the view is null.
void WebGPURenderInterface::ensure_target(LayerTarget& target, const char* label, WGPUExtent3D size) {
    if (target.view && same_size(target.size, size)) return;
    target.size = size;
    target.texture.reset();
    target.view.reset();
    if (!gpu::device || size.width == 0 || size.height == 0) return;
    target.texture.reset(create_texture_2d(
        label, WGPUTextureUsage_CopySrc | WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment, size,
        target_format));
    target.view.reset(wgpuTextureCreateView(target.texture.get(), nullptr));
}

// One stencil serves all layer passes, recreated when the frame size changes. It returns null
// without a device or with a zero dimension.
WGPUTextureView WebGPURenderInterface::stencil_view_for(WGPUExtent3D size) {
    if (stencil_view_ && same_size(stencil_size_, size)) return stencil_view_.get();
    stencil_size_ = size;
    stencil_view_.reset();
    stencil_texture_.reset();
    if (!gpu::device || size.width == 0 || size.height == 0) return nullptr;
    WGPUTextureDescriptor desc{};
    desc.label = gpu::string_view("RmlUi Clip Mask Stencil");
    desc.usage = WGPUTextureUsage_RenderAttachment;
    desc.dimension = WGPUTextureDimension_2D;
    desc.size = size;
    desc.format = WGPUTextureFormat_Stencil8;
    desc.mipLevelCount = 1;
    desc.sampleCount = 1;
    stencil_texture_.reset(wgpuDeviceCreateTexture(gpu::device.get(), &desc));
    WGPUTextureViewDescriptor view{};
    view.label = gpu::string_view("RmlUi Clip Mask Stencil View");
    view.format = WGPUTextureFormat_Stencil8;
    view.dimension = WGPUTextureViewDimension_2D;
    view.mipLevelCount = WGPU_MIP_LEVEL_COUNT_UNDEFINED;
    view.arrayLayerCount = WGPU_ARRAY_LAYER_COUNT_UNDEFINED;
    view.aspect = WGPUTextureAspect_StencilOnly;
    stencil_view_.reset(wgpuTextureCreateView(stencil_texture_.get(), &view));
    return stencil_view_.get();
}

void WebGPURenderInterface::draw_fullscreen(uint64_t texture_group, uint64_t pipeline, uint64_t uniform_group,
                                            uint32_t uniform_offset, bool uses_uniform, const float* blend_constant,
                                            bool has_blend_constant) {
    if (!pass_open) return;
    DrawCommand draw;
    draw.pipeline = pipeline;
    draw.group1 = texture_group;
    draw.group2 = uniform_group;
    draw.group2_offset = uniform_offset;
    // Group 2 may hold a mask texture in place of a uniform buffer, and only the buffer takes a
    // dynamic offset.
    if (uniform_group && uses_uniform) draw.flags |= kGroup2DynamicOffset;
    draw.fullscreen = 1;
    // Three vertices make one triangle that covers the viewport, so no vertex or index range is
    // set.
    draw.vertex_count = 3;
    draw.stencil_reference = stencil_reference;
    if (blend_constant)
        for (int i = 0; i < 4; ++i) draw.blend_constant[i] = blend_constant[i];
    draw.has_blend_constant = has_blend_constant ? 1 : 0;
    gfx().push_draw(draw);
}

// The pass stays open afterwards; the next open_ call or end_pass closes it.
void WebGPURenderInterface::draw_fullscreen_into(uint64_t texture_group, WGPUTextureView view, uint32_t color_load,
                                                 uint64_t pipeline, const char* label, uint64_t uniform_group,
                                                 uint32_t uniform_offset, bool uses_uniform) {
    open_target_pass(view, color_load, label);
    draw_fullscreen(texture_group, pipeline, uniform_group, uniform_offset, uses_uniform, nullptr, false);
}

namespace {
// Sets each field except version, which keeps its default, so equal arguments give byte-identical
// configurations, as the raw comparison and hashing need.
PipelineConfig shorthand(uint32_t target_format, FragmentProgram fragment, VertexProgram vertex, StencilMode stencil,
                         PipelineBlend blend) {
    PipelineConfig c;
    c.shader = uint32_t(fragment);
    c.color_format = target_format;
    c.sample_count = 1;
    c.vertex = uint32_t(vertex);
    c.depth_stencil_format = WGPUTextureFormat_Stencil8;
    c.stencil = uint32_t(stencil);
    c.blend = uint32_t(blend);
    c.write_mask = 15;
    return c;
}
// Kinds 0 and 1 blend, 2 and 3 overwrite; the odd ones force the stencil test and ignore the
// stencil argument. Kind 2 with no stencil is the blur's plain copy, kind 0 the drop shadow's
// composite.
PipelineConfig kind_config(uint32_t format, FragmentProgram fragment, uint32_t kind, StencilMode stencil) {
    const bool test = kind == 1 || kind == 3;
    const bool blended = kind == 0 || kind == 1;
    return shorthand(format, fragment, VertexProgram::Fullscreen, test ? StencilMode::Test : stencil,
                     blended ? PipelineBlend::Premultiplied : PipelineBlend::None);
}
} // namespace

uint64_t WebGPURenderInterface::copy_pipeline(uint32_t kind, StencilMode stencil) {
    return gfx().resolve_pipeline(kind_config(target_format, FragmentProgram::Passthrough, kind, stencil));
}
uint64_t WebGPURenderInterface::matrix_pipeline(uint32_t kind, StencilMode stencil) {
    return gfx().resolve_pipeline(kind_config(target_format, FragmentProgram::ColorMatrix, kind, stencil));
}
// Returns the configuration without resolving it, so a caller can still change a field.
PipelineConfig WebGPURenderInterface::pipeline_config(FragmentProgram fragment, VertexProgram vertex,
                                                      StencilMode stencil, PipelineBlend blend) const {
    return shorthand(target_format, fragment, vertex, stencil, blend);
}
// Filter passes have no stencil attachment, hence the fixed StencilMode::None.
uint64_t WebGPURenderInterface::filter_pipeline(FragmentProgram fragment, VertexProgram vertex, PipelineBlend blend) {
    return gfx().resolve_pipeline(shorthand(target_format, fragment, vertex, StencilMode::None, blend));
}

} // namespace vantor::rmlui
