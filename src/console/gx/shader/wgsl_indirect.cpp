// Indirect texturing: sampling of the indirect stages, per-stage coordinates and bump alpha.
#include "console/gx/shader/wgsl_builder.h"

namespace vantor::gfx::gx {
namespace {

// The scale is a power-of-two exponent: 4 divides the coordinate by 16. Values above 8 would run
// past the table and fail instead.
const char* indirect_scale_text(uint32_t scale) {
    static constexpr const char* kScales[] = {"1.0",          "(1.0 / 2.0)",   "(1.0 / 4.0)",
                                              "(1.0 / 8.0)",  "(1.0 / 16.0)",  "(1.0 / 32.0)",
                                              "(1.0 / 64.0)", "(1.0 / 128.0)", "(1.0 / 256.0)"};
    if (scale > 8) fail("unhandled indirect scale {}", scale);
    return kScales[scale];
}

// Wraps one axis of a coordinate expression; mode 3 turns 70 into 70 % 64 = 6. Mode 6 drops the
// axis, leaving only the indirect offset there.
std::string wrap(uint32_t mode, const std::string& v) {
    switch (mode) {
    case 0: return v;
    case 1: return fmt::format("({} % 256.0)", v);
    case 2: return fmt::format("({} % 128.0)", v);
    case 3: return fmt::format("({} % 64.0)", v);
    case 4: return fmt::format("({} % 32.0)", v);
    case 5: return fmt::format("({} % 16.0)", v);
    case 6: return "0.0";
    default: fail("unhandled indirect wrap {}", mode);
    }
}

} // namespace

// Declares one t_IndTexCoord per sampled indirect stage. The coordinate is scaled up by
// texcoord_scale, reduced by the stage's own scales and divided by the map size to suit the
// sampler.
void build_indirect_sampling(Builder& b) {
    for (uint32_t i = 0; i < 4; ++i) {
        if (!has_bit(b.info.sampledIndStages, i)) continue;
        const auto& ind = b.c.indStages[i];
        std::string coord =
            fmt::format("tex{0}_uv * ubuf.texcoord_scale[{0}].xy * vec2f({1}, {2}) / ubuf.tex{3}_size_bias.xy",
                        ind.texCoord, indirect_scale_text(ind.scaleS), indirect_scale_text(ind.scaleT), ind.texMap);
        // The abg swizzle puts alpha in x, blue in y and green in z, an order bump_alpha relies
        // on. The factor 255 restores byte values, so the offsets and masks work on 0 to 255.
        b.fs_decls += fmt::format("\n    // Indirect stage {0}\n    var t_IndTexCoord{0} = 255.0 * "
                                  "textureSampleBias(tex{1}, tex{1}_samp, {2}, "
                                  "ubuf.tex{1}_size_bias.z).abg;",
                                  i, ind.texMap, coord);
    }
    // The running coordinate that stages add to. It exists only when an indirect stage is sampled,
    // so build_indirect_stage checks the same condition before naming it.
    if (b.info.sampledIndStages != 0) Builder::line(b.fs_decls, "var t_TexCoord = vec2f(0.0);");
}

// Selectors 1 to 3 pick x, y or z, and the format picks which high bits survive. Format 1 on a
// value of 183 gives 183 & 0xE0 = 160, hence 160/255. A missing indirect stage or selector 0 gives
// zero.
std::string bump_alpha(const Builder& b, uint32_t s) {
    const TevStageConfig& st = b.c.tevStages[s];
    if (st.indStage >= b.c.numIndStages || st.indAlphaSel == 0) return "0.0";
    if (st.indAlphaSel > 3) fail("invalid indTexAlphaSel {} for stage {}", st.indAlphaSel, s);
    static constexpr uint32_t kMasks[] = {0xF8, 0xE0, 0xF0, 0xF8};
    if (st.indFormat > 3) fail("invalid indirect format {} for stage {}", st.indFormat, s);
    return fmt::format("(f32(u32(t_IndTexCoord{}.{}) & 0x{:X}u) / 255.0)", st.indStage, "xyz"[st.indAlphaSel - 1],
                       kMasks[st.indFormat]);
}

// Builds an offset from the indirect sample and a base from the regular coordinate, then assigns
// or adds their sum to t_TexCoord. An empty return tells build_fragment to sample with the plain
// coordinate, or that the stage samples nothing.
std::string build_indirect_stage(Builder& b, uint32_t s) {
    const TevStageConfig& st = b.c.tevStages[s];
    if (st.indMtx == 0 && st.indWrapS == 0 && st.indWrapT == 0 && st.indAddPrev == 0) return {};
    std::string& o = b.fs_decls;
    o += fmt::format("\n    // TEV stage {} indirect", s);

    std::string offset;
    if (st.indMtx != 0 && st.indStage < b.c.numIndStages) {
        switch (st.indFormat) {
        case 0: Builder::line(o, "var ind{0}_coord = t_IndTexCoord{1};", s, st.indStage); break;
        // Formats 1 to 3 keep only the high bits as a whole number: 200 / 8 gives 25.
        case 1: Builder::line(o, "var ind{0}_coord = floor(t_IndTexCoord{1}{2});", s, st.indStage, " / 8.0"); break;
        case 2: Builder::line(o, "var ind{0}_coord = floor(t_IndTexCoord{1}{2});", s, st.indStage, " / 16.0"); break;
        case 3: Builder::line(o, "var ind{0}_coord = floor(t_IndTexCoord{1}{2});", s, st.indStage, " / 32.0"); break;
        default: fail("unhandled indirect format {}", st.indFormat);
        }
        uint32_t bias = st.indBias;
        if (bias != 0) {
            // Bits 1, 2 and 4 switch the bias on for x, y and z. With format 0 it shifts 0..255 to
            // -128..127; the shorter formats add 1 instead.
            auto on = [bias](uint32_t bit) { return (bias & bit) ? "1.0" : "0.0"; };
            Builder::line(o, "ind{0}_coord = ind{0}_coord + vec3f({1}, {2}, {3}) * {4};", s, on(1), on(2), on(4),
                          st.indFormat == 0 ? "-128.0" : "1.0");
        }
        uint32_t m = st.indMtx;
        // The dynamic matrix forms name the stage's texture coordinate, so they are used only when
        // that coordinate is available.
        bool coord_ok = st.texCoord != 255 && st.texMap != 255 && has_bit(b.info.sampledTexCoords, st.texCoord);
        if (m >= 1 && m <= 3) {
            Builder::line(o, "let ind{0}_c0 = ubuf.ind_mtx[{1}][0];", s, m - 1);
            Builder::line(o, "let ind{0}_c1 = ubuf.ind_mtx[{1}][1];", s, m - 1);
            // The 2x3 matrix is stored by columns, so row 0 is c0.x, c0.z, c1.x and row 1 is c0.y,
            // c0.w, c1.y. The spare c1.z is a common scale.
            offset = fmt::format(
                "vec2f(dot(vec3f(ind{0}_c0.xz, ind{0}_c1.x), ind{0}_coord), dot(vec3f(ind{0}_c0.yw, ind{0}_c1.y), "
                "ind{0}_coord)) * ind{0}_c1.z",
                s);
        } else if (m >= 5 && m <= 7 && coord_ok) {
            offset = fmt::format(
                "tex{1}_uv * ubuf.texcoord_scale[{1}].xy * ind{0}_coord.x * ubuf.ind_mtx[{2}][1][2] / 256.0", s,
                st.texCoord, m - 5);
        } else if (m >= 9 && m <= 11 && coord_ok) {
            offset = fmt::format(
                "tex{1}_uv * ubuf.texcoord_scale[{1}].xy * ind{0}_coord.y * ubuf.ind_mtx[{2}][1][2] / 256.0", s,
                st.texCoord, m - 9);
        }
    }

    std::string base;
    if (st.texCoord != 255 && st.texMap != 255 && has_bit(b.info.sampledTexCoords, st.texCoord)) {
        if (st.indMtx == 0 && !st.indAddPrev) {
            base = fmt::format("tex{}_uv", st.texCoord);
        } else {
            // Offsets and the running sum are in texels, so the base is converted to texels before
            // they are added.
            Builder::line(o, "var ind{0}_texel = tex{1}_uv * ubuf.texcoord_scale[{1}].xy;", s, st.texCoord);
            base = fmt::format("ind{}_texel", s);
        }
        if (st.indWrapS != 0 || st.indWrapT != 0) {
            base = fmt::format("vec2f({}, {})", wrap(st.indWrapS, base + ".x"), wrap(st.indWrapT, base + ".y"));
        }
    }

    std::string value =
        !base.empty() && !offset.empty() ? fmt::format("{} + ({})", base, offset) : (base.empty() ? offset : base);
    if (b.info.sampledIndStages == 0 || value.empty()) return {};
    // With indAddPrev the value accumulates on earlier stages' results, so emission order matters.
    Builder::line(o, "t_TexCoord {}= {};", st.indAddPrev ? "+" : "", value);
    if (!stage_samples(st)) return {};
    if (st.indMtx == 0 && !st.indAddPrev) {
        Builder::line(o, "var ind{0}_uv = t_TexCoord;", s);
    } else {
        // Converts the texel sum back to normalized coordinates. The branch above skips this
        // because its base was never converted.
        Builder::line(o, "var ind{0}_uv = t_TexCoord / ubuf.tex{1}_size_bias.xy;", s, st.texMap);
    }
    return fmt::format("ind{}_uv", s);
}

} // namespace vantor::gfx::gx
