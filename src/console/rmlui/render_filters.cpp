// Filters and shaders of the render interface: compilation from named parameter sets, the
// filter chain over the three post-process targets, the downsampling blur, gradients and the
// image-effects shader.
#include "console/log/log.h"
#include "console/rmlui/gfx_recorder.h"
#include "console/rmlui/render_interface.h"

#include <algorithm>
#include <cstring>

namespace vantor::rmlui {

namespace {

// Integer products are truncated, not rounded: red 200 at alpha 128 gives 25600 / 255 = 100. Alpha
// itself passes through.
Rml::ColourbPremultiplied premultiplied(Rml::Colourb c) {
    return {Rml::byte(c.red * c.alpha / 255), Rml::byte(c.green * c.alpha / 255), Rml::byte(c.blue * c.alpha / 255),
            c.alpha};
}

// An absent key gives opaque black. The result still has straight alpha, so callers premultiply it
// themselves.
Rml::Colourb colour_parameter(const Rml::Dictionary& p, const char* key) {
    return Rml::Get(p, key, Rml::Colourb(0, 0, 0, 255));
}

void set_viewport(float x, float y, float w, float h) { gfx().set_viewport(x, y, w, h, 0, 1); }
// Turns edges into an origin and an extent. Negative values become 0 before the cast, which would
// otherwise wrap them to huge unsigned numbers; an inverted rectangle gets a zero extent.
void set_scissor(const ScissorRect& r) {
    gfx().set_scissor(uint32_t(std::max(r.left, 0)), uint32_t(std::max(r.top, 0)),
                      uint32_t(std::max(r.right - r.left, 0)), uint32_t(std::max(r.bottom - r.top, 0)));
}
} // namespace

// The returned handle is the raw pointer to a CompiledFilter that the caller owns until
// ReleaseFilter. An unsupported name logs a warning and returns 0, and the unique_ptr frees the
// half-built filter.
Rml::CompiledFilterHandle WebGPURenderInterface::CompileFilter(const Rml::String& name, const Rml::Dictionary& p) {
    auto f = std::make_unique<CompiledFilter>();
    if (name == "opacity") {
        f->kind = uint32_t(FilterKind::Opacity);
        f->blend_factor = Rml::Get(p, "value", 1.0f);
    } else if (name == "blur") {
        f->kind = uint32_t(FilterKind::Blur);
        f->sigma = Rml::Get(p, "sigma", 1.0f);
    } else if (name == "drop-shadow") {
        f->kind = uint32_t(FilterKind::DropShadow);
        f->sigma = Rml::Get(p, "sigma", 0.0f);
        f->offset = Rml::Get(p, "offset", Rml::Vector2f(0, 0));
        // Premultiplied once here, so render_filters only has to scale the bytes to the range 0 to
        // 1.
        f->color = premultiplied(colour_parameter(p, "color"));
    } else if (name == "glass") {
        f->kind = uint32_t(FilterKind::Glass);
        f->color = premultiplied(colour_parameter(p, "tint"));
        f->bezel = Rml::Get(p, "bezel", 10.0f);
        f->refraction = Rml::Get(p, "refraction", 20.0f);
        f->specular = Rml::Get(p, "specular", 0.5f);
        f->saturation = Rml::Get(p, "saturation", 1.0f);
        f->profile = Rml::Get(p, "profile", 0.0f);
        f->dome = Rml::Get(p, "dome", 0.0f);
        f->edges = Rml::Get(p, "edges", -1.0f);
        f->rect_size = Rml::Get(p, "rect_size", Rml::Vector2f(0, 0));
        f->radii = Rml::Get(p, "radii", Rml::Vector4f(0, 0, 0, 0));
    } else if (color_matrix_filter(name, Rml::Get(p, "value", 1.0f), f->color_matrix)) {
        f->kind = uint32_t(FilterKind::ColorMatrix);
    } else {
        log_at(modules::rmlui_render, VANTOR_LOG_WARNING, "Unsupported RmlUi filter '{}'", name);
        return 0;
    }
    return reinterpret_cast<Rml::CompiledFilterHandle>(f.release());
}

// A zero handle, as CompileFilter returns for an unknown name, deletes a null pointer, which does
// nothing.
void WebGPURenderInterface::ReleaseFilter(Rml::CompiledFilterHandle filter) {
    delete reinterpret_cast<CompiledFilter*>(filter);
}

// Supplies the current viewport and the render size to the free function of the same name, which
// turns a pixel rectangle into the texture coordinate range a filter may sample.
TexLimits WebGPURenderInterface::tex_coord_limits(const ScissorRect& r) const {
    return rmlui::tex_coord_limits(r.left, r.top, r.right, r.bottom, viewport_[0], viewport_[1], viewport_[2],
                                   viewport_[3], float(viewport_width), float(viewport_height));
}

// Blurs the scissored part of postprocess[source] in place, with postprocess[temp] as scratch
// whose contents are lost. The image is halved level.level times, blurred vertically and
// horizontally at the small size, then stretched back. With a sigma below 0.5, an empty scissor or
// a zero level sigma it returns before opening a pass, so source keeps its image.
void WebGPURenderInterface::blur(float sigma, uint32_t source, uint32_t temp) {
    sigma = std::max(sigma, 0.0f);
    if (sigma < 0.5f) return;
    const ScissorRect R = scissor_rect();
    if (R.right <= R.left || R.bottom <= R.top) return;
    const BlurLevel level = blur_level(sigma);
    if (level.sigma == 0) return;
    const std::array<float, 4> weights = blur_weights(level.sigma);
    GfxRecorder& g = gfx();
    const uint64_t copy = copy_pipeline(2, StencilMode::None);
    const float vx = viewport_[0], vy = viewport_[1], vw = viewport_[2], vh = viewport_[3];

    ScissorRect small = R;
    // Left and top round up while right and bottom round down, so the small rectangle does not
    // reach past the area being blurred. With R = {10, 10, 101, 61} the first halving gives {5, 5,
    // 50, 30} and the second {3, 3, 25, 15}. The max calls stop a very thin rectangle from
    // inverting: edges 5 and 6 both become 3, which is empty.
    for (int i = 0; i < level.level; ++i) {
        small.left = (small.left + 1) / 2;
        small.top = (small.top + 1) / 2;
        small.right = std::max(small.right / 2, small.left);
        small.bottom = std::max(small.bottom / 2, small.top);
        // The passes alternate between the two targets, because a texture cannot be sampled while
        // it is the attachment being drawn to. Pass 0 goes from source to temp, pass 1 from temp
        // to source.
        const uint32_t into = i % 2 == 0 ? temp : source;
        const uint32_t from = i % 2 == 0 ? source : temp;
        open_target_pass(postprocess[into].view.get(), WGPULoadOp_Clear, "RmlUi blur downsample pass");
        // Half of the full viewport on each pass, not half of the previous one: the picture being
        // read has already shrunk inside its texture, so drawing that whole texture at half scale
        // shrinks it again.
        set_viewport(vx, vy, std::max(vw / 2, 1.0f), std::max(vh / 2, 1.0f));
        set_scissor(small);
        draw_fullscreen(g.texture_group(postprocess[from].view.get()), copy, 0, 0, false, nullptr, false);
    }
    // The vertical pass reads from temp. An odd number of halvings ends there, but an even number,
    // zero included, ends in source and needs this copy. No viewport is set, since opening the
    // pass restored the full one and the copy is one to one.
    if (level.level % 2 == 0) {
        open_target_pass(postprocess[temp].view.get(), WGPULoadOp_Clear, "RmlUi blur transfer pass");
        set_scissor(small);
        draw_fullscreen(g.texture_group(postprocess[source].view.get()), copy, 0, 0, false, nullptr, false);
    }

    BlurUniforms block;
    block.radius = 3;
    // Taken from the small rectangle, not from R, so that the kernel does not pick up texels
    // outside the shrunken image.
    const TexLimits limits = tex_coord_limits(small);
    std::memcpy(block.tex_coord_min, limits.min, sizeof(limits.min));
    std::memcpy(block.tex_coord_max, limits.max, sizeof(limits.max));
    std::copy(weights.begin(), weights.end(), block.weights);
    const uint64_t blur_pipeline = filter_pipeline(FragmentProgram::Blur, VertexProgram::Blur, PipelineBlend::None);
    // One texel step along y only. The divisor is the full viewport height, because the small
    // image still lies in a full-size texture: at height 720 the step is 1/720.
    block.texel_offset[0] = 0;
    block.texel_offset[1] = 1 / std::max(vh, 1.0f);
    BufferRange vertical = g.push_uniform(&block, sizeof(block));
    open_target_pass(postprocess[source].view.get(), WGPULoadOp_Clear, "RmlUi vertical blur pass");
    set_scissor(small);
    draw_fullscreen(g.texture_group(postprocess[temp].view.get()), blur_pipeline, g.uniform_group(), vertical.offset,
                    true, nullptr, false);
    // The same block is pushed again after the change of axis, which gives the horizontal pass its
    // own uniform offset. It reads what the vertical pass left in source and puts the finished
    // small blur in temp.
    block.texel_offset[0] = 1 / std::max(vw, 1.0f);
    block.texel_offset[1] = 0;
    BufferRange horizontal = g.push_uniform(&block, sizeof(block));
    open_target_pass(postprocess[temp].view.get(), WGPULoadOp_Clear, "RmlUi horizontal blur pass");
    set_scissor(small);
    draw_fullscreen(g.texture_group(postprocess[source].view.get()), blur_pipeline, g.uniform_group(),
                    horizontal.offset, true, nullptr, false);

    // Upscale from the small rectangle back onto R.
    const float w = std::max(vw, 1.0f), h = std::max(vh, 1.0f);
    // The render size bounds the rectangle; where it is below 1 the viewport size stands in for
    // it.
    const float W = viewport_width < 1 ? w : float(viewport_width),
                H = viewport_height < 1 ? h : float(viewport_height);
    // Here the two coordinate pairs are the edges of the small rectangle in texture space. For {5,
    // 5, 50, 30} in a 1280 x 720 viewport at the origin, x runs from 5/1280 = 0.0039 to 50/1280 =
    // 0.0391.
    BlurUniforms up;
    const float min_x = std::clamp(float(small.left), 0.0f, W), min_y = std::clamp(float(small.top), 0.0f, H);
    up.tex_coord_min[0] = (min_x - vx) / w;
    up.tex_coord_min[1] = (min_y - vy) / h;
    // The lower bound of this clamp is the minimum found above, so the range cannot invert, and
    // the max keeps the bounds in the order std::clamp requires.
    up.tex_coord_max[0] = (std::clamp(float(small.right), min_x, std::max(W, min_x)) - vx) / w;
    up.tex_coord_max[1] = (std::clamp(float(small.bottom), min_y, std::max(H, min_y)) - vy) / h;
    BufferRange upscale = g.push_uniform(&up, sizeof(up));
    const uint64_t upscale_pipeline =
        filter_pipeline(FragmentProgram::BlurUpscale, VertexProgram::Fullscreen, PipelineBlend::None);
    const uint64_t temp_group = g.texture_group(postprocess[temp].view.get());
    open_target_pass(postprocess[source].view.get(), WGPULoadOp_Clear, "RmlUi blur upscale pass");
    // The viewport is R itself, so the fullscreen triangle spreads the small rectangle over R. It
    // must follow the opening of the pass, which records the full viewport.
    set_viewport(float(R.left), float(R.top), float(std::max(R.right - R.left, 1)),
                 float(std::max(R.bottom - R.top, 1)));
    set_scissor(R);
    draw_fullscreen(temp_group, upscale_pipeline, g.uniform_group(), upscale.offset, true, nullptr, false);
    // Rounding can make the small rectangle times 2^level differ from R, and then the first
    // upscale was not by a whole power of two. For R = {10, 10, 101, 61} at level 1, {5, 5, 50,
    // 30} scales to {10, 10, 100, 60}: 45 texels were stretched over 91 pixels. The second pass
    // redraws the 90 x 50 area at exactly twice the size.
    const int32_t U = 1 << level.level;
    const ScissorRect exact{small.left * U, small.top * U, small.right * U, small.bottom * U};
    if (!(exact == R)) {
        // Loading, not clearing, keeps the first upscale in the strip that the exact rectangle
        // leaves uncovered, in the example the last column and the last row of R.
        open_target_pass(postprocess[source].view.get(), WGPULoadOp_Load, "RmlUi blur power-of-two upscale pass");
        set_viewport(float(exact.left), float(exact.top), float(std::max(U * (small.right - small.left), 1)),
                     float(std::max(U * (small.bottom - small.top), 1)));
        set_scissor(exact);
        draw_fullscreen(temp_group, upscale_pipeline, g.uniform_group(), upscale.offset, true, nullptr, false);
    }
}

// Runs the chain over the post-process targets and returns the index, 0 or 1, of the one that
// holds the result. The input must be in target 0; target 2 is only scratch for blurs. An empty
// list, or one of null entries, returns 0 with the image untouched.
uint32_t WebGPURenderInterface::render_filters(const std::vector<const CompiledFilter*>& filters) {
    GfxRecorder& g = gfx();
    uint32_t current = 0;
    // Evaluated at each call, so it follows current. A step has to finish its draw before it
    // assigns current, or source and destination would trade places halfway.
    auto other = [&] { return current == 0 ? 1u : 0u; };
    // Shared by opacity and colour matrices, which run the same shader: opacity passes the
    // identity matrix with its factor, a colour matrix passes opacity 1. The pass is opened before
    // the draw because draw_fullscreen drops draws made outside a pass.
    auto matrix_step = [&](const Rml::Matrix4f& matrix, float opacity, const char* label) {
        SimpleFilterUniforms block{};
        std::memcpy(block.matrix, matrix.data(), sizeof(block.matrix));
        block.opacity[0] = opacity;
        const BufferRange range = g.push_uniform(&block, sizeof(block));
        open_target_pass(postprocess[other()].view.get(), WGPULoadOp_Clear, label);
        draw_fullscreen(g.texture_group(postprocess[current].view.get()),
                        filter_pipeline(FragmentProgram::ColorMatrix, VertexProgram::Fullscreen, PipelineBlend::None),
                        g.uniform_group(), range.offset, true, nullptr, false);
        current = other();
    };
    for (const CompiledFilter* f : filters) {
        if (!f) continue;
        switch (FilterKind(f->kind)) {
        case FilterKind::Opacity: matrix_step(Rml::Matrix4f::Identity(), f->blend_factor, "RmlUi opacity pass"); break;
        case FilterKind::ColorMatrix: matrix_step(f->color_matrix, 1, "RmlUi color matrix pass"); break;
        // Works in place, so current stays as it is, also when blur returns early for a small
        // sigma.
        case FilterKind::Blur: blur(f->sigma, current, 2); break;
        // Draws the offset, tinted shadow into the other target, blurs it there, then blends the
        // untouched image over it. The image stays in current throughout, so its bind group serves
        // both the first and the last draw.
        case FilterKind::DropShadow: {
            const float w = std::max(viewport_[2], 1.0f), h = std::max(viewport_[3], 1.0f);
            DropShadowUniforms block;
            const TexLimits limits = tex_coord_limits(scissor_rect());
            std::memcpy(block.tex_coord_min, limits.min, sizeof(limits.min));
            std::memcpy(block.tex_coord_max, limits.max, sizeof(limits.max));
            // A shift to the right moves the lower x limit in by one texel, a shift to the left
            // moves the upper one; at width 1280 that is 1/1280.
            if (f->offset.x > 0) block.tex_coord_min[0] += 1 / w;
            if (f->offset.x < 0) block.tex_coord_max[0] -= 1 / w;
            block.color[0] = f->color.red / 255.0f;
            block.color[1] = f->color.green / 255.0f;
            block.color[2] = f->color.blue / 255.0f;
            block.color[3] = f->color.alpha / 255.0f;
            // Pixels to texture units: an offset of (8, 4) in a 1280 x 720 viewport becomes
            // (0.00625, 0.00556).
            block.uv_offset[0] = f->offset.x / w;
            block.uv_offset[1] = f->offset.y / h;
            const BufferRange range = g.push_uniform(&block, sizeof(block));
            const uint64_t image = g.texture_group(postprocess[current].view.get());
            open_target_pass(postprocess[other()].view.get(), WGPULoadOp_Clear, "RmlUi drop shadow pass");
            draw_fullscreen(
                image, filter_pipeline(FragmentProgram::DropShadow, VertexProgram::Fullscreen, PipelineBlend::None),
                g.uniform_group(), range.offset, true, nullptr, false);
            blur(f->sigma, other(), 2);
            // The load keeps the blurred shadow. Kind 0 blends premultiplied colour, so the shadow
            // shows through where the image is transparent; clearing here would lose it.
            open_target_pass(postprocess[other()].view.get(), WGPULoadOp_Load,
                             "RmlUi drop shadow source composite pass");
            draw_fullscreen(image, copy_pipeline(0, StencilMode::None), 0, 0, false, nullptr, false);
            current = other();
            break;
        }
        case FilterKind::MaskImage: {
            open_target_pass(postprocess[other()].view.get(), WGPULoadOp_Clear, "RmlUi mask image pass");
            // The mask's texture takes the bind group slot that the other filters use for
            // uniforms, so uses_uniform is false and no dynamic offset is applied to it. A filter
            // without a mask passes group 0.
            draw_fullscreen(g.texture_group(postprocess[current].view.get()),
                            filter_pipeline(FragmentProgram::Mask, VertexProgram::Fullscreen, PipelineBlend::None),
                            f->mask ? g.texture_group(f->mask->view.get()) : 0, 0, false, nullptr, false);
            current = other();
            break;
        }
        case FilterKind::Glass: {
            // The block is built from the whole chain as well as this filter, and the sampling
            // limits are then written from the current scissor.
            GlassUniforms block = glass_block(*f, filters, {scissor_region, frame_size});
            const TexLimits limits = tex_coord_limits(scissor_rect());
            std::memcpy(block.tex_coord_min, limits.min, sizeof(limits.min));
            std::memcpy(block.tex_coord_max, limits.max, sizeof(limits.max));
            const BufferRange range = g.push_uniform(&block, sizeof(block));
            open_target_pass(postprocess[other()].view.get(), WGPULoadOp_Clear, "RmlUi glass pass");
            draw_fullscreen(g.texture_group(postprocess[current].view.get()),
                            filter_pipeline(FragmentProgram::Glass, VertexProgram::Fullscreen, PipelineBlend::None),
                            g.uniform_group(), range.offset, true, nullptr, false);
            current = other();
            break;
        }
        }
    }
    // The last pass is closed so that the caller can sample the returned target.
    end_pass();
    return current;
}

// As with filters, the caller owns the result until ReleaseShader, and 0 means there is nothing to
// draw. The image-effects branch returns first because it needs no colour stops.
Rml::CompiledShaderHandle WebGPURenderInterface::CompileShader(const Rml::String& name, const Rml::Dictionary& p) {
    auto s = std::make_unique<CompiledShader>();
    if (name == "image-effects") {
        s->is_image_effects = true;
        s->image_parameters = Rml::Get(p, "parameters", Rml::Vector4f(0, 0, 0, 0));
        return reinterpret_cast<Rml::CompiledShaderHandle>(s.release());
    }
    const bool linear = name == "linear-gradient", radial = name == "radial-gradient", conic = name == "conic-gradient";
    if (!linear && !radial && !conic) {
        log_at(modules::rmlui_render, VANTOR_LOG_WARNING, "Unsupported RmlUi shader '{}'", name);
        return 0;
    }
    auto it = p.find("color_stop_list");
    // The type is checked first because std::get throws when the variant holds another
    // alternative.
    if (it == p.end() || it->second.GetType() != Rml::Variant::COLORSTOPLIST) {
        log_at(modules::rmlui_render, VANTOR_LOG_WARNING, "RmlUi shader '{}' missing color stop list", name);
        return 0;
    }
    const Rml::ColorStopList& stops = std::get<Rml::ColorStopList>(it->second.storage());
    // An empty list is refused without a warning.
    if (stops.empty()) return 0;
    const bool repeating = Rml::Get(p, "repeating", false);
    GradientUniforms& u = s->gradient;
    if (linear) {
        // The function codes are 0 linear, 1 radial and 2 conic, plus 3 when repeating, so a
        // repeating conic gradient is 5.
        u.function = repeating ? 3 : 0;
        const Rml::Vector2f p0 = Rml::Get(p, "p0", Rml::Vector2f(0, 0));
        const Rml::Vector2f p1 = Rml::Get(p, "p1", Rml::Vector2f(0, 0));
        u.p[0] = p0.x;
        u.p[1] = p0.y;
        // The full vector between the end points, not a unit vector: p0 = (10, 20) and p1 = (110,
        // 20) give (100, 0).
        u.v[0] = p1.x - p0.x;
        u.v[1] = p1.y - p0.y;
    } else if (radial) {
        u.function = repeating ? 4 : 1;
        const Rml::Vector2f c = Rml::Get(p, "center", Rml::Vector2f(0, 0));
        const Rml::Vector2f r = Rml::Get(p, "radius", Rml::Vector2f(1, 1));
        u.p[0] = c.x;
        u.p[1] = c.y;
        // Stored as reciprocals: a radius of 50 becomes 0.02. The default radius of (1, 1) leaves
        // distances unscaled.
        u.v[0] = 1 / r.x;
        u.v[1] = 1 / r.y;
    } else {
        u.function = repeating ? 5 : 2;
        const Rml::Vector2f c = Rml::Get(p, "center", Rml::Vector2f(0, 0));
        const float a = Rml::Get(p, "angle", 0.0f);
        u.p[0] = c.x;
        u.p[1] = c.y;
        // The start angle in radians becomes a unit vector; angle 0 gives (1, 0).
        u.v[0] = std::cos(a);
        u.v[1] = std::sin(a);
    }
    // The cap matches the loop below, which fills one colour and one position per stop. Given 20
    // stops, the first 16 are used and the last 4 dropped.
    u.num_stops = int32_t(std::min<size_t>(stops.size(), 16));
    for (int i = 0; i < u.num_stops; ++i) {
        // The stops are already premultiplied, so the bytes are only scaled: 128 becomes 0.502.
        const Rml::ColourbPremultiplied& c = stops[size_t(i)].color;
        u.stop_colors[i][0] = c.red / 255.0f;
        u.stop_colors[i][1] = c.green / 255.0f;
        u.stop_colors[i][2] = c.blue / 255.0f;
        u.stop_colors[i][3] = c.alpha / 255.0f;
        u.stop_positions[i] = stops[size_t(i)].position;
    }
    return reinterpret_cast<Rml::CompiledShaderHandle>(s.release());
}

void WebGPURenderInterface::ReleaseShader(Rml::CompiledShaderHandle shader) {
    delete reinterpret_cast<CompiledShader*>(shader);
}

// Draws a mesh with a compiled shader in the current layer. Image effects go through draw_geometry
// with the caller's texture; gradients ignore the texture and record their own draw. A zero shader
// or geometry handle draws nothing.
void WebGPURenderInterface::RenderShader(Rml::CompiledShaderHandle handle, Rml::CompiledGeometryHandle geometry,
                                         Rml::Vector2f translation, Rml::TextureHandle texture) {
    const auto* shader = reinterpret_cast<const CompiledShader*>(handle);
    const auto* mesh = reinterpret_cast<const CompiledGeometry*>(geometry);
    if (!shader || !mesh) return;
    GfxRecorder& g = gfx();
    // Built for gradients and left unresolved, so that the image-effects branch can swap the
    // program and keep the same clip stencil and blending.
    PipelineConfig c = pipeline_config(FragmentProgram::Gradient, VertexProgram::Geometry, clip_stencil(),
                                       PipelineBlend::Premultiplied);
    if (shader->is_image_effects) {
        c.shader = uint32_t(FragmentProgram::ImageEffects);
        const BufferRange extra = g.push_uniform(&shader->image_parameters, sizeof(Rml::Vector4f));
        draw_geometry(mesh, translation, reinterpret_cast<TextureData*>(texture), g.resolve_pipeline(c), extra,
                      "RmlUi resumed geometry layer pass");
        return;
    }
    // A filter may have closed the layer's pass, or the base layer may not have started yet, so
    // the pass is reopened first. If none can be opened, the draw is dropped before anything is
    // pushed.
    resume_pass("RmlUi resumed shader layer pass");
    if (!pass_open) return;
    DrawCommand draw;
    draw.pipeline = g.resolve_pipeline(c);
    draw.uniform_offset = push_frame_uniforms(translation).offset;
    const BufferRange block = g.push_uniform(&shader->gradient, sizeof(GradientUniforms));
    draw.vertices = g.push_verts(mesh->vertices.data(), uint32_t(mesh->vertices.size() * sizeof(Rml::Vertex)), 4);
    draw.indices = g.push_indices(mesh->indices.data(), uint32_t(mesh->indices.size() * sizeof(int)), 4);
    // For gradients, group 1 is a uniform buffer and not a texture. The flag makes the block's
    // offset apply to it, separately from the frame uniforms' own offset.
    draw.group1 = g.uniform_group();
    draw.group1_offset = block.offset;
    draw.flags |= kGroup1DynamicOffset;
    draw.index_count = uint32_t(mesh->indices.size());
    draw.stencil_reference = stencil_reference;
    draw.has_blend_constant = 1;
    g.push_draw(draw);
}

} // namespace vantor::rmlui
