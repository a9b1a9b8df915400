// The module template and its assembly.
#include "console/gx/shader/wgsl_builder.h"

namespace vantor::gfx::gx {
namespace {

// Lists the members that follow the two fixed viewport sizes in Uniform. Most are optional, so the
// offset of a member depends on the configuration; code that fills the buffer has to follow the
// same order and conditions.
void uniform_members(Builder& b) {
    const ShaderInfo& info = b.info;
    std::string& u = b.uniforms;
    auto add = [&u](std::string_view member) {
        u += "\n    ";
        u += member;
    };
    if (b.line_mode != 0) {
        add("line_width: f32,");
        add("line_aspect_y: f32,");
        add("line_tex_offset: f32,");
        add("line_texcoord_mask: u32,");
    }
    add("proj: mat4x4f,");
    // A mat3x4f is three vec4f columns. The vertex code puts the vector on the left, so a vec4f
    // times such a matrix gives a vec3f.
    add(fmt::format("postex_mtx: array<mat3x4f, {}>,", 20));
    add(fmt::format("nrm_mtx: array<mat3x4f, {}>,", 10));
    if (has_bit(info.loadsTevReg, 0)) add("tevprev: vec4f,");
    for (uint32_t n = 0; n < 3; ++n) {
        // Bit 0 belongs to tevprev, so tevreg0 to tevreg2 use bits 1 to 3.
        if (has_bit(info.loadsTevReg, n + 1)) add(fmt::format("tevreg{}: vec4f,", n));
    }
    // The same flag makes build_shader_source emit struct Light, without which this array type
    // would be undefined.
    if (info.flags & 2) {
        add(fmt::format("lights: array<Light, {}>,", 8));
        add("lightState0: u32,");
        add("lightState1: u32,");
        add("lightState0a: u32,");
        add("lightState1a: u32,");
    }
    for (uint32_t j = 0; j < 2; ++j) {
        if (!has_bit(info.sampledColorChannels, j)) continue;
        for (bool alpha : {false, true}) {
            const char* infix = alpha ? "a" : "";
            if (vantor::gx::channel_has_ambient(b.c, j, alpha)) add(fmt::format("cc{}{}_amb: vec4f,", j, infix));
            if (vantor::gx::channel_has_material(b.c, j, alpha)) add(fmt::format("cc{}{}_mat: vec4f,", j, infix));
        }
    }
    for (uint32_t k = 0; k < 4; ++k) {
        if (has_bit(info.sampledKColors, k)) add(fmt::format("kcolor{}: vec4f,", k));
    }
    if (info.usesPTTexMtx != 0) add(fmt::format("postmtx: array<mat3x4f, {}>,", 20));
    if (info.flags & 1) add("fog: Fog,");
    add(fmt::format("texcoord_scale: array<vec4f, {}>,", 8));
    if (info.usesIndMtx != 0) add(fmt::format("ind_mtx: array<mat2x4f, {}>,", 3));
    for (uint32_t n = 0; n < 8; ++n) {
        if (has_bit(info.sampledTextures, n)) add(fmt::format("tex{}_size_bias: vec4f,", n));
    }
}

// A fmt format string: doubled braces are literal ones, and the numbers follow the argument order
// of the format_to call, not the order in the text. Slot 7 stands before slot 4 so that vertex
// part one precedes part two. The explicit _pad fills the first 16 bytes ahead of the vec4u
// members.
constexpr const char* kTemplate = R"({prelude}{8}
struct Immediate {{
    vtx_start: u32,
    current_pnmtx: u32,
    fog_range_base: u32,
    _pad: u32,
    array_start0: vec4u,
    array_start1: vec4u,
    array_start2: vec4u,
}};
{immediate}

struct Uniform {{
    render_viewport_size: vec2f,
    logical_viewport_size: vec2f,{0}
}};

@group(0) @binding(0)
var<storage, read> vbuf: array<u32>;
@group(0) @binding(1)
var<storage, read> abuf: array<u32>;
@group(1) @binding(0)
var<uniform> ubuf: Uniform;{1}

struct VertexOutput {{
    @builtin(position) pos: vec4f,{2}
}};

@vertex
fn vs_main(
    @builtin(vertex_index) vidx: u32{3}
) -> VertexOutput {{
    var out: VertexOutput;{7}{4}
    return out;
}}
{9}
@fragment
fn fs_main(in: VertexOutput) -> {10} {{{6}{5}{11}
}}
)";

} // namespace

// Builds the pieces in a Builder, then joins them. The line mode must be set before
// uniform_members and the vertex parts, which all branch on it.
std::string build_shader_source(const ShaderConfig& config, uint8_t alpha_output_mode, int32_t normal_target,
                                ImmediateSource immediates) {
    Builder b{config, vantor::gx::build_shader_info(config)};
    b.alpha_mode = alpha_output_mode;
    b.normal_target = normal_target;
    b.line_mode = config.line_mode();
    if (b.info.flags & 2) {
        b.structs += "\nstruct Light {\n    pos: vec3f,\n    dir: vec3f,\n    color: vec4f,\n    cos_att: vec3f,\n"
                     "    dist_att: vec3f,\n}\n";
    }
    uniform_members(b);
    // Both vertex parts draw varying locations from the same Builder, so the call order also
    // decides the location numbers.
    build_vertex_part_one(b);
    build_vertex_part_two(b);
    build_fragment(b);

    std::string text;
    // WGSL requires enable directives before any declaration, so they go in ahead of the template,
    // which starts with the prelude.
    if (alpha_output_mode == 2) text += "enable dual_source_blending;\n";
    const char* immediate = "var<immediate> imm: Immediate;";
    if (immediates == ImmediateSource::Immediate) {
        text += "enable chromium_experimental_immediate;\n";
    } else {
        // The fallback binds the same struct under the same name, so the generated code that reads
        // imm does not change.
        immediate = "@group(3) @binding(0)\nvar<uniform> imm: Immediate;";
    }
    fmt::format_to(std::back_inserter(text), fmt::runtime(kTemplate), b.uniforms, b.texture_binds, b.varyings,
                   b.vs_params, b.vs_part_two, b.fs_stages, b.fs_decls, b.vs_part_one, b.structs, b.fs_out_struct,
                   b.fs_return_type, b.fs_return, fmt::arg("prelude", wgsl_prelude()),
                   fmt::arg("immediate", immediate));
    return text;
}

} // namespace vantor::gfx::gx
