// WGSL of the copy conversions: a colour head and a depth head shared by the rows, each row one
// fs_main, the blit and the two depth snapshot modules.
#include "console/gfx/tex_copy_conv/tex_copy_conv.h"

#include <array>

namespace vantor::gfx::tex_copy_conv {
namespace {

// One oversized triangle covers the whole target. Its corners reach -3 and 3 in clip space, and uv
// runs to 2, so the visible part gets uv 0 to 1 with v growing downwards. The word UNIFORMS is a
// placeholder that each head replaces with the name of its own uniform block, which must have
// scale and offset.
constexpr const char* kTriangle = R"(struct VertexOutput {
    @builtin(position) pos: vec4f,
    @location(0) uv: vec2f,
};

var<private> positions: array<vec2f, 3> = array<vec2f, 3>(vec2f(-1.0, 1.0), vec2f(-1.0, -3.0), vec2f(3.0, 1.0));
var<private> uvs: array<vec2f, 3> = array<vec2f, 3>(vec2f(0.0, 0.0), vec2f(0.0, 2.0), vec2f(2.0, 0.0));

@vertex
fn vs_main(@builtin(vertex_index) vi: u32) -> VertexOutput {
    var out: VertexOutput;
    out.pos = vec4f(positions[vi], 0.0, 1.0);
    out.uv = uvs[vi] * UNIFORMS.scale + UNIFORMS.offset;
    return out;
}
)";

// The block is laid out as offset at byte 0, scale at 8 and opaqueAlpha at 16; data written by the
// CPU side must match this.
constexpr const char* kColourBindings = R"(@group(0) @binding(0) var src_samp: sampler;
@group(0) @binding(1) var src: texture_2d<f32>;

struct Uniforms {
    offset: vec2f,
    scale: vec2f,
    opaqueAlpha: u32,
};
@group(0) @binding(2) var<uniform> ubuf: Uniforms;

)";

// Alpha is forced to 1 before a row sees the colour, so rows that copy alpha, such as 39, then
// write 1. Intensity runs from 16/255 for black to about 0.92 for white. quantize4 cuts a value
// into 16 steps: 0.5 gives 8/15, and 1.0 gives 16/15, which the unorm target clamps to 1.
constexpr const char* kColourHelpers = R"(
fn sample_efb(uv: vec2f) -> vec4f {
    var c = textureSample(src, src_samp, uv);
    if (ubuf.opaqueAlpha != 0u) {
        c.a = 1.0;
    }
    return c;
}

// ITU-R BT.601 luma coefficients
fn intensity(rgb: vec3f) -> f32 {
    return dot(rgb, vec3f(0.257, 0.504, 0.098)) + 16.0 / 255.0;
}

fn quantize4(v: f32) -> f32 {
    return floor(v * 16.0) / 15.0;
}
)";

// Host depth runs the other way from the GX value, so depth 1 becomes 0 and depth 0 the largest
// 24-bit value. The final min is needed: a 32-bit float cannot hold 16777215.5 and rounds it to
// 16777216, one past the 24-bit range.
constexpr const char* kDepthFromHost = R"(fn gx_z24_from_depth(depth: f32) -> u32 {
    return min(u32(clamp(1.0 - depth, 0.0, 1.0) * 16777215.0 + 0.5), 0x00ffffffu);
}

)";

// Depth is read with textureLoad, so there is no sampler and the uniform block sits at binding 1
// instead of 2. {SRC} stands for the texture type, which make_depth_head fills in.
constexpr const char* kDepthBindings = R"(@group(0) @binding(0) var src: {SRC};

struct UVTransform {
    offset: vec2f,
    scale: vec2f,
};
@group(0) @binding(1) var<uniform> uv_xf: UVTransform;

)";

