// Clip masks on the shared stencil buffer, and layers: push, pop, composite (direct, through a
// mask image, through one folded colour matrix or through the filter chain) and saving a layer
// as a texture or a mask image.
#include "console/gpu/context.h"
#include "console/log/log.h"
#include "console/rmlui/gfx_recorder.h"
#include "console/rmlui/render_interface.h"

#include <algorithm>
#include <cstring>

namespace vantor::rmlui {

namespace {

const CompiledFilter* filter_of(Rml::CompiledFilterHandle handle) {
    return reinterpret_cast<const CompiledFilter*>(handle);
}
} // namespace

void WebGPURenderInterface::update_quad() {
    const Rml::Vector2i size{std::max(viewport_width, 1), std::max(viewport_height, 1)};
    if (quad_geometry && quad_size == size) return;
    if (quad_geometry) ReleaseGeometry(quad_geometry);
    const float w = float(size.x), h = float(size.y);
    const Rml::ColourbPremultiplied white(255, 255, 255, 255);
    const Rml::Vertex vertices[4] = {
        {{0, 0}, white, {0, 0}}, {{w, 0}, white, {0, 0}}, {{w, h}, white, {0, 0}}, {{0, h}, white, {0, 0}}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    quad_geometry = CompileGeometry(vertices, indices);
    quad_size = size;
}

// Writes the stencil only.
PipelineConfig WebGPURenderInterface::mask_write_config(StencilMode mode) const {
    PipelineConfig c =
        pipeline_config(FragmentProgram::Texture, VertexProgram::Geometry, mode, PipelineBlend::Premultiplied);
    c.write_mask = 0;
    return c;
}

void WebGPURenderInterface::EnableClipMask(bool enable) {
    clip_mask_enabled = enable;
    if (!enable) stencil_reference = 0;
}

void WebGPURenderInterface::RenderToClipMask(Rml::ClipMaskOperation operation, Rml::CompiledGeometryHandle geometry,
                                             Rml::Vector2f translation) {
    resume_pass("RmlUi resumed clip mask layer pass");
    if (!pass_open) return;
    update_quad();
    GfxRecorder& g = gfx();
    const uint64_t set = g.resolve_pipeline(mask_write_config(StencilMode::Replace));
    const auto* shape = reinterpret_cast<const CompiledGeometry*>(geometry);
    auto fill = [&](uint32_t value) {
        const Rml::Matrix4f saved = transform;
        transform = Rml::Matrix4f::Identity();
        stencil_reference = value;
        draw_geometry(reinterpret_cast<const CompiledGeometry*>(quad_geometry), {0, 0}, nullptr, set, {}, nullptr);
        transform = saved;
    };
    switch (operation) {
    case Rml::ClipMaskOperation::Set:
        fill(0);
        stencil_reference = 1;
        draw_geometry(shape, translation, nullptr, set, {}, nullptr);
        break;
    case Rml::ClipMaskOperation::SetInverse:
        fill(1);
        stencil_reference = 0;
        draw_geometry(shape, translation, nullptr, set, {}, nullptr);
        stencil_reference = 1;
        break;
    case Rml::ClipMaskOperation::Intersect:
        if (stencil_reference >= 255) {
            log_at(modules::rmlui_render, VANTOR_LOG_WARNING,
                   "RmlUi clip mask nesting exceeded stencil capacity; further nested clipping may be incorrect");
            return;
        }
        draw_geometry(shape, translation, nullptr, g.resolve_pipeline(mask_write_config(StencilMode::Intersect)), {},
                      nullptr);
        ++stencil_reference;
        break;
    default: break;
    }
}

Rml::LayerHandle WebGPURenderInterface::PushLayer() {
    start_base_layer();
    const uint64_t index = next_layer++;
    if (index >= layers.size()) layers.resize(index + 1);
    ensure_target(layers[index], "RmlUi Layer", frame_size);
    layer_stack.push_back(index);
    open_layer_pass(index, WGPULoadOp_Clear, "RmlUi pushed layer pass", false);
    return Rml::LayerHandle(index);
}

void WebGPURenderInterface::PopLayer() {
    if (layer_stack.size() < 2) {
        log_at(modules::rmlui_render, VANTOR_LOG_WARNING, "RmlUi requested PopLayer with no pushed layer");
        return;
    }
    layer_stack.pop_back();
    end_pass();
    current_layer = layer_stack.back();
}

void WebGPURenderInterface::CompositeLayers(Rml::LayerHandle source, Rml::LayerHandle destination,
                                            Rml::BlendMode blend_mode,
                                            Rml::Span<const Rml::CompiledFilterHandle> filters) {
    if (source >= layers.size() || destination >= layers.size()) {
        log_at(modules::rmlui_render, VANTOR_LOG_WARNING,
               "RmlUi requested composite with invalid layer handles: {} -> {}", uint64_t(source),
               uint64_t(destination));
        return;
    }
    start_base_layer();
    const uint64_t top = layer_stack.empty() ? 0 : layer_stack.back();
    std::vector<const CompiledFilter*> effective;
    for (Rml::CompiledFilterHandle h : filters)
        if (const CompiledFilter* f = filter_of(h); f && !is_noop(*f)) effective.push_back(f);

    const bool replace = blend_mode == Rml::BlendMode::Replace;
    const uint32_t kind = (clip_mask_enabled ? 1 : 0) + (replace ? 2 : 0);
    GfxRecorder& g = gfx();
    const uint64_t composite = copy_pipeline(kind, StencilMode::Ignore);
    auto source_group = [&] { return g.texture_group(layers[source].view.get()); };
    Rml::Matrix4f matrix;
    float opacity = 1;

    if (source != destination && effective.empty()) {
        open_layer_pass(destination, WGPULoadOp_Load, "RmlUi layer direct composite pass", false);
        draw_fullscreen(source_group(), composite, 0, 0, false, nullptr, false);
    } else if (source != destination && effective.size() == 1 &&
               effective[0]->kind == uint32_t(FilterKind::MaskImage) && effective[0]->mask) {
        const PipelineConfig c = pipeline_config(FragmentProgram::Mask, VertexProgram::Fullscreen, clip_stencil(),
                                                 replace ? PipelineBlend::None : PipelineBlend::Premultiplied);
        open_layer_pass(destination, WGPULoadOp_Load, "RmlUi mask composite pass", false);
        draw_fullscreen(source_group(), g.resolve_pipeline(c), g.texture_group(effective[0]->mask->view.get()), 0,
                        false, nullptr, false);
    } else if (source != destination && fold_simple_filters(effective, matrix, opacity)) {
        SimpleFilterUniforms block{};
        std::memcpy(block.matrix, matrix.data(), sizeof(block.matrix));
        block.opacity[0] = opacity;
        const BufferRange range = g.push_uniform(&block, sizeof(block));
        open_layer_pass(destination, WGPULoadOp_Load, "RmlUi simple filter composite pass", false);
        draw_fullscreen(source_group(), matrix_pipeline(kind, StencilMode::Ignore), g.uniform_group(), range.offset,
                        true, nullptr, false);
    } else {
        draw_fullscreen_into(source_group(), postprocess[0].view.get(), WGPULoadOp_Clear,
                             copy_pipeline(2, StencilMode::None), "RmlUi layer copy pass", 0, 0, false);
        const uint32_t result = render_filters(effective);
        open_layer_pass(destination, WGPULoadOp_Load, "RmlUi layer composite pass", false);
        draw_fullscreen(g.texture_group(postprocess[result].view.get()), composite, 0, 0, false, nullptr, false);
    }
    if (destination != top) {
        end_pass();
        current_layer = top;
    }
}

Rml::TextureHandle WebGPURenderInterface::SaveLayerAsTexture() {
    if (!frame_active) {
        log_at(modules::rmlui_render, VANTOR_LOG_WARNING, "RmlUi requested SaveLayerAsTexture outside a frame");
        return 0;
    }
    const Rml::Rectanglei& r = scissor_region;
    if (r.Right() < r.Left() || r.Bottom() < r.Top()) {
        log_at(modules::rmlui_render, VANTOR_LOG_WARNING,
               "RmlUi requested SaveLayerAsTexture without a valid scissor region");
        return 0;
    }
    start_base_layer();
    const uint64_t layer = layer_stack.empty() ? current_layer : layer_stack.back();
    if (layer >= layers.size() || !layers[layer].texture) {
        log_at(modules::rmlui_render, VANTOR_LOG_WARNING,
               "RmlUi requested SaveLayerAsTexture with invalid layer handle {}", layer);
        return 0;
    }
    const int32_t fw = int32_t(frame_size.width), fh = int32_t(frame_size.height);
    const int32_t x0 = std::clamp(r.Left(), 0, fw), y0 = std::clamp(r.Top(), 0, fh);
    const int32_t x1 = std::clamp(r.Right(), x0, std::max(fw, x0)), y1 = std::clamp(r.Bottom(), y0, std::max(fh, y0));
    if (x1 <= x0 || y1 <= y0) return 0;
    const uint32_t w = uint32_t(x1 - x0), h = uint32_t(y1 - y0);
    auto* t = new TextureData;
    t->texture.reset(create_texture_2d("RmlUi Saved Layer Texture",
                                       WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding, {w, h, 1},
                                       target_format));
    if (t->texture) t->view.reset(wgpuTextureCreateView(t->texture.get(), nullptr));
    t->width = w;
    t->height = h;
    t->uploaded = true;
    end_pass();
    gfx().copy_texture(layers[layer].texture.get(), {uint32_t(x0), uint32_t(y0), 0}, t->texture.get(), {w, h, 1});
    open_layer_pass(layer, WGPULoadOp_Load, "RmlUi saved layer restore pass", false);
    return reinterpret_cast<Rml::TextureHandle>(t);
}

Rml::CompiledFilterHandle WebGPURenderInterface::SaveLayerAsMaskImage() {
    if (!frame_active) {
        log_at(modules::rmlui_render, VANTOR_LOG_WARNING, "RmlUi requested SaveLayerAsMaskImage outside a frame");
        return 0;
    }
    const uint64_t layer = layer_stack.empty() ? current_layer : layer_stack.back();
    if (layer >= layers.size() || !layers[layer].texture) {
        log_at(modules::rmlui_render, VANTOR_LOG_WARNING,
               "RmlUi requested SaveLayerAsMaskImage with invalid layer handle {}", layer);
        return 0;
    }
    start_base_layer();
    auto stale = [&](const std::shared_ptr<MaskSnapshot>& s) {
        return s.use_count() == 1 && (s->size.width != frame_size.width || s->size.height != frame_size.height ||
                                      s->size.depthOrArrayLayers != frame_size.depthOrArrayLayers);
    };
    mask_snapshots.erase(std::remove_if(mask_snapshots.begin(), mask_snapshots.end(), stale), mask_snapshots.end());
    std::shared_ptr<MaskSnapshot> snapshot;
    for (const std::shared_ptr<MaskSnapshot>& s : mask_snapshots)
        if (s.use_count() == 1) {
            snapshot = s;
            break;
        }
    if (!snapshot) {
        snapshot = std::make_shared<MaskSnapshot>();
        snapshot->texture.reset(create_texture_2d("RmlUi Mask Snapshot",
                                                  WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment,
                                                  frame_size, target_format));
        if (snapshot->texture) snapshot->view.reset(wgpuTextureCreateView(snapshot->texture.get(), nullptr));
        snapshot->size = frame_size;
        mask_snapshots.push_back(snapshot);
    }
    draw_fullscreen_into(gfx().texture_group(layers[layer].view.get()), snapshot->view.get(), WGPULoadOp_Clear,
                         copy_pipeline(2, StencilMode::None), "RmlUi mask image save pass", 0, 0, false);
    end_pass();
    current_layer = layer;
    auto* filter = new CompiledFilter;
    filter->kind = uint32_t(FilterKind::MaskImage);
    filter->mask = std::move(snapshot);
    return reinterpret_cast<Rml::CompiledFilterHandle>(filter);
}

} // namespace vantor::rmlui
