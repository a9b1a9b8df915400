#include "console/rmlui/render_interface.h"

#include "console/gpu/context.h"
#include "console/log/log.h"
#include "console/rmlui/file_interface.h"
#include "console/rmlui/gfx_recorder.h"
#include "console/rmlui/system_interface.h"
#include "console/rmlui/texture_providers.h"

#include <algorithm>
#include <cstring>

namespace vantor::rmlui {

namespace {

std::unique_ptr<WebGPURenderInterface> g_render;
std::unique_ptr<SystemInterface_Vantor> g_system;
} // namespace

bool initialize_render_backend(const char*) {
    g_render = std::make_unique<WebGPURenderInterface>();
    g_system = std::make_unique<SystemInterface_Vantor>();
    return true;
}

void shutdown_render_backend() {
    g_system.reset();
    g_render.reset();
}

WebGPURenderInterface* render_interface() { return g_render.get(); }
SystemInterface_Vantor* system_interface() { return g_system.get(); }

bool is_srgb_format(uint32_t format) {
    switch (format) {
    case WGPUTextureFormat_RGBA8UnormSrgb:
    case WGPUTextureFormat_BGRA8UnormSrgb:
    case WGPUTextureFormat_BC1RGBAUnormSrgb:
    case WGPUTextureFormat_BC2RGBAUnormSrgb:
    case WGPUTextureFormat_BC3RGBAUnormSrgb:
    case WGPUTextureFormat_BC7RGBAUnormSrgb:
    case WGPUTextureFormat_ETC2RGB8UnormSrgb:
    case WGPUTextureFormat_ETC2RGB8A1UnormSrgb:
    case WGPUTextureFormat_ETC2RGBA8UnormSrgb:
    case WGPUTextureFormat_ASTC4x4UnormSrgb:
    case WGPUTextureFormat_ASTC5x4UnormSrgb:
    case WGPUTextureFormat_ASTC5x5UnormSrgb:
    case WGPUTextureFormat_ASTC6x5UnormSrgb:
    case WGPUTextureFormat_ASTC6x6UnormSrgb:
    case WGPUTextureFormat_ASTC8x5UnormSrgb:
    case WGPUTextureFormat_ASTC8x6UnormSrgb:
    case WGPUTextureFormat_ASTC8x8UnormSrgb:
    case WGPUTextureFormat_ASTC10x5UnormSrgb:
    case WGPUTextureFormat_ASTC10x6UnormSrgb:
    case WGPUTextureFormat_ASTC10x8UnormSrgb:
    case WGPUTextureFormat_ASTC10x10UnormSrgb:
    case WGPUTextureFormat_ASTC12x10UnormSrgb:
    case WGPUTextureFormat_ASTC12x12UnormSrgb: return true;
    default: return false;
    }
}

WGPUTexture create_texture_2d(const char* label, WGPUTextureUsage usage, WGPUExtent3D size, uint32_t format,
                              uint32_t mip_levels) {
    if (!gpu::device) return nullptr;
    WGPUTextureDescriptor desc{};
    desc.label = gpu::string_view(label);
    desc.usage = usage;
    desc.dimension = WGPUTextureDimension_2D;
    desc.size = size;
    desc.format = WGPUTextureFormat(format);
    desc.mipLevelCount = mip_levels;
    desc.sampleCount = 1;
    return wgpuDeviceCreateTexture(gpu::device.get(), &desc);
}

Rml::Matrix4f projection(int32_t width, int32_t height) {
    const float w = float(std::max(width, 1));
    const float h = float(std::max(height, 1));
    return Rml::Matrix4f::FromColumns({2.0f / w, 0, 0, 0}, {0, -2.0f / h, 0, 0}, {0, 0, 0.00005f, 0}, {-1, 1, 0.5f, 1});
}

void premultiply(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i, p += 4) {
        const uint32_t a = p[3];
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(uint32_t(p[c]) * a / 255);
    }
}

uint32_t build_mip_chain(std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    size_t level_offset = 0;
    uint32_t w = width, h = height;
    while (w >= 2 || h >= 2) {
        const uint32_t nw = std::max(w / 2, 1u), nh = std::max(h / 2, 1u);
        const size_t next_offset = pixels.size();
        pixels.resize(next_offset + size_t(nw) * nh * 4);
        const uint8_t* src = pixels.data() + level_offset;
        uint8_t* dst = pixels.data() + next_offset;
        auto at = [&](uint32_t x, uint32_t y, int c) {
            return uint32_t(src[(size_t(std::min(y, h - 1)) * w + std::min(x, w - 1)) * 4 + c]);
        };
        for (uint32_t y = 0; y < nh; ++y)
            for (uint32_t x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c)
                    dst[(size_t(y) * nw + x) * 4 + c] =
                        uint8_t((at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                 at(2 * x + 1, 2 * y + 1, c)) >>
                                2);
        level_offset = next_offset;
        w = nw;
        h = nh;
        ++levels;
    }
    return levels;
}

WebGPURenderInterface::WebGPURenderInterface() = default;