// Picks the single texel under uv with no filtering. At uv 1.0 a width of 640 gives column 640,
// which the clamp brings back to 639. The last argument of textureLoad is the mip level for a
// plain texture and the sample index for a multisampled one, so the same text serves both and
// reads level or sample 0.
constexpr const char* kDepthHelpers = R"(
fn gx_z24(uv: vec2f) -> u32 {
    let size = vec2i(textureDimensions(src));
    let coord = clamp(vec2i(floor(uv * vec2f(size))), vec2i(0), size - vec2i(1));
    return gx_z24_from_depth(textureLoad(src, coord, 0));
}

fn z_byte(z24: u32, shift: u32) -> f32 {
    return f32((z24 >> shift) & 0xFFu) / 255.0;
}
)";

// The search resumes after the inserted text, so a replacement that contains the searched word
// cannot loop for ever. The searched word must not be empty.
std::string replace_all(std::string text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

#define FS "\n@fragment\nfn fs_main(in: VertexOutput) -> @location(0) vec4f {\n"
#define COLOUR_ROW(body) FS "    let c = sample_efb(in.uv);\n    let I = intensity(c.rgb);\n" body "}\n"
#define DEPTH_ROW(body) FS "    let z24 = gx_z24(in.uv);\n" body "}\n"

// Narrow formats are written expanded to four 8-bit channels; the steps of a 4-bit format come
// from the shader, not from the target.
constexpr WGPUTextureFormat kRgba8 = WGPUTextureFormat_RGBA8Unorm;

// Each row pairs a copy format number with its fragment code, target format and label. The array
// size is part of the type, so a new row needs the count raised with it.
constexpr std::array<ConversionShader, 14> kColourRows = {{
    {0, COLOUR_ROW("    return vec4f(quantize4(I), quantize4(I), quantize4(I), quantize4(I));\n"), kRgba8,
     "TexCopyConv I4"},
    {1, COLOUR_ROW("    return vec4f(I, I, I, I);\n"), kRgba8, "TexCopyConv I8"},
    {2, COLOUR_ROW("    return vec4f(quantize4(I), quantize4(I), quantize4(I), quantize4(c.a));\n"), kRgba8,
     "TexCopyConv IA4"},
    {3, COLOUR_ROW("    return vec4f(I, I, I, c.a);\n"), kRgba8, "TexCopyConv IA8"},
    {4, COLOUR_ROW("    return vec4f(c.r, c.g, c.b, 1.0);\n"), kRgba8, "TexCopyConv RGB565"},
    {32, COLOUR_ROW("    return vec4f(quantize4(c.r), quantize4(c.r), quantize4(c.r), quantize4(c.r));\n"), kRgba8,
     "TexCopyConv R4"},
    {34, COLOUR_ROW("    return vec4f(quantize4(c.r), quantize4(c.r), quantize4(c.r), quantize4(c.a));\n"), kRgba8,
     "TexCopyConv RA4"},
    {35, COLOUR_ROW("    return vec4f(c.r, c.r, c.r, c.a);\n"), kRgba8, "TexCopyConv RA8"},
    {39, COLOUR_ROW("    return vec4f(c.a, c.a, c.a, c.a);\n"), kRgba8, "TexCopyConv A8"},
    {40, COLOUR_ROW("    return vec4f(c.r, c.r, c.r, c.r);\n"), kRgba8, "TexCopyConv R8"},
    {41, COLOUR_ROW("    return vec4f(c.g, c.g, c.g, c.g);\n"), kRgba8, "TexCopyConv G8"},
    {42, COLOUR_ROW("    return vec4f(c.b, c.b, c.b, c.b);\n"), kRgba8, "TexCopyConv B8"},
    {43, COLOUR_ROW("    return vec4f(c.r, c.r, c.r, c.g);\n"), kRgba8, "TexCopyConv RG8"},
    {44, COLOUR_ROW("    return vec4f(c.g, c.g, c.g, c.b);\n"), kRgba8, "TexCopyConv GB8"},
}};

// Rows differ in which bits of the 24-bit depth they keep. For 0xABCDEF, row 17 writes AB, 57
// writes CD and 58 writes EF to all channels; row 19 puts AB in the colour and CD in alpha, row 60
// CD and EF. Row 48 keeps the top four bits, here A, as 10/15.
constexpr std::array<ConversionShader, 7> kDepthRows = {{
    {48, DEPTH_ROW("    let z4 = f32((z24 >> 20u) & 0xFu) / 15.0;\n    return vec4f(z4, z4, z4, z4);\n"), kRgba8,
     "TexCopyConv Z4"},
    {17, DEPTH_ROW("    let v = z_byte(z24, 16u);\n    return vec4f(v, v, v, v);\n"), kRgba8, "TexCopyConv Z8"},
    {57, DEPTH_ROW("    let v = z_byte(z24, 8u);\n    return vec4f(v, v, v, v);\n"), kRgba8, "TexCopyConv Z8M"},
    {58, DEPTH_ROW("    let v = z_byte(z24, 0u);\n    return vec4f(v, v, v, v);\n"), kRgba8, "TexCopyConv Z8L"},
    {19, DEPTH_ROW("    let h = z_byte(z24, 16u);\n    return vec4f(h, h, h, z_byte(z24, 8u));\n"), kRgba8,
     "TexCopyConv Z16"},
    {60, DEPTH_ROW("    let m = z_byte(z24, 8u);\n    return vec4f(m, m, m, z_byte(z24, 0u));\n"), kRgba8,
     "TexCopyConv Z16L"},
    {22, DEPTH_ROW("    return vec4f(z_byte(z24, 16u), z_byte(z24, 8u), z_byte(z24, 0u), 1.0);\n"), kRgba8,
     "TexCopyConv Z24X8"},
}};

std::string make_depth_head(bool multisampled) {
    std::string bindings =
        replace_all(kDepthBindings, "{SRC}", multisampled ? "texture_depth_multisampled_2d" : "texture_depth_2d");
    // Only the bindings depend on the sample count. The depth formula, triangle and helpers are
    // the same text in both variants.
    return std::string(kDepthFromHost) + bindings + replace_all(kTriangle, "UNIFORMS", "uv_xf") + kDepthHelpers;
}

} // namespace

