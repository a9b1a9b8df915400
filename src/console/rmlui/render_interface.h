// The interface engine's render interface on the graphics runtime: geometry stays on the CPU and
// is staged per draw, textures upload at their first draw, and every draw is a recorded command
// in interface render passes of the current frame.
#pragma once

#include "console/gpu/handle.h"
#include "console/gpu/render_targets.h"
#include "console/rmlui/engine/interfaces.h"
#include "console/rmlui/filters.h"
#include "console/rmlui/pipeline.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vantor::rmlui {

struct LayerTarget {
    gpu::Handle<WGPUTexture> texture;
    gpu::Handle<WGPUTextureView> view;
    WGPUExtent3D size{0, 1, 1};
};

struct CompiledGeometry {
    std::vector<Rml::Vertex> vertices;
    std::vector<int> indices;
};

struct TextureData {
    gpu::Handle<WGPUTexture> texture;
    gpu::Handle<WGPUTextureView> view;
    std::vector<uint8_t> pixels; // every mip level, premultiplied RGBA
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t mip_levels = 1;
    uint32_t bytes_per_pixel = 4;
    bool uploaded = false;
};

struct ScissorRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScissorRect&) const = default;
};

// The 84 written bytes of the 96-byte frame uniform block.
struct Uniforms {
    float mvp[16];
    float translation[4];
    float gamma;
};
static_assert(sizeof(Uniforms) == 84);

struct SeedUniforms {
    uint32_t sampler_mode;
    float frame_width;
    float frame_height;
    uint32_t pad;
};

// Projection of a w × h context (each at least 1) times the transform, column-major.
Rml::Matrix4f projection(int32_t width, int32_t height);
// Straight to premultiplied alpha in place: c = c × a / 255.
void premultiply(uint8_t* rgba, size_t pixel_count);
// The mipmap chain of a premultiplied image (level 0 first); the level count is returned.
uint32_t build_mip_chain(std::vector<uint8_t>& pixels, uint32_t width, uint32_t height);
// Decodes a PNG to tightly packed RGBA; false on a decoding failure (`error` says why).
bool decode_png(const std::string& bytes, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height,
                std::string& error, bool& conversion_failed);
// A 2-D texture of one sample (null without a device).
WGPUTexture create_texture_2d(const char* label, WGPUTextureUsage usage, WGPUExtent3D size, uint32_t format,
                              uint32_t mip_levels = 1);
// True for the sRGB colour formats.
bool is_srgb_format(uint32_t format);