WebGPURenderInterface::~WebGPURenderInterface() {
    layer_stack.clear();
    if (quad_geometry) ReleaseGeometry(quad_geometry);
    mask_snapshots.clear();
    for (LayerTarget& t : postprocess) t = {};
    layers.clear();
    stencil_view_.reset();
    stencil_texture_.reset();
    backdrop_view_.reset();
    if (default_texture) ReleaseTexture(default_texture);
}

void WebGPURenderInterface::apply_target_format() {
    gamma = is_srgb_format(target_format) ? 2.2f : 1.0f;
    const Rml::byte white[4] = {255, 255, 255, 255};
    if (default_texture) ReleaseTexture(default_texture);
    default_texture = GenerateTexture(Rml::Span<const Rml::byte>(white, 4), {1, 1});
}

Rml::CompiledGeometryHandle WebGPURenderInterface::CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                                   Rml::Span<const int> indices) {
    auto* g = new CompiledGeometry;
    g->vertices.assign(vertices.begin(), vertices.end());
    g->indices.assign(indices.begin(), indices.end());
    return reinterpret_cast<Rml::CompiledGeometryHandle>(g);
}

void WebGPURenderInterface::ReleaseGeometry(Rml::CompiledGeometryHandle geometry) {
    delete reinterpret_cast<CompiledGeometry*>(geometry);
}

void WebGPURenderInterface::RenderGeometry(Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                                           Rml::TextureHandle texture) {
    draw_geometry(reinterpret_cast<const CompiledGeometry*>(geometry), translation,
                  reinterpret_cast<TextureData*>(texture),
                  gfx().resolve_pipeline(pipeline_config(FragmentProgram::Texture, VertexProgram::Geometry,
                                                         clip_stencil(), PipelineBlend::Premultiplied)),
                  {}, "RmlUi resumed geometry layer pass");
}

void WebGPURenderInterface::draw_geometry(const CompiledGeometry* geometry, Rml::Vector2f translation,
                                          TextureData* texture, uint64_t pipeline, BufferRange extra_uniform,
                                          const char* resume_label) {
    if (!pass_open) resume_pass(resume_label);
    if (!pass_open) return;
    if (!texture) texture = reinterpret_cast<TextureData*>(default_texture);
    if (!geometry || !texture) return;
    upload(*texture);
    GfxRecorder& g = gfx();
    BufferRange uniforms = push_frame_uniforms(translation);
    DrawCommand draw;
    draw.pipeline = pipeline;
    draw.vertices =
        g.push_verts(geometry->vertices.data(), uint32_t(geometry->vertices.size() * sizeof(Rml::Vertex)), 4);
    draw.indices = g.push_indices(geometry->indices.data(), uint32_t(geometry->indices.size() * sizeof(int)), 4);
    draw.uniform_offset = uniforms.offset;
    draw.group1 = g.texture_group(texture->view.get());
    if (extra_uniform.size != 0) {
        draw.group2 = g.uniform_group();
        draw.group2_offset = extra_uniform.offset;
        draw.flags |= kGroup2DynamicOffset;
    }
    draw.index_count = uint32_t(geometry->indices.size());
    draw.stencil_reference = stencil_reference;
    draw.has_blend_constant = 1;
    g.push_draw(draw);
}

BufferRange WebGPURenderInterface::push_frame_uniforms(Rml::Vector2f translation) {
    Uniforms u{};
    Rml::Matrix4f mvp = projection(viewport_width, viewport_height) * transform;
    std::memcpy(u.mvp, mvp.data(), sizeof(u.mvp));
    u.translation[0] = translation.x;
    u.translation[1] = translation.y;
    u.translation[2] = 0;
    u.translation[3] = 1;
    u.gamma = gamma;
    return gfx().push_uniform(&u, sizeof(u));
}

// The size is checked against the data: a short span or a zero size makes no texture.
Rml::TextureHandle WebGPURenderInterface::GenerateTexture(Rml::Span<const Rml::byte> source, Rml::Vector2i dimensions) {
    if (dimensions.x <= 0 || dimensions.y <= 0 || source.size() < size_t(dimensions.x) * size_t(dimensions.y) * 4) {
        log_at(modules::rmlui_render, VANTOR_LOG_WARNING, "Refusing texture of {}x{} with {} bytes", dimensions.x,
               dimensions.y, source.size());
        return 0;
    }
    return create_texture(source.data(), size_t(dimensions.x) * size_t(dimensions.y) * 4, uint32_t(dimensions.x),
                          uint32_t(dimensions.y), 1);
}

Rml::TextureHandle WebGPURenderInterface::create_texture(const uint8_t* pixels, size_t size, uint32_t width,
                                                         uint32_t height, uint32_t mip_levels) {
    auto* t = new TextureData;
    if (gpu::device) {
        t->texture.reset(create_texture_2d("RmlUi Texture", WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding,
                                           {width, height, 1}, WGPUTextureFormat_RGBA8Unorm, mip_levels));
        t->view.reset(wgpuTextureCreateView(t->texture.get(), nullptr));
    }
    if (pixels && size) t->pixels.assign(pixels, pixels + size);
    t->width = width;
    t->height = height;
    t->mip_levels = mip_levels;
    t->uploaded = t->pixels.empty();
    return reinterpret_cast<Rml::TextureHandle>(t);
}