std::span<const ConversionShader> colour_rows() { return kColourRows; }
std::span<const ConversionShader> depth_rows() { return kDepthRows; }

const std::string& colour_head() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::string head =
        std::string(kColourBindings) + replace_all(kTriangle, "UNIFORMS", "ubuf") + kColourHelpers;
    return head;
}

const std::string& depth_head(bool multisampled) {
    // Both variants are built on the first call, whichever one is asked for.
    static const std::string single = make_depth_head(false);
    static const std::string multi = make_depth_head(true);
    return multisampled ? multi : single;
}

// The blit reuses the colour head and skips the row maths, so uv scaling and the opaque-alpha
// switch still apply.
std::string blit_source() { return colour_head() + FS "    return sample_efb(in.uv);\n}\n"; }

// A snapshot has no uniforms and no scaling: each target pixel loads the source texel at its own
// coordinates, so the two should match in size. The raw host depth goes to the red channel,
// without the GX conversion, and a multisampled source gives its sample 0.
std::string depth_snapshot_source(bool multisampled) {
    return std::string("@group(0) @binding(0) var src: ") +
           (multisampled ? "texture_depth_multisampled_2d" : "texture_depth_2d") + R"(;

var<private> positions: array<vec2f, 3> = array<vec2f, 3>(vec2f(-1.0, 1.0), vec2f(-1.0, -3.0), vec2f(3.0, 1.0));

@vertex
fn vs_main(@builtin(vertex_index) vi: u32) -> @builtin(position) vec4f {
    return vec4f(positions[vi], 0.0, 1.0);
}

@fragment
fn fs_main(@builtin(position) pos: vec4f) -> @location(0) vec4f {
    let depth = textureLoad(src, vec2i(pos.xy), 0);
    return vec4f(depth, 0.0, 0.0, 1.0);
}
)";
}

} // namespace vantor::gfx::tex_copy_conv
