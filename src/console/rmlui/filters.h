// Compiled filters and shaders of the render interface, the uniform blocks their programs read,
// and the pure parts of the filter chain: no-op test, folding, blur levels and weights, texture
// coordinate limits and the glass block.
#pragma once

#include "console/gpu/handle.h"
#include "console/rmlui/engine/types.h"

#include <webgpu/webgpu.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantor::rmlui {

struct MaskSnapshot {
    gpu::Handle<WGPUTexture> texture;
    gpu::Handle<WGPUTextureView> view;
    WGPUExtent3D size{0, 1, 1};
};

enum class FilterKind : uint32_t { Opacity = 0, Blur = 1, DropShadow = 2, ColorMatrix = 3, MaskImage = 4, Glass = 5 };

struct CompiledFilter {
    uint32_t kind = 0;
    float blend_factor = 1;
    float sigma = 0;
    Rml::Vector2f offset{0, 0};
    Rml::ColourbPremultiplied color{0, 0, 0, 255};
    Rml::Matrix4f color_matrix; // all zero
    float bezel = 0, refraction = 0, specular = 0, saturation = 1, profile = 0, dome = 0, edges = -1;
    Rml::Vector2f rect_size{0, 0};
    Rml::Vector4f radii{0, 0, 0, 0};
    std::shared_ptr<MaskSnapshot> mask;
};

struct GradientUniforms {
    int32_t function = 0;
    int32_t num_stops = 0;
    float p[2] = {0, 0};
    float v[2] = {0, 0};
    float padding[2] = {0, 0};
    float stop_colors[16][4] = {};
    float stop_positions[16] = {};
};
static_assert(sizeof(GradientUniforms) == 352);

struct CompiledShader {
    GradientUniforms gradient;
    Rml::Vector4f image_parameters{0, 0, 0, 0};
    bool is_image_effects = false;
};

struct SimpleFilterUniforms {
    float matrix[16];
    float opacity[4];
};
static_assert(sizeof(SimpleFilterUniforms) == 80);

struct BlurUniforms {
    float texel_offset[2] = {0, 0};
    float radius = 0;
    float padding = 0;
    float tex_coord_min[2] = {0, 0};
    float tex_coord_max[2] = {0, 0};
    float weights[4] = {0, 0, 0, 0};
};
static_assert(sizeof(BlurUniforms) == 48);

struct DropShadowUniforms {
    float color[4] = {0, 0, 0, 0};
    float uv_offset[2] = {0, 0};
    float tex_coord_min[2] = {0, 0};
    float tex_coord_max[2] = {0, 0};
};
static_assert(sizeof(DropShadowUniforms) == 40);

struct GlassUniforms {
    float rect_center[2] = {0, 0};
    float rect_half_size[2] = {0, 0};
    float corner_radii[4] = {0, 0, 0, 0};
    float tint[4] = {0, 0, 0, 0};
    float frame_size[2] = {0, 0};
    float tex_coord_min[2] = {0, 0};
    float tex_coord_max[2] = {0, 0};
    float bezel_width = 0, refraction = 0, specular = 0, saturation = 0, profile = 0, dome = 0;
    float edge_fades[4] = {0, 0, 0, 0};
    float light_dir[2] = {0, 0};
    float _padding[2] = {0, 0};
};
static_assert(sizeof(GlassUniforms) == 128);

// A filter that changes nothing (skipped before any pass is recorded).
bool is_noop(const CompiledFilter& filter);
// Folds a run of opacity and colour-matrix filters into one matrix and one opacity; false when
// another kind is in the run.
bool fold_simple_filters(const std::vector<const CompiledFilter*>& filters, Rml::Matrix4f& matrix, float& opacity);
// The colour matrix of a named colour-matrix filter at value v (false for other names).
bool color_matrix_filter(const Rml::String& name, float v, Rml::Matrix4f& out);

struct BlurLevel {
    int level = 0;
    float sigma = 0; // the reduced sigma drawn at that level
};
BlurLevel blur_level(float sigma);
std::array<float, 4> blur_weights(float sigma);

// Texture-coordinate limits of a rectangle (x0, y0, x1, y1) inside a viewport at (vx, vy) of
// w × h in a context of W × H.
struct TexLimits {
    float min[2] = {0, 0};
    float max[2] = {0, 0};
};
TexLimits tex_coord_limits(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float vx, float vy, float w, float h,
                           float context_w, float context_h);

// The glass block for `glass` inside a chain, without the texture limits and the light.
struct GlassPlacement {
    Rml::Rectanglei scissor; // the stored scissor region
    WGPUExtent3D frame{0, 1, 1};
};
GlassUniforms glass_block(const CompiledFilter& glass, const std::vector<const CompiledFilter*>& chain,
                          const GlassPlacement& placement);

// The glass light direction (a unit vector) held by the backend.
Rml::Vector2f light_direction();
void set_light_direction(float x, float y);

} // namespace vantor::rmlui
