// A recording double of the GX interface, linked in place of the GX front end. It keeps a
// shadow of the GX state that the calls set and, at every GXBegin or GXBeginIndexed, snapshots
// the shadow together with the vertices written up to GXEnd. Calls that no shadow group covers
// are only logged by name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/gfx/types.h"
#include "console/gx/gx.h"

namespace orv::test::gxd {

struct AttrFormat {
    uint32_t count = 0, type = 0, fraction = 0;
};

struct ChannelControl {
    bool set = false;
    bool lighting = false;
    uint32_t ambient_source = 0, material_source = 0;
    uint8_t light_mask = 0;
    uint32_t diffuse = 0, attenuation = 0;
};

struct TevStage {
    std::array<uint32_t, 4> color{}, alpha{};
    uint32_t color_op = 0, alpha_op = 0;
    uint32_t coordinate = 0, map = 0, channel = 0;
};

struct TexGen {
    uint32_t type = 0, source = 0, matrix = 0;
};

// The double's flags on a texture object (`flags`), and its wraps in `mode0` (s bits 0-1, t 2-3).
constexpr uint8_t kTextureIndexed = 0x1, kTexturePointSampled = 0x2;

struct Fog {
    uint32_t type = 0;
    float start = 0, end = 0, near_z = 0, far_z = 0;
    GXColor color{};
};

using Mtx34 = std::array<std::array<float, 4>, 3>;
using Mtx44 = std::array<std::array<float, 4>, 4>;

// GX attribute numbers the shadow keeps by index.
constexpr uint32_t kAttrPosition = 9, kAttrNormal = 10, kAttrColor0 = 11, kAttrTex0 = 13, kAttrCount = 26;

struct TextureMap {
    const void* data = nullptr;
    uint32_t width = 0, height = 0, format = 0, object_id = 0;
};

struct Shadow {
    // Vertex formats.
    std::array<uint32_t, kAttrCount> descriptor{};
    std::array<std::array<AttrFormat, kAttrCount>, 8> format{};
    // Matrices: position and normal by id / 3 (ids 0-27), texture by (id - 30) / 3 (ids 30-87).
    std::array<Mtx34, 10> position_matrix{};
    std::array<Mtx34, 10> normal_matrix{};
    std::array<Mtx34, 20> texture_matrix{};
    uint32_t current_matrix = 0;
    // Projection, viewport and scissor.
    Mtx44 projection{};
    uint32_t projection_type = 0;
    std::array<float, 6> viewport{};
    std::array<uint32_t, 4> scissor{};
    std::array<int32_t, 2> scissor_offset{};
    uint32_t cull_mode = 0;
    uint32_t clip_mode = 0;
    // Channels (0 colour 0, 1 colour 1, 2 alpha 0, 3 alpha 1) and lights.
    uint32_t channel_count = 0;
    std::array<ChannelControl, 4> channel{};
    std::array<GXColor, 4> ambient{};
    std::array<GXColor, 4> material{};
    std::array<GXLightObject, 8> light{};
    uint8_t lights_loaded = 0; // mask of light slots loaded since the reset
    // Texture generators and TEV.
    uint32_t tex_gen_count = 0;
    std::array<TexGen, 8> tex_gen{};
    uint32_t tev_stage_count = 0;
    std::array<TevStage, 8> tev{};
    std::array<GXColor, 4> tev_color{};
    // Pixel processing.
    std::array<uint32_t, 5> alpha_compare{}; // compare 0, reference 0, operation, compare 1, reference 1
    std::array<uint32_t, 3> blend{};         // type, source, destination
    bool z_enable = false, z_update = false;
    uint32_t z_function = 0;
    bool z_before_texturing = false;
    bool color_update = true, alpha_update = true;
    Fog fog{};
    // Textures: the object loaded into each map, and palettes by slot.
    std::array<GXTextureObject, 8> texture{};
    std::array<GXPaletteObject, 16> palette{};
    uint32_t blend_logic_op = 0;
    uint8_t line_width = 0; // sixths of a pixel
    uint32_t line_texture_offset = 0;
    // What each texture map was loaded with (data, size, format, object id).
    std::array<TextureMap, 8> texture_map{};
};

struct Vertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<uint8_t, 4> color{};
    std::array<float, 2> tex{};
    bool has_normal = false, has_color = false, has_tex = false;
};

struct Primitive {
    uint8_t type = 0; // 0x80 quads, 0x90 triangles
    uint8_t format = 0;
    bool indexed = false;
    uint32_t declared = 0;         // vertex count given to GXBegin, distinct count to GXBeginIndexed
    std::vector<uint16_t> indices; // indexed draws
    std::vector<Vertex> vertices;  // as written
    std::vector<uint8_t> bytes;    // the raw stream between begin and end
    Shadow state;                  // at begin
    bool decoded = true;           // the bytes matched the vertex format exactly
};

struct DisplayListCall {
    const void* list;
    uint32_t size;
};

struct Recording {
    Shadow shadow;
    std::vector<Primitive> primitives;
    std::vector<std::string> calls; // every call by name, in order
    std::vector<DisplayListCall> display_lists;
    std::vector<uint8_t> stray_bytes; // stream bytes outside a primitive
    bool in_primitive = false;
    std::array<uint32_t, 2> offscreen{};  // size of the last offscreen pass
    std::vector<const void*> copies;      // destinations of target copies
    std::vector<const void*> invalidated; // texture data dropped by host pointer
    // Quiet: only the shadow and the primitive count are kept (benchmarks).
    bool quiet = false;
    uint64_t primitive_count = 0;
};

Recording& recording();
// The frame statistics the double reports (pipelines still queued and the like).
vantor::gfx::FrameStats& frame_stats();
// Back to a fresh shadow and empty logs.
void reset();
size_t count_calls(const std::string& name);

// Triangles of a primitive (quads split as 0-1-2 and 0-2-3; indexed draws expanded).
std::vector<std::array<Vertex, 3>> triangles(const Primitive& primitive);

// Shadow groups' internals, for the files that implement the calls.
void log_call(const char* name);
Shadow& shadow();

} // namespace orv::test::gxd
