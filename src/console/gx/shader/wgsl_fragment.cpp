// The fragment stage: TEV stages, fog, the alpha test and the outputs.
#include "console/gx/shader/wgsl_builder.h"

namespace vantor::gfx::gx {
namespace {

// Indexed by output register number: 0 is prev, and n + 1 is tevreg n.
constexpr const char* kRegNames[] = {"prev", "tevreg0", "tevreg1", "tevreg2"};
constexpr const char* kLetters = "rgba";

// Generation-time record of whether the latest write to each register's colour and alpha was
// clamped. Entries start false, so a register read before any stage writes it gets the overflow
// wrapper.
struct Registers {
    std::array<bool, 4> color_clamped{};
    std::array<bool, 4> alpha_clamped{};
};

const char* reg_name(uint32_t r) {
    if (r > 3) fail("invalid bitset position");
    return kRegNames[r];
}

// Folds the channel numbers onto the two variables rast0 and rast1. Channels 6, 7, 8 and 255 name
// no rasterised colour and end in fail, so callers test ras_bump and ras_none first.
uint32_t channel_number(uint32_t ch) {
    if (ch == 0 || ch == 2 || ch == 4) return 0;
    if (ch == 1 || ch == 3 || ch == 5) return 1;
    fail("unimplemented color channel {}", ch);
}

// Turns one stage's input selectors into WGSL expressions. It holds references to the builder and
// the stage configuration, so it must not outlive them.
struct Stage {
    const Builder& b;
    const TevStageConfig& st;
    uint32_t s;

    const vantor::gx::TevSwapTable& swap(uint32_t sel) const { return b.c.tevSwapTables[sel & 3]; }
    std::string bump() const {
        std::string v = bump_alpha(b, s);
        // Channel 8 stretches the bump value so that a masked maximum of 248 reaches full
        // intensity: 248/255 * 255/248 = 1.0.
        return st.channel == 8 ? fmt::format("({} * (255.0 / 248.0))", v) : v;
    }
    bool ras_none() const { return st.channel == 6 || st.channel == 255; }
    bool ras_bump() const { return st.channel == 7 || st.channel == 8; }

    std::string color_arg(uint32_t arg) const {
        static constexpr const char* kRegs[] = {"prev.rgb",    "vec3f(prev.a)",    "tevreg0.rgb", "vec3f(tevreg0.a)",
                                                "tevreg1.rgb", "vec3f(tevreg1.a)", "tevreg2.rgb", "vec3f(tevreg2.a)"};
        // Even selectors read a register's colour and odd ones spread its alpha over three
        // components, so 5 gives vec3f(tevreg1.a).
        if (arg <= 7) return kRegs[arg];
        switch (arg) {
        case 8: {
            // Without a texture map no sampled variable is declared for the stage, because
            // stage_samples returns false, so a constant has to stand in here.
            if (st.texMap == 255) return "vec3f(1.0)";
            const auto& t = swap(st.texSwap);
            return fmt::format("sampled{}.{}{}{}", s, kLetters[t.red & 3], kLetters[t.green & 3], kLetters[t.blue & 3]);
        }
        case 9:
            if (st.texMap == 255) return "vec3f(1.0)";
            return fmt::format("vec3f(sampled{}.{})", s, kLetters[swap(st.texSwap).alpha & 3]);
        case 10: {
            if (ras_bump()) return fmt::format("vec3f({})", bump());
            if (ras_none()) return "vec3f(0.0)";
            const auto& t = swap(st.rasSwap);
            return fmt::format("rast{}.{}{}{}", channel_number(st.channel), kLetters[t.red & 3], kLetters[t.green & 3],
                               kLetters[t.blue & 3]);
        }
        case 11:
            if (ras_bump()) return fmt::format("vec3f({})", bump());
            if (ras_none()) return "vec3f(0.0)";
            return fmt::format("vec3f(rast{}.{})", channel_number(st.channel), kLetters[swap(st.rasSwap).alpha & 3]);
        case 12: return "vec3f(1.0)";
        case 13: return "vec3f(0.5)";
        case 14: return konst_color();
        case 15: return "vec3f(0.0)";
        default: fail("invalid color arg {}", arg);
        }
    }