class WebGPURenderInterface : public Rml::RenderInterface {
public:
    WebGPURenderInterface();
    ~WebGPURenderInterface() override;

    Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                Rml::Span<const int> indices) override;
    void RenderGeometry(Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                        Rml::TextureHandle texture) override;
    void ReleaseGeometry(Rml::CompiledGeometryHandle geometry) override;
    Rml::TextureHandle LoadTexture(Rml::Vector2i& dimensions, const Rml::String& source) override;
    Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte> source, Rml::Vector2i dimensions) override;
    void ReleaseTexture(Rml::TextureHandle texture) override;
    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(Rml::Rectanglei region) override;
    void SetTransform(const Rml::Matrix4f* transform) override;

    // Clip masks and layers.
    void EnableClipMask(bool enable) override;
    void RenderToClipMask(Rml::ClipMaskOperation operation, Rml::CompiledGeometryHandle geometry,
                          Rml::Vector2f translation) override;
    Rml::LayerHandle PushLayer() override;
    void CompositeLayers(Rml::LayerHandle source, Rml::LayerHandle destination, Rml::BlendMode blend_mode,
                         Rml::Span<const Rml::CompiledFilterHandle> filters) override;
    void PopLayer() override;
    Rml::TextureHandle SaveLayerAsTexture() override;
    Rml::CompiledFilterHandle SaveLayerAsMaskImage() override;

    // Filters and shaders.
    Rml::CompiledFilterHandle CompileFilter(const Rml::String& name, const Rml::Dictionary& parameters) override;
    void ReleaseFilter(Rml::CompiledFilterHandle filter) override;
    Rml::CompiledShaderHandle CompileShader(const Rml::String& name, const Rml::Dictionary& parameters) override;
    void RenderShader(Rml::CompiledShaderHandle shader, Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                      Rml::TextureHandle texture) override;
    void ReleaseShader(Rml::CompiledShaderHandle shader) override;

    // Runs the filters over Postprocess A; returns the index (0 A, 1 B) of the result.
    uint32_t render_filters(const std::vector<const CompiledFilter*>& filters);
    // Blurs `source` in place with `temp` as scratch.
    void blur(float sigma, uint32_t source, uint32_t temp);
    TexLimits tex_coord_limits(const ScissorRect& r) const;
    void update_quad();
    PipelineConfig mask_write_config(StencilMode mode) const;

    void apply_target_format();
    void begin_ui_frame(const gpu::TextureWithView& target, WGPUTextureView backdrop, bool seed_from_backdrop);
    bool end_ui_frame();

    // Frame and pass machinery shared with layers and filters.
    void start_base_layer();
    void open_layer_pass(uint64_t layer, uint32_t color_load, const char* label, bool clear_stencil);
    void open_target_pass(WGPUTextureView view, uint32_t color_load, const char* label);
    void end_pass();
    void resume_pass(const char* label);
    void ensure_target(LayerTarget& target, const char* label, WGPUExtent3D size);
    WGPUTextureView stencil_view_for(WGPUExtent3D size);
    void draw_fullscreen(uint64_t texture_group, uint64_t pipeline, uint64_t uniform_group, uint32_t uniform_offset,
                         bool uses_uniform, const float* blend_constant, bool has_blend_constant);
    void draw_fullscreen_into(uint64_t texture_group, WGPUTextureView view, uint32_t color_load, uint64_t pipeline,
                              const char* label, uint64_t uniform_group, uint32_t uniform_offset, bool uses_uniform);
    uint64_t copy_pipeline(uint32_t kind, StencilMode stencil);
    uint64_t matrix_pipeline(uint32_t kind, StencilMode stencil);
    uint64_t filter_pipeline(FragmentProgram fragment, VertexProgram vertex, PipelineBlend blend);
    // A pipeline of the target format with one sample, the shared stencil format and all colours written.
    PipelineConfig pipeline_config(FragmentProgram fragment, VertexProgram vertex, StencilMode stencil,
                                   PipelineBlend blend) const;
    // Test while a clip mask is enabled, else Ignore.
    StencilMode clip_stencil() const { return clip_mask_enabled ? StencilMode::Test : StencilMode::Ignore; }
    // The geometry draw shared by geometry, clip masks and shader draws.
    void draw_geometry(const CompiledGeometry* geometry, Rml::Vector2f translation, TextureData* texture,
                       uint64_t pipeline, BufferRange extra_uniform, const char* resume_label);
    // The frame uniforms of a geometry draw at a translation.
    BufferRange push_frame_uniforms(Rml::Vector2f translation);
    ScissorRect scissor_rect() const;
    // The interface viewport: x, y, width, height, min and max depth.
    const float* viewport() const { return viewport_; }
    void apply_scissor();

    // State read by the backend and tests.
    uint32_t target_format = 0;
    float gamma = 1.0f;
    int32_t viewport_width = 0, viewport_height = 0;
    bool frame_active = false, pass_open = false, base_started = false, seed_from_backdrop = false;
    bool scissor_enabled = false, clip_mask_enabled = false;
    uint32_t stencil_reference = 0;
    Rml::TextureHandle default_texture = 0;
    WGPUExtent3D frame_size{0, 1, 1};
    std::vector<LayerTarget> layers;
    LayerTarget postprocess[3];
    std::vector<uint64_t> layer_stack;
    uint64_t current_layer = 0;
    uint64_t next_layer = 1;
    Rml::Matrix4f transform = Rml::Matrix4f::Identity();
    Rml::Rectanglei scissor_region;
    std::vector<std::shared_ptr<MaskSnapshot>> mask_snapshots;
    Rml::CompiledGeometryHandle quad_geometry = 0;
    Rml::Vector2i quad_size{0, 0};

private:
    void upload(TextureData& texture);
    void begin_pass(const char* label, WGPUTextureView view, uint32_t color_load, bool with_stencil,
                    uint32_t stencil_load);
    Rml::TextureHandle create_texture(const uint8_t* pixels, size_t size, uint32_t width, uint32_t height,
                                      uint32_t mip_levels);
    bool has_pixels_pending_ = false;
    gpu::Handle<WGPUTextureView> backdrop_view_;
    gpu::Handle<WGPUTexture> stencil_texture_;
    gpu::Handle<WGPUTextureView> stencil_view_;
    WGPUExtent3D stencil_size_{0, 1, 1};
    float viewport_[6] = {0, 0, 0, 0, 0, 1};
};

bool initialize_render_backend(const char* name);
void shutdown_render_backend();
WebGPURenderInterface* render_interface();
class SystemInterface_Vantor;
SystemInterface_Vantor* system_interface();

} // namespace vantor::rmlui
