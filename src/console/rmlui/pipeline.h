// The interface's render pipelines: the configuration that names one, the draw record the render
// interface hands to the graphics runtime, the shared layouts and sampler, and the replay of a
// draw into a render pass.
#pragma once

#include <webgpu/webgpu.h>

#include <cstdint>

namespace vantor::rmlui {

enum class FragmentProgram : uint32_t {
    Texture = 0,
    Gradient = 1,
    Passthrough = 2,
    Opaque = 3,
    Seed = 4,
    ColorMatrix = 5,
    Blur = 6,
    BlurUpscale = 7,
    DropShadow = 8,
    Mask = 9,
    Glass = 10,
    ImageEffects = 11,
};
enum class VertexProgram : uint32_t { Geometry = 0, Fullscreen = 1, Blur = 2 };
enum class StencilMode : uint32_t { None = 0, Ignore = 1, Test = 2, Replace = 3, Intersect = 4 };
enum class PipelineBlend : uint32_t { None = 0, Premultiplied = 1 };

// Compared and hashed as raw bytes.
struct PipelineConfig {
    uint32_t version = 3;
    uint32_t shader = 0;
    uint32_t color_format = 0;
    uint32_t sample_count = 1;
    uint32_t vertex = 0;
    uint32_t depth_stencil_format = 0;
    uint32_t stencil = 0;
    uint32_t blend = 0;
    uint32_t write_mask = 15;
    bool operator==(const PipelineConfig&) const = default;
};
static_assert(sizeof(PipelineConfig) == 36);

struct BufferRange {
    uint32_t offset = 0;
    uint32_t size = 0;
    bool operator==(const BufferRange&) const = default;
};

inline constexpr uint32_t kGroup1DynamicOffset = 2;
inline constexpr uint32_t kGroup2DynamicOffset = 4;

struct DrawCommand {
    uint64_t pipeline = 0;
    BufferRange vertices;
    BufferRange indices;
    uint32_t uniform_offset = 0;
    uint64_t group1 = 0;
    uint64_t group2 = 0;
    uint32_t group1_offset = 0;
    uint32_t group2_offset = 0;
    uint32_t flags = 0;
    uint32_t fullscreen = 0;
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
    uint32_t stencil_reference = 0;
    float blend_constant[4] = {0, 0, 0, 0};
    uint32_t has_blend_constant = 0;
};
static_assert(sizeof(DrawCommand) <= 128);

// Uniform block sizes as bound.
inline constexpr uint32_t kFrameUniformBinding = 96;
inline constexpr uint32_t kUniformGroupBinding = 352;

// Number of bind groups (group 0 included) of a fragment program's pipeline layout.
uint32_t bind_group_count(uint32_t shader);
// Whether group `index` (1 or 2) of a fragment program is a texture (else a uniform buffer).
bool group_is_texture(uint32_t shader, uint32_t index);
// WGSL sources (unknown values select the fallbacks).
const char* vertex_source(uint32_t vertex);
const char* fragment_source(uint32_t shader);

void initialize_pipeline();
void release_pipeline();
WGPURenderPipeline create_pipeline(const PipelineConfig& config);
void encode_draw(const DrawCommand& draw, WGPURenderPassEncoder pass);

WGPUBindGroupLayout frame_layout();
WGPUBindGroupLayout texture_layout();
WGPUBindGroupLayout uniform_layout();
WGPUSampler shared_sampler();

// Bind-group ids of the runtime's cache (0 when the layouts or the view are missing).
uint64_t frame_bind_group();
uint64_t texture_bind_group(WGPUTextureView view);
uint64_t uniform_bind_group();

// Installs the pipeline's runtime hooks with the graphics runtime.
void connect_runtime();

} // namespace vantor::rmlui