void WebGPURenderInterface::upload(TextureData& t) {
    if (t.uploaded) return;
    const uint8_t* data = t.pixels.data();
    const uint8_t* end = data + t.pixels.size();
    uint32_t w = t.width, h = t.height;
    for (uint32_t level = 0; level < t.mip_levels; ++level) {
        const size_t bytes = size_t(w) * h * 4;
        if (data + bytes > end) break; // never read past the copy
        gfx().push_texture_data(data, w * 4, h, t.texture.get(), level, {w, h, t.depth});
        data += bytes;
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    t.pixels.clear();
    t.pixels.shrink_to_fit();
    t.uploaded = true;
}

void WebGPURenderInterface::ReleaseTexture(Rml::TextureHandle texture) {
    delete reinterpret_cast<TextureData*>(texture);
}

Rml::TextureHandle WebGPURenderInterface::LoadTexture(Rml::Vector2i& dimensions, const Rml::String& source) {
    if (std::optional<RuntimeTexture> provided = find_runtime_texture(source)) {
        const RuntimeTexture& r = *provided;
        const uint64_t needed = uint64_t(r.width) * r.height * 4;
        if (r.width == 0 || r.height == 0 || !r.data || r.size < needed) {
            log_at(modules::rmlui_render, VANTOR_LOG_ERROR,
                   "Runtime texture provider returned invalid texture! Path: {}", source);
            return 0;
        }
        std::vector<uint8_t> pixels(r.data, r.data + needed);
        if (!r.premultiplied) premultiply(pixels.data(), size_t(r.width) * r.height);
        uint32_t levels = r.mipmaps ? build_mip_chain(pixels, r.width, r.height) : 1;
        dimensions = {int(r.width), int(r.height)};
        return create_texture(pixels.data(), pixels.size(), r.width, r.height, levels);
    }
    FileInterface_SDL files;
    std::string bytes;
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    bool decoded = false;
    if (files.LoadFile(source, bytes)) {
        std::string error;
        bool conversion_failed = false;
        decoded = decode_png(bytes, rgba, width, height, error, conversion_failed);
        if (!decoded && conversion_failed)
            log_at(modules::rmlui_render, VANTOR_LOG_WARNING, "Failed to convert image '{}': {}", source, error);
        else if (!decoded)
            log_at(modules::rmlui_render, VANTOR_LOG_WARNING, "Failed to load image '{}': {}", source, error);
    }
    if (!decoded) {
        log_at(modules::rmlui_render, VANTOR_LOG_ERROR, "Failed to load texture! Path: {}", source);
        return 0;
    }
    premultiply(rgba.data(), size_t(width) * height);
    dimensions = {int(width), int(height)};
    return GenerateTexture(Rml::Span<const Rml::byte>(rgba.data(), rgba.size()), dimensions);
}

void WebGPURenderInterface::EnableScissorRegion(bool enable) {
    scissor_enabled = enable;
    apply_scissor();
}

void WebGPURenderInterface::SetScissorRegion(Rml::Rectanglei region) {
    scissor_region = region;
    apply_scissor();
}

void WebGPURenderInterface::SetTransform(const Rml::Matrix4f* matrix) {
    transform = matrix ? *matrix : Rml::Matrix4f::Identity();
}

ScissorRect WebGPURenderInterface::scissor_rect() const {
    const int32_t W = viewport_width >= 1 ? viewport_width : int32_t(frame_size.width);
    const int32_t H = viewport_height >= 1 ? viewport_height : int32_t(frame_size.height);
    const Rml::Rectanglei& r = scissor_region;
    if (scissor_enabled && r.Right() >= r.Left() && r.Bottom() >= r.Top()) {
        ScissorRect out;
        out.left = std::clamp(r.Left(), 0, std::max(W, 0));
        out.top = std::clamp(r.Top(), 0, std::max(H, 0));
        out.right = std::clamp(r.Right(), out.left, std::max(W, out.left));
        out.bottom = std::clamp(r.Bottom(), out.top, std::max(H, out.top));
        return out;
    }
    return {0, 0, std::max(W, 0), std::max(H, 0)};
}

void WebGPURenderInterface::apply_scissor() {
    if (!pass_open) return;
    ScissorRect r = scissor_rect();
    const int64_t fw = frame_size.width, fh = frame_size.height;
    const int64_t x = std::clamp<int64_t>(r.left, 0, fw);
    const int64_t y = std::clamp<int64_t>(r.top, 0, fh);
    const int64_t w = std::clamp<int64_t>(int64_t(r.right) - r.left, 0, fw - x);
    const int64_t h = std::clamp<int64_t>(int64_t(r.bottom) - r.top, 0, fh - y);
    gfx().set_scissor(uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(h));
}

} // namespace vantor::rmlui