    std::string alpha_arg(uint32_t arg) const {
        static constexpr const char* kRegs[] = {"prev.a", "tevreg0.a", "tevreg1.a", "tevreg2.a"};
        if (arg <= 3) return kRegs[arg];
        switch (arg) {
        case 4:
            if (st.texMap == 255) return "1.0";
            return fmt::format("sampled{}.{}", s, kLetters[swap(st.texSwap).alpha & 3]);
        case 5:
            if (ras_bump()) return bump();
            if (ras_none()) return "0.0";
            return fmt::format("rast{}.{}", channel_number(st.channel), kLetters[swap(st.rasSwap).alpha & 3]);
        case 6: return konst_alpha();
        case 7: return "0.0";
        default: fail("invalid alpha arg {}", arg);
        }
    }

    // Selectors 1 to 7 are eighths counted down from 7/8, so 3 gives 5.0/8.0. From 16 on, the
    // remainder picks the constant register and the quotient the component: 22 gives 6 % 4 = 2 and
    // 6 / 4 = 1, hence kcolor2.g. Selectors 8 to 11 and those above 31 fail.
    std::string konst_color() const {
        uint32_t k = st.kcSel;
        if (k == 0) return "vec3f(1.0)";
        if (k <= 7) return fmt::format("vec3f({}.0/8.0)", 8 - k);
        if (k >= 12 && k <= 15) return fmt::format("ubuf.kcolor{}.rgb", k - 12);
        if (k >= 16 && k <= 31) return fmt::format("vec3f(ubuf.kcolor{}.{})", (k - 16) % 4, kLetters[(k - 16) / 4]);
        fail("invalid kcSel {}", k);
    }
    // Uses the same numbering as konst_color, except that 12 to 15 fail too: they select a whole
    // rgb value, which has no scalar form.
    std::string konst_alpha() const {
        uint32_t k = st.kaSel;
        if (k == 0) return "1.0";
        if (k <= 7) return fmt::format("({}.0/8.0)", 8 - k);
        if (k >= 16 && k <= 31) return fmt::format("ubuf.kcolor{}.{}", (k - 16) % 4, kLetters[(k - 16) / 4]);
        fail("invalid kaSel {}", k);
    }
};

// Register inputs go through the overflow helper unless their last write was clamped. Selector 3
// is tevreg0's alpha: 3 / 2 = 1 is the register index, and the odd value consults alpha_clamped.
// Textures, raster colours and constants skip the helper.
std::string wrap_color(const Stage& st, const Registers& regs, uint32_t arg) {
    std::string text = st.color_arg(arg);
    if (arg <= 7) {
        uint32_t r = arg / 2;
        bool clamped = (arg % 2 == 0) ? regs.color_clamped[r] : regs.alpha_clamped[r];
        return fmt::format(fmt::runtime(clamped ? "vec3f({})" : "tev_overflow_vec3f({})"), text);
    }
    return fmt::format("vec3f({})", text);
}

std::string wrap_alpha(const Stage& st, const Registers& regs, uint32_t arg) {
    std::string text = st.alpha_arg(arg);
    if (arg <= 3 && !regs.alpha_clamped[arg]) return fmt::format("tev_overflow_f32({})", text);
    return text;
}

const char* bias_text(uint32_t bias) {
    switch (bias) {
    case 0: return "";
    case 1: return " + 0.5";
    case 2: return " - 0.5";
    default: fail("invalid tev bias {}", bias);
    }
}
const char* tev_scale_text(uint32_t scale) {
    switch (scale) {
    case 0: return "";
    case 1: return " * 2.0";
    case 2: return " * 4.0";
    case 3: return " / 2.0";
    default: fail("invalid tev scale {}", scale);
    }
}

// Builds the expression for one combiner; color selects vec3f or scalar forms. Ops 0 and 1 blend a
// and b by c, negate the blend for op 1, add d, then apply bias and scale: a = 0.2, b = 0.6, c =
// 0.5, d = 0.1 with scale 1 gives (0.4 + 0.1) * 2 = 1.0. Ops 8 to 15 compare a with b and add
// either c or zero to d, without bias or scale. Ops 8 to 13 take components of a and b, so those
// must be vectors even for alpha.
std::string combiner(const vantor::gx::TevOpConfig& op, bool color, const std::string& a, const std::string& b,
                     const std::string& c, const std::string& d) {
    const char* bias = bias_text(op.bias);
    const char* scale = tev_scale_text(op.scale);
    std::string expr;
    const char* zero = color ? "vec3(0)" : "0.0";
    // The low bit of a compare op chooses equality; even ops test greater-than.
    const char* cmp = (op.op & 1) ? "==" : ">";
    switch (op.op) {
    case 0:
    case 1: expr = fmt::format("(({}mix({}, {}, {}) + {}){}){}", op.op == 1 ? "-" : "", a, b, c, d, bias, scale); break;
    case 8:
    case 9:
        expr = fmt::format("select({}, {}, round({}.r * 255.0) {} round({}.r * 255.0)) + {}", zero, c, a, cmp, b, d);
        break;
    case 10:
    case 11:
        // Packs two 8-bit channels into one number with green as the high byte. Red 255 with green
        // 0 gives 255, while red 0 with green 1 gives 256 and so compares greater. The next case
        // adds blue above green in the same way.
        expr = fmt::format(
            "select({0}, {1}, round(dot({2}.rg * 255.0, vec2(1.0, 256.0))) {3} round(dot({4}.rg * 255.0, vec2(1.0, "
            "256.0)))) + {5}",
            zero, c, a, cmp, b, d);
        break;
    case 12:
    case 13:
        expr = fmt::format(
            "select({0}, {1}, round(dot({2}.rgb * 255.0, vec3(1.0, 256.0, 65536.0))) {3} round(dot({4}.rgb * 255.0, "
            "vec3(1.0, 256.0, 65536.0)))) + {5}",
            zero, c, a, cmp, b, d);
        break;
    case 14:
    case 15:
        // Compares without packing: colour operands are tested component by component, so each
        // channel picks c or zero on its own, while alpha operands give a single test.
        expr = fmt::format("select({}, {}, round({} * 255.0) {} round({} * 255.0)) + {}", zero, c, a, cmp, b, d);
        break;
    default: fail("unimplemented tev op {}", op.op);
    }
    if (color) {
        // An unclamped result may still lie outside 0 to 1, but is held to -4 to 4; later reads as
        // a, b or c are wrapped according to the recorded clamp flag.
        return fmt::format(
            fmt::runtime(op.clamp ? "clamp({}, vec3f(0.0), vec3f(1.0))" : "clamp({}, vec3f(-4.0), vec3f(4.0))"), expr);
    }
    return fmt::format(fmt::runtime(op.clamp ? "clamp({}, 0.0, 1.0)" : "clamp({}, -4.0, 4.0)"), expr);
}

// Emits one stage: the colour assignment first, then the alpha assignment. Stages must be emitted
// in order with the same Registers, since each one's input wrapping depends on the writes before
// it.
void tev_stage(Builder& b, Registers& regs, uint32_t s) {
    const TevStageConfig& st = b.c.tevStages[s];
    Stage stage{b, st, s};
    std::string& o = b.fs_stages;
    std::array<std::string, 3> ca;
    for (uint32_t i = 0; i < 3; ++i) ca[i] = wrap_color(stage, regs, st.colorIn[i]);
    // The d input skips the overflow helper, so an unclamped register enters the sum with its full
    // range.
    std::string cd = stage.color_arg(st.colorIn[3]);
    bool alpha_compare = st.alphaOp.op >= 8 && st.alphaOp.op <= 13;
    // Alpha ops 8 to 13 compare the colour inputs a and b, not the alpha ones. They are captured
    // in let values first because the colour assignment below may overwrite a register they read.
    if (alpha_compare) {
        Builder::line(o, "let tev_cmp_a{0} = {1};", s, ca[0]);
        Builder::line(o, "let tev_cmp_b{0} = {1};", s, ca[1]);
    }
    const char* out = reg_name(st.colorOp.outReg);
    o += fmt::format("\n    // TEV stage {2}\n    {0} = vec4f({1}, {0}.a);", out,
                     combiner(st.colorOp, true, ca[0], ca[1], ca[2], cd), s);
    // Updated only after the colour inputs are built, since those had to be wrapped according to
    // the previous write to the register.
    regs.color_clamped[st.colorOp.outReg] = st.colorOp.clamp != 0;

    std::array<std::string, 3> aa;
    for (uint32_t i = 0; i < 3; ++i) aa[i] = wrap_alpha(stage, regs, st.alphaIn[i]);
    if (alpha_compare) {
        aa[0] = fmt::format("tev_cmp_a{}", s);
        aa[1] = fmt::format("tev_cmp_b{}", s);
    }
    std::string ad = stage.alpha_arg(st.alphaIn[3]);
    const char* aout = reg_name(st.alphaOp.outReg);
    Builder::line(o, "{0}.a = {1};", aout, combiner(st.alphaOp, false, aa[0], aa[1], aa[2], ad));
    regs.alpha_clamped[st.alphaOp.outReg] = st.alphaOp.clamp != 0;
}

// Appends the Fog struct and blends prev towards the fog colour. Bit 8 of the type selects the
// orthographic base and the low three bits select the curve, so 13 is orthographic with curve 5.
// Low bits 0, 1 and 3 fail, even when bit 8 is set.
void fog(Builder& b) {
    uint32_t type = b.c.fogType;
    // The four scalars after color fill 16 bytes, so range_k starts at byte 32 without padding.
    // Code that fills the uniform buffer has to match this layout.
    b.structs += "\nstruct Fog {\n    color: vec4f,\n    a: f32,\n    b: f32,\n    c: f32,\n    range_center: f32,\n"
                 "    range_k: array<vec4f, 3>,\n}\n";
    if (type > 15) fail("invalid fog type {}", type);
    std::string& o = b.fs_stages;
    if (type & 8) {
        o += fmt::format("\n    // Orthographic fog\n    var fogBase = ubuf.fog.a * {};", "(1.0 - in.pos.z)");
    } else {
        o += fmt::format("\n    // Perspective fog\n    var fogBase = ubuf.fog.a / (ubuf.fog.b - {});",
                         "(1.0 - in.pos.z)");
    }
    // Scales the fog by a per-column factor kept as raw float bits in abuf. The conversion to u32
    // truncates, so a fragment centre at x = 10.5 reads entry 10.
    if (b.c.flags & 4) Builder::line(o, "fogBase *= bitcast<f32>(abuf[imm.fog_range_base + u32(in.pos.x)]);");
    Builder::line(o, "var fogF = clamp(fogBase - ubuf.fog.c, 0.0, 1.0);");
    // For fogF = 0.5 the curves give 0.5 for 2, 1 - 1/16 = 0.9375 for 4, 1 - 1/4 = 0.75 for 5,
    // 1/16 = 0.0625 for 6 and 1/4 = 0.25 for 7.
    switch (type & 7) {
    case 2: Builder::line(o, "var fogZ = fogF;"); break;
    case 4: Builder::line(o, "var fogZ = 1.0 - exp2(-8.0 * fogF);"); break;
    case 5: Builder::line(o, "var fogZ = 1.0 - exp2(-8.0 * fogF * fogF);"); break;
    case 6: Builder::line(o, "var fogZ = exp2(-8.0 * (1.0 - fogF));"); break;
    case 7:
        Builder::line(o, "fogF = 1.0 - fogF;");
        Builder::line(o, "var fogZ = exp2(-8.0 * fogF * fogF);");
        break;
    default: fail("invalid fog type {}", type);
    }
    Builder::line(o, "prev = vec4f(mix(prev.rgb, ubuf.fog.color.rgb, clamp(fogZ, 0.0, 1.0)), prev.a);");
}

// A comparison folded to a constant (0 false, 1 true) or an expression (-1).
struct Cond {
    int constant = -1;
    // Empty for a folded constant, so constant must be checked before this text is inserted
    // anywhere.
    std::string text;
};
Cond constant(bool v) { return {v ? 1 : 0, {}}; }
Cond expr(std::string t) { return {-1, std::move(t)}; }
// The exclamation mark is put straight before the text, which works because compare and join put
// their expressions in parentheses.
Cond negate(const Cond& c) { return c.constant >= 0 ? constant(c.constant == 0) : expr(fmt::format("!{}", c.text)); }

// Folds tests that an integer from 0 to 255 cannot change: below 0 and above 255 never hold, while
// at most 255 and at least 0 hold for every value. The remaining expressions read alphaCompare,
// which alpha_test declares.
Cond compare(uint32_t comp, uint32_t ref) {
    switch (comp) {
    case 0: return constant(false);
    case 1: return ref == 0 ? constant(false) : expr(fmt::format("(alphaCompare < {}u)", ref));
    case 2: return expr(fmt::format("(alphaCompare == {}u)", ref));
    case 3: return ref == 255 ? constant(true) : expr(fmt::format("(alphaCompare <= {}u)", ref));
    case 4: return ref == 255 ? constant(false) : expr(fmt::format("(alphaCompare > {}u)", ref));
    case 5: return expr(fmt::format("(alphaCompare != {}u)", ref));
    case 6: return ref == 0 ? constant(true) : expr(fmt::format("(alphaCompare >= {}u)", ref));
    case 7: return constant(true);
    default: fail("invalid alpha comp {}", comp);
    }
}

// Joins two conditions by and (0), or (1), exclusive or (2) or equality (3), folding wherever a
// side is constant. With op 2, a constant true side and a test for at least 128 give the negated
// test, with no constant left in the shader text.
Cond join(uint32_t op, const Cond& a, const Cond& b) {
    switch (op) {
    case 0:
        if (a.constant == 0 || b.constant == 0) return constant(false);
        if (a.constant == 1) return b;
        if (b.constant == 1) return a;
        return expr(fmt::format("({} && {})", a.text, b.text));
    case 1:
        if (a.constant == 1 || b.constant == 1) return constant(true);
        if (a.constant == 0) return b;
        if (b.constant == 0) return a;
        return expr(fmt::format("({} || {})", a.text, b.text));
    case 2:
        if (a.constant >= 0 && b.constant >= 0) return constant(a.constant != b.constant);
        if (a.constant == 0) return b;
        if (b.constant == 0) return a;
        if (a.constant == 1) return negate(b);
        if (b.constant == 1) return negate(a);
        return expr(fmt::format("({} != {})", a.text, b.text));
    case 3:
        if (a.constant >= 0 && b.constant >= 0) return constant(a.constant == b.constant);
        if (a.constant == 0) return negate(b);
        if (b.constant == 0) return negate(a);
        if (a.constant == 1) return b;
        if (b.constant == 1) return a;
        return expr(fmt::format("({} == {})", a.text, b.text));
    default: fail("invalid alpha compare op {}", op);
    }
}

void alpha_test(Builder& b) {
    const auto& ac = b.c.alphaCompare;
    if (ac.comp0 == 7 && ac.comp1 == 7) return;
    Cond pass = join(ac.op, compare(ac.comp0, ac.ref0), compare(ac.comp1, ac.ref1));
    Cond discard = negate(pass);
    // A test that can never pass becomes an unconditional discard, and one that always passes
    // emits nothing. Only a real expression needs alphaCompare, so it is declared just in that
    // branch.
    if (discard.constant == 1) {
        b.fs_stages += "\n    // Alpha compare\n    discard;";
    } else if (discard.constant < 0) {
        // Alpha is clamped and rounded to an integer from 0 to 255, so it compares exactly with
        // the 8-bit reference values.
        b.fs_stages += "\n    // Alpha compare\n    let alphaCompare = u32(round(clamp(prev.a, 0.0, 1.0) * 255.0));";
        b.fs_stages += fmt::format("\n    if ({}) {{ discard; }}", discard.text);
    }
}

void outputs(Builder& b) {
    b.fs_return_type = "@location(0) vec4f";
    b.fs_return = "\n    return prev;";
    // Dual-source blending: the first source carries the colour with alpha 1, the second the whole
    // of prev for use in blend factors. WGSL allows only location 0 together with blend_src, so
    // this mode returns before a normal target can be added.
    if (b.alpha_mode == 2) {
        b.fs_out_struct =
            "\nstruct FragmentOutput {\n    @location(0) @blend_src(0) color: vec4f,\n    @location(0) @blend_src(1) "
            "blend: vec4f,\n};\n";
        b.fs_return_type = "FragmentOutput";
        b.fs_return = "\n    return FragmentOutput(vec4f(prev.rgb, 1.0), prev);";
        return;
    }
    if (b.normal_target == -1) return;
    b.fs_out_struct = fmt::format(
        "\nstruct FragmentOutput {{\n    @location(0) color: vec4f,\n    @location({}) normal: vec4f,\n}};\n",
        b.normal_target);
    b.fs_return_type = "FragmentOutput";
    b.fs_return = "\n    var out: FragmentOutput;\n    out.color = prev;";
    // Maps the unit normal from -1..1 to 0..1 and sets alpha to 1 as a validity mark: (0, 0, 1) is
    // stored as (0.5, 0.5, 1.0, 1.0). A normal of near-zero length is stored as (0.5, 0.5, 0.5,
    // 0.0), the same value as in the branch without a normal varying.
    if (b.normal_varying) {
        b.fs_return +=
            "\n    let nrm_len_sq = dot(in.mv_nrm, in.mv_nrm);\n    let unit_nrm = select(vec3f(0.0), "
            "normalize(in.mv_nrm), nrm_len_sq > 1e-10);\n    out.normal = vec4f(unit_nrm * 0.5 + 0.5, select(0.0, 1.0, "
            "nrm_len_sq > 1e-10));";
    } else {
        b.fs_return += "\n    out.normal = vec4f(0.5, 0.5, 0.5, 0.0);";
    }
    b.fs_return += "\n    return out;";
}

} // namespace

// Fills the fragment insertion texts of the builder, whose info must already be computed. Register
// declarations, indirect lines and texture samples go to fs_decls; combiners, fog and alpha test
// go to fs_stages in the order they must run.
void build_fragment(Builder& b) {
    const ShaderInfo& info = b.info;
    std::string regs;
    // prev is declared in every case because the later steps and the return use it. Registers that
    // are written but never loaded get no initial value, and WGSL then starts them at zero.
    Builder::line(regs, "{}", has_bit(info.loadsTevReg, 0) ? "var prev = ubuf.tevprev;" : "var prev: vec4f;");
    for (uint32_t n = 0; n < 3; ++n) {
        if (has_bit(info.loadsTevReg, n + 1)) {
            Builder::line(regs, "var tevreg{0} = ubuf.tevreg{0};", n);
        } else if (has_bit(info.writesTevReg, n + 1)) {
            Builder::line(regs, "var tevreg{0}: vec4f;", n);
        }
    }
    b.fs_decls.insert(0, regs);
    // Must come before the stage loop: the lines from build_indirect_stage read the t_IndTexCoord
    // and t_TexCoord variables declared here.
    build_indirect_sampling(b);

    uint32_t stages = std::min<uint32_t>(b.c.numTevStages, 16);
    for (uint32_t s = 0; s < stages; ++s) {
        const TevStageConfig& st = b.c.tevStages[s];
        // Called even for stages that sample nothing, because such a stage can still change
        // t_TexCoord, which a later stage may add to.
        std::string coord = build_indirect_stage(b, s);
        if (!stage_samples(st)) continue;
        if (coord.empty()) {
            // A stage without a texture coordinate samples at the origin.
            coord = st.texCoord == 255 ? std::string("vec2f(0.0)") : fmt::format("tex{}_uv", st.texCoord);
        }
        Builder::line(b.fs_decls,
                      "var sampled{0} = textureSampleBias(tex{1}, tex{1}_samp, {2}, ubuf.tex{1}_size_bias.z);", s,
                      st.texMap, coord);
    }

    Registers regs_state;
    for (uint32_t s = 0; s < stages; ++s) tev_stage(b, regs_state, s);
    // With no stages these stay true, so prev gets no overflow wrapping.
    bool color_clamped = true, alpha_clamped = true;
    if (stages > 0) {
        const TevStageConfig& last = b.c.tevStages[stages - 1];
        // The result is whatever the last stage wrote, so an output in another register is copied
        // to prev. The clamp flags are then taken from that source register, not from prev's own
        // entry.
        if (last.colorOp.outReg != 0)
            Builder::line(b.fs_stages, "prev = vec4f({0}.rgb, prev.a);", reg_name(last.colorOp.outReg));
        if (last.alphaOp.outReg != 0) Builder::line(b.fs_stages, "prev.a = {0}.a;", reg_name(last.alphaOp.outReg));
        color_clamped = regs_state.color_clamped[last.colorOp.outReg];
        alpha_clamped = regs_state.alpha_clamped[last.alphaOp.outReg];
    }
    if (b.c.fogType != 0) fog(b);
    // Wraps just the parts whose last write was unclamped. It precedes the alpha test so that the
    // test and the outputs see the wrapped value.
    if (!color_clamped && alpha_clamped) {
        Builder::line(b.fs_stages, "prev = vec4f(tev_overflow_vec3f(prev.rgb), prev.a);");
    } else if (!color_clamped && !alpha_clamped) {
        Builder::line(b.fs_stages, "prev = tev_overflow_vec4f(prev);");
    } else if (color_clamped && !alpha_clamped) {
        Builder::line(b.fs_stages, "prev.a = tev_overflow_f32(prev.a);");
    }
    alpha_test(b);
    // Forced to opaque only after the alpha test, which needs the computed alpha.
    if (b.alpha_mode == 1) Builder::line(b.fs_stages, "prev.a = 1.0;");
    outputs(b);

    for (uint32_t n = 0; n < 8; ++n) {
        if (!has_bit(info.sampledTextures, n)) continue;
        // Each map n owns bindings 2n and 2n + 1, so map 3 uses 6 and 7 whether or not lower maps
        // are sampled.
        b.texture_binds += fmt::format("\n@group(2) @binding({1})\nvar tex{0}: texture_2d<f32>;\n@group(2) "
                                       "@binding({2})\nvar tex{0}_samp: sampler;",
                                       n, 2 * n, 2 * n + 1);
    }
}

} // namespace vantor::gfx::gx
