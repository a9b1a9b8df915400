// The second half of the vertex stage: colour channels with per-vertex lighting and the
// texture coordinate generators.
#include "console/gx/shader/wgsl_builder.h"

namespace vantor::gfx::gx {
namespace {

// Returns WGSL statements, not an expression: they assign attn and are pasted into the light loop
// of channel_record, so ldir, dist, dist2, light and mv_nrm must already be in scope there. The
// extra spaces only line the text up with that loop body.
std::string attenuation(uint32_t attn_fn, uint32_t diffuse_fn) {
    switch (attn_fn) {
    case 2: return "attn = 1.0;";
    case 1:
        // Divides a quadratic in the cosine between light direction and vertex direction by a
        // quadratic in the distance. A cosine below zero counts as zero, which leaves just the
        // constant term of cos_att.
        return "var cosine = max(0.0, dot(ldir, light.dir));\n"
               "            var cos_attn = dot(light.cos_att, vec3f(1.0, cosine, cosine * cosine));\n"
               "            var dist_attn = dot(light.dist_att, vec3f(1.0, dist, dist2));\n"
               "            attn = max(0.0, cos_attn / dist_attn);";
    default:
        // Here attn first holds the normal's dot product with light.dir, forced to zero when the
        // normal faces away from the light, and then feeds both quadratics. The distance
        // coefficients are normalised only when a diffuse function is in use. WGSL select takes
        // the false value first.
        return fmt::format("attn = select(0.0, max(0.0, dot({0}, light.dir)), dot({0}, ldir) >= 0.0);\n"
                           "            var cos_attn = dot(light.cos_att, vec3f(1.0, attn, attn * attn));\n"
                           "            var dist_attn = {1};\n"
                           "            attn = max(0.0, cos_attn / dist_attn);",
                           "mv_nrm",
                           diffuse_fn != 0 ? "max(0.0, dot(normalize(light.dist_att), vec3f(1.0, attn, attn * attn)));"
                                           : "max(0.0, dot(light.dist_att, vec3f(1.0, attn, attn * attn)));");
    }
}

// Gives the factor that scales each light. Function 1 keeps the sign, so a light behind the
// surface subtracts from the sum; the default case stops at zero. Both rely on ldir having been
// normalised by the loop.
const char* diffuse(uint32_t fn) {
    switch (fn) {
    case 0: return "1.0";
    case 1: return "dot(ldir, mv_nrm)";
    default: return "max(0.0, dot(ldir, mv_nrm))";
    }
}

// Emits the shader code for one colour channel's rgb or alpha half. Alpha settings sit two entries
// after the colour ones, so j = 1 with alpha reads colorChannels[3], tests ubuf.lightState1a and
// writes out.cc1.a. The colour call has an empty suffix and writes the whole vec4f, alpha
// included, so the alpha call has to come after it to put its own value in place.
void channel_record(Builder& b, uint32_t j, bool alpha) {
    const auto& ch = b.c.colorChannels[j + (alpha ? 2 : 0)];
    const char* suffix = alpha ? ".a" : "";
    const char* infix = alpha ? "a" : "";
    std::string vertex_color = attr_var_name(b.c, kAttrClr0 + j);
    // The uniform name must be one that uniform_members declares for this channel half. With a
    // vertex source, attr_var_name gives zero for a colour the vertex lacks.
    std::string mat = ch.matSrc == 0 ? fmt::format("ubuf.cc{}{}_mat", j, infix) : vertex_color;
    std::string& o = b.vs_part_two;
    if (!ch.lightingEnabled) {
        Builder::line(o, "out.cc{0}{2} = {1}{2};", j, mat, suffix);
        return;
    }
    std::string amb = ch.ambSrc == 0 ? fmt::format("ubuf.cc{}{}_amb", j, infix) : vertex_color;
    // The sum starts at the ambient colour, gains one term per light whose mask bit is set (a mask
    // of 5 picks lights 0 and 2), and is clamped only after the loop, so negative terms can cancel
    // positive ones. The outer braces give each emission its own scope; without them a second "var
    // lighting" in vs_main would be a redeclaration.
    fmt::format_to(std::back_inserter(o),
                   "\n    {{"
                   "\n        var lighting = {0};"
                   "\n        for (var i = 0u; i < {1}u; i++) {{"
                   "\n            if ((ubuf.lightState{2}{3} & (1u << i)) == 0u) {{ continue; }}"
                   "\n            var light = ubuf.lights[i];"
                   "\n            var ldir = light.pos - mv_pos;"
                   "\n            var dist2 = dot(ldir, ldir);"
                   "\n            var dist = sqrt(dist2);"
                   "\n            ldir = ldir / dist;"
                   "\n            var attn: f32;"
                   "\n            {4}"
                   "\n            var diff = {5};"
                   "\n            lighting = lighting + (attn * diff * light.color);"
                   "\n        }}"
                   "\n        out.cc{2}{6} = ({7} * clamp(lighting, vec4f(0.0), vec4f(1.0))){6};"
                   "\n    }}",
                   amb, 8, j, infix, attenuation(ch.attnFn, ch.diffuseFn), diffuse(ch.diffuseFn), suffix, mat);
}

// The source vector of generator l; unavailable sources read as the coordinate (0, 0).
std::string source_vector(Builder& b, uint32_t l, uint32_t src) {
    const ShaderConfig& c = b.c;
    // Has the same layout as a real texture coordinate source, (u, v, 1, 1), so the matrix code
    // after it needs no special case.
    constexpr const char* kZero = "vec4f(0.0, 0.0, 1.0, 1.0)";
    if (src == 0) return fmt::format("vec4f({}, 1.0)", attr_var_name(c, kAttrPos));
    if (src == 1) return fmt::format("vec4f({}, 1.0)", attr_var_name(c, kAttrNrm));
    if (src == 2) return "vec4f(in_binrm, 1.0)";
    if (src == 3) return "vec4f(in_tangent, 1.0)";
    if (src >= 4 && src <= 11) return fmt::format("vec4f({}, 1.0, 1.0)", attr_var_name(c, kAttrTex0 + src - 4));
    // Sources 12 to 18 name generators 0 to 6, so 14 means tc2. What is passed on is that
    // generator's source vector before its matrices, not its tc2_proj result.
    if (src >= 12 && src <= 18) {
        uint32_t n = src - 12;
        // Only an earlier, already generated, non-bump coordinate has a source vector.
        return n < l && has_bit(b.emitted_gens, n) ? fmt::format("tc{}", n) : kZero;
    }
    // Reads the finished channel colour back from the output struct, which is why the channels are
    // emitted before the generators.
    if (src == 19 || src == 20) return fmt::format("out.cc{}", src - 19);
    if (src == vantor::gx::kNoTexGenSource) return kZero;
    fail("unhandled tcg src {}", src);
}

void tex_gen(Builder& b, uint32_t l) {
    const auto& g = b.c.texGens[l];
    std::string& o = b.vs_part_two;
    bool uvw = g.type == 0;
    // The format string is picked at run time, so fmt needs the fmt::runtime wrapper.
    b.varyings += fmt::format(
        fmt::runtime(uvw ? "\n    @location({}) tex{}_uvw: vec3f," : "\n    @location({}) tex{}_uv: vec2f,"),
        b.take_location(), l);
    // The division happens per fragment, after interpolation. Both branches define the same
    // tex{l}_uv name, so fragment code need not know the generator type.
    if (uvw) {
        Builder::line(b.fs_decls, "var tex{0}_uv = in.tex{0}_uvw.xy / in.tex{0}_uvw.z;", l);
    } else {
        Builder::line(b.fs_decls, "var tex{0}_uv = in.tex{0}_uv.xy;", l);
    }

    if (is_bump(g.type)) {
        uint32_t s = g.embossSource;
        // The offset coordinate must be an earlier plain generator; otherwise it is the origin.
        std::string base = s < l && has_bit(b.emitted_gens, s) ? fmt::format("tc{}_proj.xy", s) : "vec2f(0.0)";
        // The light number is the type minus 2, so type 3 uses light 1. Without binormal and
        // tangent data both vectors are zero and the result is just the base coordinate.
        Builder::line(o, "let bump_ldir{0} = normalize(ubuf.lights[{1}].pos - mv_pos);", l, g.type - 2);
        Builder::line(o, "let bump_tan{0} = vec4f(in_tangent, 0.0) * ubuf.nrm_mtx[in_pnmtxidx];", l);
        Builder::line(o, "let bump_bin{0} = vec4f(in_binrm, 0.0) * ubuf.nrm_mtx[in_pnmtxidx];", l);
        Builder::line(o, "out.tex{0}_uv = {1} + vec2f(dot(bump_ldir{0}, bump_tan{0}), dot(bump_ldir{0}, bump_bin{0}));",
                      l, base);
        // Leaves before the emitted_gens bit is set, because no tc or tc_proj variable exists here
        // for a later generator to refer to.
        return;
    }

    Builder::line(o, "var tc{} = {};", l, source_vector(b, l, g.src));
    if (g.type == 10) {
        Builder::line(o, "var tc{0}_tmp = vec3f(tc{0}.xy, 1.0f);", l);
    } else {
        // Attributes 1 to 8 carry a matrix index per vertex for generators 0 to 7. That index is
        // loaded undivided, so it is divided by 3 here: 30 selects slot 10.
        if (has_bit(b.info.usesVtxAttrs, l + 1)) {
            Builder::line(o, "var tc{0}_tmp = tc{0} * ubuf.postex_mtx[in_texmtxidx{0} / 3u];", l);
        } else if (g.mtx == 60) {
            Builder::line(o, "var tc{0}_tmp = tc{0}.xyz;", l);
        } else {
            Builder::line(o, "var tc{0}_tmp = tc{0} * ubuf.postex_mtx[{1}];", l, vantor::gx::tex_matrix_slot(g.mtx));
        }
        // Forces the third component to 1 for two-component types, before normalisation and the
        // post matrix read it.
        if (g.type != 0) Builder::line(o, "tc{0}_tmp.z = 1.0f;", l);
    }
    if (g.normalize) Builder::line(o, "tc{0}_tmp = normalize(tc{0}_tmp);", l);
    if (g.postMtx == 125) {
        Builder::line(o, "var tc{0}_proj = tc{0}_tmp;", l);
    } else {
        Builder::line(o, "var tc{0}_proj = vec4f(tc{0}_tmp.xyz, 1.0) * ubuf.postmtx[{1}];", l,
                      vantor::gx::post_matrix_slot(g.postMtx));
    }
    // Corner numbering matches build_vertex_part_one: bit 0 of vidx is the x side and vidx >= 2
    // the y side, so corner 3 is shifted on both axes. The mask has one bit per generator.
    if (b.line_mode == 3) {
        Builder::line(o,
                      "if ((ubuf.line_texcoord_mask & {1}u) != 0u) {{ if ((vidx & 1u) != 0u) {{ tc{0}_proj.x += "
                      "ubuf.line_tex_offset; }} if (vidx >= 2u) {{ tc{0}_proj.y += ubuf.line_tex_offset; }} }}",
                      l, 1u << l);
    } else if (b.line_mode != 0) {
        // For lines, bit 0 of vidx tells the two long edges apart, so only y changes, across the
        // width.
        Builder::line(o,
                      "if ((ubuf.line_texcoord_mask & {1}u) != 0u && (vidx & 1u) != 0u) {{ tc{0}_proj.y += "
                      "ubuf.line_tex_offset; }}",
                      l, 1u << l);
    }
    if (uvw) {
        Builder::line(o, "out.tex{0}_uvw = tc{0}_proj.xyz;", l);
    } else {
        Builder::line(o, "out.tex{0}_uv = tc{0}_proj.xy;", l);
    }
    // Set last, once tc and tc_proj both exist for later generators.
    b.emitted_gens |= 1u << l;
}

} // namespace

// Needs the text of build_vertex_part_one ahead of it in vs_main, since it uses mv_pos, mv_nrm and
// the in_ variables declared there.
void build_vertex_part_two(Builder& b) {
    for (uint32_t j = 0; j < 2; ++j) {
        if (!has_bit(b.info.sampledColorChannels, j)) continue;
        b.varyings += fmt::format("\n    @location({}) cc{}: vec4f,", b.take_location(), j);
        Builder::line(b.fs_decls, "var rast{0} = in.cc{0};", j);
        channel_record(b, j, false);
        channel_record(b, j, true);
    }
    // Ascending order matters: a generator may only refer to lower-numbered ones that were already
    // emitted.
    for (uint32_t l = 0; l < 8; ++l) {
        if (has_bit(b.info.sampledTexCoords, l)) tex_gen(b, l);
    }
}

} // namespace vantor::gfx::gx
