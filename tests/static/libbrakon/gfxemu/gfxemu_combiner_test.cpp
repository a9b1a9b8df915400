// The colour combiner and render state: combine words into TEV stages, alpha compare, blend,
// depth, culling and fog, checked on the GX double's snapshots.
#include "gfxemu_test_support.h"

#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>

#include "static/libbrakon/gfxemu/combiner.h"

using namespace orv::test::gfxemu;
namespace gxd = orv::test::gxd;

namespace {

// Runs combine, other-mode, geometry and colour commands through the interpreter and compares the
// GX state seen at the draw with values worked out by hand. Combine words are literals or are
// packed by lerp from sixteen inputs, and expected TEV stages are written as GX argument numbers.
// Loops call SetUp again so that a case does not inherit state from the one before. Members of s
// that a test writes directly must therefore be set after SetUp and before the draw.
class GfxEmuCombiner : public GfxEmuTest {};

// Bit 20 of the high other-mode word; with it clear, only the cycle-0 half of a combine word is
// drawn.
constexpr uint32_t kTwoCycle = 0x100000;

GfxCommand combine(uint8_t opcode, uint64_t k) {
    // The top byte of k is dropped and the opcode takes its place, so the same word can be sent as
    // 0xFC, 0xCF or 0xD0.
    return cmd(opcode, static_cast<uint32_t>(k >> 32) & 0xFFFFFF, static_cast<uint32_t>(k));
}

// A combine word from its sixteen inputs, in the order of the lerp print.
uint64_t lerp(std::array<uint32_t, 16> v) {
    // Inputs 0-7 are cycle 0 and 8-15 cycle 1, each as colour A, B, C, D and then alpha A, B, C,
    // D. Values are not masked, so each must fit its field: 4 bits for colour A and B, 5 for
    // colour C, 3 for the rest. With 2, 4, 1, 3, 0 and 3 as the inputs of w0, the result is
    // 0xFC221603.
    const uint32_t w0 = 0xFCu << 24 | v[0] << 20 | v[2] << 15 | v[4] << 12 | v[6] << 9 | v[8] << 5 | v[10];
    const uint32_t w1 = v[1] << 28 | v[9] << 24 | v[12] << 21 | v[14] << 18 | v[3] << 15 | v[5] << 12 | v[7] << 9 |
                        v[11] << 6 | v[13] << 3 | v[15];
    return uint64_t{w0} << 32 | w1;
}

// One expected TEV stage, with arguments in GX order a, b, c, d, which gives d + (1 - c) x a + c x
// b, or d minus the blend when the op is 1. Coordinate and map 255 mean that the stage uses no
// texture.
struct Stage {
    std::array<uint32_t, 4> color, alpha;
    uint32_t color_op = 0, alpha_op = 0, coordinate = 255, map = 255;
};

// In colour arguments 15 is zero, 12 one and 0 the previous stage; in alpha arguments 7 is zero, 6
// the konst value and 0 the previous stage. The first pair therefore gives white with konst alpha,
// and the second hands its input on unchanged.
constexpr std::array<uint32_t, 4> kColorOne{15, 15, 15, 12}, kAlphaKonst{7, 7, 7, 6};
constexpr std::array<uint32_t, 4> kColorPass{15, 15, 15, 0}, kAlphaPass{7, 7, 7, 0};

// Compares every member of the expected stage without stopping at a mismatch, so one run shows all
// differences; what names the case in the failure text.
void expect_stage(const gxd::Shadow& g, uint32_t n, const Stage& e, const std::string& what) {
    const gxd::TevStage& t = g.tev[n];
    EXPECT_EQ(t.color, e.color) << what << " stage " << n;
    EXPECT_EQ(t.alpha, e.alpha) << what << " stage " << n;
    EXPECT_EQ(t.color_op, e.color_op) << what << " stage " << n;
    EXPECT_EQ(t.alpha_op, e.alpha_op) << what << " stage " << n;
    EXPECT_EQ(t.coordinate, e.coordinate) << what << " stage " << n;
    EXPECT_EQ(t.map, e.map) << what << " stage " << n;
}

// The hand-made programs as written down: K, stage count and program.
struct Written {
    // The full 64-bit word including its 0xFC top byte, since it is also compared with s->combine
    // after the run.
    uint64_t k;
    uint32_t stages;
    const char* program;
};

// In the text, stN names a stage, C and A its four colour and alpha arguments, and "sub" a
// subtracting stage; S lists coordinate and map for each stage in turn. A half that is not written
// keeps the preset from parse_program, so "st1 A(0,4,1,7)" leaves the colour of stage 1 passing
// through.
const Written kPrograms[] = {
    {0xFCFFADFFFF0D923Full, 3, "st0 C(15,15,15,4) A(7,7,7,4); st1 A(0,4,1,7); st2 A(7,0,2,7); S (0,0) (1,1) none"},
    {0xFCFFAC80FF0D93FFull, 3, "st0 C(15,10,4,15) A(7,7,7,4); st1 A(0,4,1,7); st2 A(7,0,2,7); S (0,0) (1,1) none"},
    {0xFCFFE3FFFF0DF43Full, 2, "st0 C(4,15,15,15) A(7,4,2,7); st1 A(7,4,2,0); S (0,0) (1,1)"},
    {0xFCFFFFFFFFFCF438ull, 2, "st0 C(15,15,15,8) A(7,7,7,7); st1 A(7,7,7,4); S (0,0) (1,1)"},
    {0xFC7196041FFEFFF8ull, 3,
     "st0 C(8,15,15,13) sub A(7,4,2,7); st1 C(15,0,4,6); st2 C(15,0,10,15); S (0,0) none none"},
    {0xFCFF95FFFF0DFE3Full, 2, "st0 C(15,15,15,4) A(7,4,2,7); st1 A(7,4,0,7); S (0,0) (1,1)"},
    {0xFCFF95FFFF19FE3Full, 2, "st0 C(4,15,15,15) A(7,4,1,7); st1 A(7,0,4,7); S (0,0) (1,1)"},
    {0xFC61A604FFFCFEB8ull, 2, "st0 C(15,8,10,8) A(7,7,7,2); st1 C(15,4,10,0) A(7,0,4,7); S (0,0) (1,1)"},
    {0xFC60FE04FFFCF2B8ull, 2, "st0 C(15,8,10,8) A(4,7,7,7); st1 C(15,8,10,0) A(7,7,7,0); S (0,0) (0,0)"},
    {0xFC619404FFFCFEB8ull, 2, "st0 C(15,8,10,8) A(7,7,7,4); st1 C(15,10,4,0) A(7,0,4,7); S (0,0) (1,1)"},
    {0xFC61A204FF18FE7Full, 2, "st0 C(8,15,15,4) A(7,4,1,7); st1 C(15,0,10,8) A(7,0,4,7); S (0,0) (1,1)"},
    {0xFC30E2045F1AF47Bull, 2, "st0 C(6,4,8,15) A(7,4,1,2); st1 C(15,10,0,8) A(7,4,1,0); S (0,0) (1,1)"},
    {0xFC32142EFFFEFE38ull, 2, "st0 C(15,10,4,6) A(7,7,7,4); st1 C(15,8,3,0) A(7,0,4,7); S (0,0) (1,1)"},
    {0xFC32144EFFFEF438ull, 2, "st0 C(15,8,3,6) A(7,7,7,4); st1 C(15,10,4,0) A(7,0,4,4); S (0,0) (1,1)"},
    {0xFC377E404FFE73F8ull, 2, "st0 C(10,4,3,15) A(7,7,7,7); st1 C(15,0,8,15) A(7,7,7,4); S none (0,0)"},
    {0xFC377E40FFFEF3F8ull, 2, "st0 C(15,4,3,6) A(7,7,7,7); st1 C(15,0,8,0) A(4,7,7,7); S (0,0) (0,0)"},
    {0xFC30AC045F0E93FFull, 3,
     "st0 C(8,4,6,15) A(7,7,7,4); st1 C(15,0,10,15) A(0,4,1,7); st2 A(7,0,2,7); S (0,0) (1,1) none"},
    {0xFC3095FF2FFD7E38ull, 2, "st0 C(8,15,15,15) A(4,7,7,7); st1 C(8,4,0,15) A(7,0,4,7); S (0,0) (1,1)"},
    {0xFC3097FF5FFEAE38ull, 2, "st0 C(6,4,8,15) A(7,4,2,7); st1 A(7,4,2,0) sub; S (0,0) (1,1)"},
    {0xFC3095FF5F1AF43Full, 2, "st0 C(6,4,8,15) A(7,7,7,4); st1 A(7,0,4,4); S (0,0) (1,1); also cull mode none"},
    {0xFC277E041FFCF3F8ull, 3,
     "st0 C(15,15,15,8) A(7,7,7,4); st1 C(0,8,3,15) A(7,7,7,0); st2 C(15,0,10,15) A(7,7,7,0); S (0,0) (1,1) none"},
    {0xFC27226015FCFF78ull, 3,
     "st0 C(8,15,15,15) A(4,7,7,7); st1 C(0,8,3,15) A(7,0,4,7); st2 C(6,4,0,15) A(7,7,7,0); S (0,0) (1,1) none"},
    {0xFC272A60150C937Full, 3,
     "st0 C(8,15,15,15) A(4,7,7,7); st1 C(0,8,3,15) A(0,4,3,7); st2 C(6,4,0,15) A(7,0,2,7); S (0,0) (1,1) none"},
    {0xFC272C60150C937Full, 3,
     "st0 C(8,15,15,15) A(4,7,7,7); st1 C(0,8,3,15) A(0,4,1,7); st2 C(6,4,0,15) A(7,0,2,7); S (0,0) (1,1) none"},
    {0xFC272260150CFF7Full, 3,
     "st0 C(8,15,15,15) A(7,4,2,7); st1 C(0,8,3,15) A(7,4,0,7); st2 C(6,4,0,15) A(7,7,7,0); S (0,0) (1,1) none"},
    {0xFC111460F50FFF7Full, 3,
     "st0 C(8,15,15,15) A(4,7,7,7); st1 C(15,0,8,15) A(7,0,4,7); st2 C(6,4,0,15) A(7,0,2,7); S (0,0) (1,1) none"},
    {0xFC127E83F5FCF238ull, 3, "st0 C(15,10,8,8) A(4,7,7,7); st1 C(15,10,4,0); st2 C(15,6,4,0) sub; S (0,0) none none"},
    {0xFC149460F50FFF7Full, 3,
     "st0 C(15,15,15,8) A(7,7,7,4); st1 C(15,0,9,15) A(7,0,4,7); st2 C(6,4,0,15) A(7,0,2,7); S (0,0) (1,1) none"},
    {0xFC149464FF1BFE3Bull, 3,
     "st0 C(15,15,15,8) A(7,7,7,4); st1 C(15,0,9,15) A(7,0,4,7); st2 C(15,4,10,0) A(7,0,1,2); S (0,0) (1,1) none"},
    {0xFC149464FF1BFE3Full, 3, "as 0xFC149464FF1BFE3B"},
    {0xFC16146AFF1BFE3Full, 2, "st0 C(15,8,7,15) A(7,4,1,7); st1 C(15,4,5,0) A(7,0,4,7); S (0,0) (1,1)"},
    {0xFC20A264FFFCFE38ull, 3,
     "st0 C(15,15,15,8) A(7,7,7,4); st1 C(15,0,8,0) A(7,0,4,7); st2 C(15,10,4,0) A(7,7,7,0); S (0,0) (1,1) none"},
    {0xFC254C041FFCFFF8ull, 3,
     "st0 C(8,15,15,15) A(7,5,1,7); st1 C(0,8,5,15) A(7,7,7,0); st2 C(15,0,10,15) A(7,7,7,0); S (0,0) (1,1) none"},
};

// Stages of a written program over the preset (white with konst alpha, then passing stages).
std::array<Stage, 3> parse_program(const std::string& text) {
    // Only halves named in the text overwrite these, so the presets are themselves part of what is
    // checked.
    std::array<Stage, 3> st{Stage{kColorOne, kAlphaKonst}, Stage{kColorPass, kAlphaPass},
                            Stage{kColorPass, kAlphaPass}};
    std::stringstream parts(text);
    std::string part;
    // Group 1 tells colour from alpha, groups 2 to 5 are the arguments, and group 6 matches only
    // when "sub" follows.
    const std::regex input(R"(([CA])\((\d+),(\d+),(\d+),(\d+)\)( sub)?)");
    const std::regex source(R"(\((\d+),(\d+)\)|none)");
    while (std::getline(parts, part, ';')) {
        // Parts after the first begin with the space that follows the semicolon; it has to go
        // before the prefix tests below can match.
        part.erase(0, part.find_first_not_of(' '));
        if (part.rfind("S ", 0) == 0) {
            int n = 0;
            // The position of a match is the stage number, so "none" must still advance n; it
            // leaves that stage at 255.
            for (std::sregex_iterator it(part.begin(), part.end(), source), end; it != end; ++it, ++n) {
                if ((*it)[0] == "none") continue;
                st[n].coordinate = static_cast<uint32_t>(std::stoi((*it)[1]));
                st[n].map = static_cast<uint32_t>(std::stoi((*it)[2]));
            }
            continue;
        }
        // Notes such as "also cull mode none" are skipped here, as they describe something other
        // than a stage.
        if (part.rfind("st", 0) != 0) continue;
        // The stage number is the single digit after "st", so "st2 A(...)" selects index 2; st
        // holds three stages.
        Stage& s = st[part[2] - '0'];
        for (std::sregex_iterator it(part.begin(), part.end(), input), end; it != end; ++it) {
            const auto& m = *it;
            std::array<uint32_t, 4> v{};
            for (int i = 0; i < 4; ++i) v[i] = static_cast<uint32_t>(std::stoi(m[2 + i]));
            const uint32_t op = m[6].matched ? 1 : 0;
            if (m[1] == "C") {
                s.color = v;
                s.color_op = op;
            } else {
                s.alpha = v;
                s.alpha_op = op;
            }
        }
    }
    return st;
}

TEST_F(GfxEmuCombiner, HandMadePrograms) {
    for (const Written& w : kPrograms) {
        std::string text = w.program;
        // "as 0x..." borrows the program of another row. The lookup is one step deep, so the row
        // it names must hold a written program itself.
        if (text.rfind("as ", 0) == 0) {
            const uint64_t other = std::stoull(text.substr(3), nullptr, 16);
            for (const Written& o : kPrograms)
                if (o.k == other) text = o.program;
        }
        const auto expected = parse_program(text);
        char name[32];
        std::snprintf(name, sizeof name, "%016llX", static_cast<unsigned long long>(w.k));
        // 0xCF stores the word as it is; 0xFC on the same word finds the same program.
        for (uint8_t opcode : {uint8_t{0xCF}, uint8_t{0xFC}}) {
            SetUp();
            const gxd::Shadow& g = draw({combine(opcode, w.k)});
            EXPECT_EQ(s->combine, w.k) << name;
            EXPECT_EQ(s->error_count, 0) << name;
            EXPECT_EQ(g.tev_stage_count, w.stages) << name;
            // Two coordinates are generated for each of these words, even where the program
            // samples with only one, as in "S (0,0) none none".
            EXPECT_EQ(g.tex_gen_count, 2u) << name;
            // All three stages are compared even when only two are used, so the unused one must
            // still hold the passing preset.
            for (uint32_t n = 0; n < 3; ++n) {
                expect_stage(g, n, expected[n], name);
                EXPECT_EQ(g.tev[n].channel, 4u) << name;
            }
        }
    }
}

// Cycle 0: colour (TEXEL0 - 0) x SHADE + 0, alpha (TEXEL0 - 0) x SHADE + 0 (B zero); cycle 1:
// colour (PRIMITIVE - ENVIRONMENT) x COMBINED + ENVIRONMENT (B = D), alpha COMBINED.
const std::array<uint32_t, 16> kFits{1, 15, 4, 7, 1, 7, 4, 7, 3, 5, 0, 5, 7, 7, 7, 0};

// An equation (A - B) x C + D fits one TEV stage in two cases. With B zero it becomes (zero, A, C,
// D); with B equal to D it becomes (B, A, C, zero), because (1 - C) x B + C x A is the same sum.
// When all equations fit, 0xFC stores the converted word in place of the one sent.
TEST_F(GfxEmuCombiner, TevConversion) {
    // Stage 0 colour (zero, TEXEL0, SHADE, zero), alpha (zero, TEXEL0, SHADE, zero); stage 1
    // colour (ENVIRONMENT, PRIMITIVE, COMBINED, zero), alpha (zero, zero, zero, COMBINED).
    const uint64_t tev = 0xD0F2FFF8F8AF640Full;
    run({combine(0xFC, lerp(kFits))});
    EXPECT_EQ(s->combine, tev);
    run({combine(0xCF, lerp(kFits))});
    EXPECT_EQ(s->combine, lerp(kFits)) << "0xCF never converts";

    for (bool two : {false, true}) {
        SetUp();
        // One cycle draws only stage 0 of the converted word; two cycles draw both, the second
        // with coordinate and map 1.
        s->othermode_h = two ? kTwoCycle : 0;
        const gxd::Shadow& g = draw({combine(0xFC, lerp(kFits))});
        EXPECT_EQ(g.tev_stage_count, two ? 2u : 1u);
        EXPECT_EQ(g.tex_gen_count, two ? 2u : 1u);
        expect_stage(g, 0, {{15, 8, 10, 15}, {7, 4, 5, 7}, 0, 0, 0, 0}, "tev");
        if (two) expect_stage(g, 1, {{6, 4, 0, 15}, {7, 7, 7, 0}, 0, 0, 1, 1}, "tev");
    }
    // A passing second stage leaves one stage even in two-cycle mode.
    SetUp();
    s->othermode_h = kTwoCycle;
    EXPECT_EQ(draw({cmd(0xD0, 0x2FFFF8, 0xF8AFFFF0)}).tev_stage_count, 1u);

    // TEXEL1 anywhere keeps the word.
    for (int field : {0, 2, 4, 8, 14}) {
        auto v = kFits;
        v[field] = 2;
        run({combine(0xFC, lerp(v))});
        EXPECT_EQ(s->combine, lerp(v)) << field;
    }
    auto v = kFits;
    v[10] = 9; // TEXEL1_ALPHA as cycle-1 colour C
    run({combine(0xFC, lerp(v))});
    EXPECT_EQ(s->combine, lerp(v));
    // An equation whose B is neither zero nor D keeps the word.
    v = kFits;
    v[1] = 3;
    run({combine(0xFC, lerp(v))});
    EXPECT_EQ(s->combine, lerp(v));

    // Storing the same word again leaves the combiner clean.
    std::memset(&s->dirty, 0, sizeof s->dirty);
    run({combine(0xFC, lerp(v))});
    EXPECT_EQ(s->dirty.combine, 0);
}

// Cycle 0 colour (TEXEL0 - PRIMITIVE) x SHADE + ENVIRONMENT, alpha (TEXEL0 - 0) x PRIMITIVE + 0;
// cycle 1 colour (COMBINED - 0) x PRIMITIVE + 0, alpha (COMBINED - 0) x PRIMITIVE + 0.
const std::array<uint32_t, 16> kGeneric{1, 3, 4, 5, 1, 7, 3, 7, 0, 15, 3, 7, 0, 7, 3, 7};

TEST_F(GfxEmuCombiner, GenericTranslationWithSubtractStages) {
    const Stage add_part{{15, 8, 10, 6}, {7, 4, 2, 7}, 0, 0, 0, 0};
    const Stage subtract_part{{15, 4, 10, 0}, kAlphaPass, 1, 0, 0, 0};
    SetUp();
    const gxd::Shadow& one = draw({combine(0xFC, lerp(kGeneric))});
    EXPECT_EQ(s->error_count, 0);
    // The split of cycle 0 alone makes two stages here, although the word is drawn in one-cycle
    // mode.
    EXPECT_EQ(one.tev_stage_count, 2u);
    expect_stage(one, 0, add_part, "one cycle");
    expect_stage(one, 1, subtract_part, "one cycle");

    SetUp();
    s->othermode_h = kTwoCycle;
    const gxd::Shadow& two = draw({combine(0xFC, lerp(kGeneric))});
    EXPECT_EQ(two.tev_stage_count, 3u);
    expect_stage(two, 0, add_part, "two cycles");
    expect_stage(two, 1, subtract_part, "two cycles");
    // Cycle 1 has zero for B in both halves and so needs a single stage: the previous result times
    // PRIMITIVE, now with coordinate and map 1.
    expect_stage(two, 2, {{15, 0, 4, 15}, {7, 0, 2, 7}, 0, 0, 1, 1}, "two cycles");

    // An alpha half that needs two stages: (TEXEL0 - SHADE) x PRIMITIVE + ENVIRONMENT.
    auto v = kGeneric;
    // Input 5 is the cycle-0 alpha B. Stage 1 then subtracts shade alpha times primitive alpha,
    // arguments 5 and 2, alongside the colour subtraction, so no further stage is added.
    v[5] = 4;
    SetUp();
    const gxd::Shadow& a = draw({combine(0xFC, lerp(v))});
    EXPECT_EQ(a.tev_stage_count, 2u);
    expect_stage(a, 1, {{15, 4, 10, 0}, {7, 5, 2, 0}, 1, 1, 0, 0}, "alpha subtract");
}

// TEXEL1 in the cycle-1 colour does no harm in one-cycle mode, where that half is not drawn. In
// the cycle-1 alpha it stops the translation even then, and so it does in the cycle-0 inputs tried
// here. A word that is not translated falls back to one white stage.
TEST_F(GfxEmuCombiner, Texel1InOneAndTwoCycleWords) {
    gfxemu_unsupported_combine_count = 0;
    struct Case {
        const char* what;
        int field;
        uint32_t value;
        bool two_cycle, translated;
    };
    const Case cases[] = {
        {"cycle-1 colour A, one cycle", 8, 2, false, true},
        {"cycle-1 colour C TEXEL1_ALPHA, one cycle", 10, 9, false, true},
        {"cycle-1 colour A, two cycles", 8, 2, true, false},
        {"cycle-1 alpha A, one cycle", 12, 2, false, false},
        {"cycle-0 colour D", 3, 2, false, false},
        {"cycle-0 colour C TEXEL1_ALPHA", 2, 9, false, false},
        {"cycle-0 alpha C", 6, 2, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        s->othermode_h = c.two_cycle ? kTwoCycle : 0;
        auto v = kGeneric;
        // One input of an otherwise translatable word is replaced, so that input alone decides the
        // outcome.
        v[c.field] = c.value;
        const gxd::Shadow& g = draw({combine(0xFC, lerp(v))});
        if (c.translated) {
            EXPECT_EQ(g.tev_stage_count, 2u) << c.what;
            // Stage 0 still multiplies TEXEL0 by SHADE and adds ENVIRONMENT, which shows that the
            // replaced cycle-1 input had no effect on it.
            EXPECT_EQ(g.tev[0].color, (std::array<uint32_t, 4>{15, 8, 10, 6})) << c.what;
        } else {
            EXPECT_EQ(g.tev_stage_count, 1u) << c.what;
            expect_stage(g, 0, {kColorOne, kAlphaKonst}, c.what);
        }
    }
}

TEST_F(GfxEmuCombiner, WhiteFallbackReportsTenDistinctWordsOnce) {
    // Zeroing the count also forgets which words were reported, as the last part of this test
    // relies on; otherwise words from earlier tests would use up the ten reports.
    gfxemu_unsupported_combine_count = 0;
    auto word = [](uint32_t n) {
        auto v = kGeneric;
        v[0] = 2;      // TEXEL1 in cycle 0
        v[11] = n & 7; // distinct cycle-1 colour D
        // The low three bits of n go to one input and the rest to another, because each field is
        // three bits wide: n = 8 gives 0 and 1, where n = 0 gives 0 and 0. All eleven words
        // therefore differ.
        v[13] = (n >> 3) & 7;
        return lerp(v);
    };
    for (uint32_t n = 0; n < 11; ++n) {
        SetUp();
        std::string out;
        // A pointer, because the draw happens inside the lambda while the snapshot is examined
        // after it.
        const gxd::Shadow* g = nullptr;
        out = verbose_output([&] { g = &draw({combine(0xFC, word(n))}); });
        expect_stage(*g, 0, {kColorOne, kAlphaKonst}, "white");
        EXPECT_EQ(g->tev_stage_count, 1u);
        EXPECT_EQ(g->tev[0].channel, 4u);
        char head[96];
        std::snprintf(head, sizeof head, "\033[43;30m### 未対応のコンバインモードです ###\ncase 0x%16llx: // ",
                      static_cast<unsigned long long>(word(n)));
        if (n < 10) {
            // Only the start is compared, as the equation text that follows varies with n; one
            // word is checked in full at the end.
            EXPECT_EQ(out.rfind(head, 0), 0u) << n << out;
            EXPECT_EQ(s->error_count, 1) << n;
        } else {
            EXPECT_EQ(out, "") << "an eleventh word is drawn white unreported";
            EXPECT_EQ(s->error_count, 0);
        }
    }
    // A word already reported is not reported again.
    SetUp();
    // SetUp does not clear the record of reported words, so word 3 stays silent even though the
    // interpreter state is new.
    EXPECT_EQ(verbose_output([&] { draw({combine(0xFC, word(3))}); }), "");
    // The whole message for one word.
    gfxemu_unsupported_combine_count = 0;
    SetUp();
    const std::string out = verbose_output([&] { draw({combine(0xFC, word(0))}); });
    // The inputs are named in the order lerp takes them; cycle-1 colour D and alpha B are 0 for
    // word(0) and so read COMBINED.
    EXPECT_EQ(out, "\033[43;30m### 未対応のコンバインモードです ###\ncase 0xfc2216033f0efe07: "
                   "// gsDPSetCombineLERP(TEXEL1,PRIMITIVE,SHADE,ENVIRONMENT, TEXEL0,0,PRIMITIVE,0, "
                   "COMBINED,0,PRIMITIVE,COMBINED, COMBINED,COMBINED,PRIMITIVE,0),\033[m\n");
}

TEST_F(GfxEmuCombiner, DebugPrints) {
    // With this bit set, a combine command prints when it is run, so no draw is needed.
    s->print_mask = 1;
    const std::string lerp_out = verbose_output([&] { run({combine(0xFC, lerp(kFits))}); });
    EXPECT_EQ(lerp_out, "gsDPSetCombineLERP(TEXEL0,0,SHADE,0, TEXEL0,0,SHADE,0, PRIMITIVE,ENVIRONMENT,"
                        "COMBINED,ENVIRONMENT, 0,0,0,COMBINED),");
    const std::string tev_out = verbose_output([&] { run({combine(0xD0, 0xD0F2FFF8F8AF640Full)}); });
    // The TEV form is printed in stage order a, b, c, d, so cycle-1 colour starts ENVIRONMENT,
    // PRIMITIVE where the lerp form starts PRIMITIVE, ENVIRONMENT.
    EXPECT_EQ(tev_out, "gsDPSetCombineTev(0,TEXEL0,SHADE,0, 0,TEXEL0,SHADE,0, ENVIRONMENT,PRIMITIVE,COMBINED,0, "
                       "0,0,0,COMBINED),");
    // Names that only the C slot or one slot gives.
    const std::string names = verbose_output([&] {
        // The same number has different names in different slots: 6 is 1 in colour A, CENTER in
        // colour B and PRIM_LOD_FRAC in alpha C, while 7 is NOISE, K4, COMBINED_ALPHA or 0 across
        // the colour slots.
        run({combine(0xFC, lerp({6, 6, 13, 6, 0, 0, 0, 6, 7, 7, 7, 7, 6, 6, 6, 6}))});
    });
    EXPECT_EQ(names, "gsDPSetCombineLERP(1,CENTER,LOD_FRACTION,1, COMBINED,COMBINED,LOD_FRACTION,1, NOISE,K4,"
                     "COMBINED_ALPHA,0, 1,1,PRIM_LOD_FRAC,1),");
}

TEST_F(GfxEmuCombiner, AlphaCompare) {
    // The texture-edge compare needs these three set and ZMODE_XLU, CVG_DST_WRAP and CVG_DST_FULL
    // clear; each row below changes one bit from `edge`, so that bit alone decides it.
    constexpr uint32_t edge = AA_EN | CVG_X_ALPHA | ALPHA_CVG_SEL;
    struct Case {
        const char* what;
        uint32_t othermode_l;
        uint32_t compare0, compare1;
    };
    // Compare 7 is "always" and 6 "greater or equal". The CVG_DST_SAVE and ZMODE_DEC rows turn the
    // texture edge off because those values include the CVG_DST_FULL and ZMODE_XLU bits.
    const Case cases[] = {
        {"none", 0x0, 7, 7},
        {"threshold", 0x1, 6, 7},
        {"alpha compare field 2", 0x2, 7, 7},
        {"texture edge", edge, 7, 6},
        {"texture edge and threshold", edge | 0x1, 6, 6},
        {"without AA_EN", edge & ~AA_EN, 7, 7},
        {"without CVG_X_ALPHA", edge & ~CVG_X_ALPHA, 7, 7},
        {"without ALPHA_CVG_SEL", edge & ~ALPHA_CVG_SEL, 7, 7},
        {"with CVG_DST_WRAP", edge | CVG_DST_WRAP, 7, 7},
        {"with CVG_DST_FULL", edge | CVG_DST_FULL, 7, 7},
        {"with CVG_DST_SAVE", edge | CVG_DST_SAVE, 7, 7},
        {"with ZMODE_XLU", edge | ZMODE_XLU, 7, 7},
        {"with ZMODE_DEC", edge | ZMODE_DEC, 7, 7},
        {"with ZMODE_INTER", edge | ZMODE_INTER, 7, 6},
        {"with CLR_ON_CVG", edge | CLR_ON_CVG, 7, 6},
        {"with the depth and blend bits", edge | Z_CMP | Z_UPD | IM_RD | FORCE_BL, 7, 6},
    };
    for (const Case& c : cases) {
        SetUp();
        // Only the low byte, the alpha 0x80, matters here: it is the first compare's reference.
        s->blend_color = 0x11223380;
        s->othermode_l = c.othermode_l;
        const gxd::Shadow& g = draw({cmd(0xCE, 0, 0x40)});
        // The order is first compare, its reference, the operator (0 is "and"), second compare and
        // its reference. The second reference is the 0x40 sent with opcode 0xCE.
        EXPECT_EQ(g.alpha_compare, (std::array<uint32_t, 5>{c.compare0, 0x80, 0, c.compare1, 0x40})) << c.what;
        // Depth may be tested before texturing only when neither compare can reject a pixel;
        // otherwise a pixel dropped by its alpha would already have written depth.
        EXPECT_EQ(g.z_before_texturing, c.compare0 == 7 && c.compare1 == 7) << c.what;
    }
    // A blend-colour change alone does not rewrite the compare.
    SetUp();
    s->othermode_l = 1;
    // This draw writes the compare once, so that a call counted after the log is cleared could
    // come only from the new blend colour.
    draw({});
    clear_log();
    draw({cmd(0xF9, 0, 0x000000FF)});
    EXPECT_EQ(gxd::count_calls("gx_set_alpha_compare"), 0u);
}

TEST_F(GfxEmuCombiner, BlendDepthAndDecalWrites) {
    constexpr uint32_t DEC = ZMODE_DEC, XLU = ZMODE_XLU;
    struct Case {
        const char* what;
        uint32_t othermode_l, geometry;
        std::array<uint32_t, 3> blend;
        bool z_enable;
        uint32_t z_function;
        bool z_update, color_update, alpha_update;
    };
    // Depth functions are GX's: 1 less, 2 equal, 3 less or equal, 6 greater or equal, 7 always.
    // With Z_UPD alone the test stays enabled with "always", as GX writes no depth while it is
    // off. Source-alpha blending {1, 4, 5} needs IM_RD as well as FORCE_BL. The special decal with
    // G_DECAL_GEQUAL writes alpha only, and the special decal alone blends by destination alpha,
    // {1, 6, 7}.
    const Case cases[] = {
        {"opaque", Z_CMP | Z_UPD, 0, {0, 1, 0}, true, 1, true, true, false},
        {"translucent", Z_CMP | IM_RD | FORCE_BL | XLU, 0, {1, 4, 5}, true, 1, false, true, false},
        {"force blend without read", Z_CMP | FORCE_BL, 0, {0, 1, 0}, true, 1, false, true, false},
        {"update only", Z_UPD, 0, {0, 1, 0}, true, 7, true, true, false},
        {"no depth", 0, 0, {0, 1, 0}, false, 7, false, true, false},
        {"decal lequal", Z_CMP | DEC, 0, {0, 1, 0}, true, 3, false, true, false},
        {"decal gequal", Z_CMP | DEC, G_DECAL_GEQUAL, {0, 1, 0}, true, 6, false, true, false},
        {"decal equal", Z_CMP | DEC, G_DECAL_EQUAL, {0, 1, 0}, true, 2, false, true, false},
        {"decal always", Z_CMP | DEC | IM_RD | FORCE_BL, G_DECAL_ALWAYS, {1, 4, 5}, true, 7, false, true, false},
        {"decal special gequal",
         Z_CMP | DEC | IM_RD | FORCE_BL,
         G_DECAL_SPECIAL | G_DECAL_GEQUAL,
         {0, 1, 0},
         true,
         6,
         false,
         false,
         true},
        {"decal special", Z_CMP | Z_UPD | DEC, G_DECAL_SPECIAL, {1, 6, 7}, true, 3, true, true, false},
    };
    for (const Case& c : cases) {
        SetUp();
        s->othermode_l = c.othermode_l;
        // Write enables outside decal mode stay as they were: colour on, alpha off from the double's
        // last writes.
        gx_set_color_update(true);
        // These must come before the draw and after SetUp, or the rows that do not touch the write
        // enables would be compared with whatever was there.
        gx_set_alpha_update(false);
        const gxd::Shadow& g = draw({geometry(0, c.geometry)});
        EXPECT_EQ(g.blend, c.blend) << c.what;
        EXPECT_EQ(g.z_enable, c.z_enable) << c.what;
        EXPECT_EQ(g.z_function, c.z_function) << c.what;
        EXPECT_EQ(g.z_update, c.z_update) << c.what;
        EXPECT_EQ(g.color_update, c.color_update) << c.what;
        EXPECT_EQ(g.alpha_update, c.alpha_update) << c.what;
    }
}

TEST_F(GfxEmuCombiner, HandMadeProgramTurnsCullingOffUntilGeometryIsWritten) {
    // GX value 1 is what G_CULL_BACK maps to, 0 is no culling and 3 culls both. The last line
    // clears nothing, so G_CULL_BACK is still set when G_CULL_FRONT is added, and the result is 3.
    EXPECT_EQ(draw({geometry(0, G_CULL_BACK)}).cull_mode, 1u);
    EXPECT_EQ(draw({combine(0xFC, kGfxCombineCullNone)}).cull_mode, 0u);
    EXPECT_EQ(draw({}).cull_mode, 0u) << "later draws keep it";
    EXPECT_EQ(draw({geometry(0, G_CULL_FRONT)}).cull_mode, 3u);
}

TEST_F(GfxEmuCombiner, ColourRegisters) {
    // 0xF83F is a 5-5-5-1 colour: red and blue 31, green 0. Each five-bit part is shifted up
    // without repeating its top bits, so 31 becomes 0xF8 and not 0xFF. The alpha comes from the
    // LOD fraction 0x7F in the 0xFA command, not from the fill colour's own bit.
    const gxd::Shadow& g = draw({cmd(0xFA, 0x7F, 0x10203040), cmd(0xFB, 0, 0x50607080), cmd(0xF7, 0, 0xF83F)});
    // Turns the colour into an array so that one comparison covers all four components.
    auto rgba = [](GXColor c) { return std::array<uint8_t, 4>{c.r, c.g, c.b, c.a}; };
    EXPECT_EQ(rgba(g.tev_color[1]), (std::array<uint8_t, 4>{0xF8, 0x00, 0xF8, 0x7F})) << "fill and LOD fraction";
    EXPECT_EQ(rgba(g.tev_color[2]), (std::array<uint8_t, 4>{0x10, 0x20, 0x30, 0x40})) << "primitive";
    EXPECT_EQ(rgba(g.tev_color[3]), (std::array<uint8_t, 4>{0x50, 0x60, 0x70, 0x80})) << "environment";
}

TEST_F(GfxEmuCombiner, FogWorkedByHand) {
    // Multiplier 500, offset 32: o = 500 - 32 = 468; start depth (468 - 1000) / 1064 = -0.5,
    // end depth (256 + 468 - 1000) / 1016 = -0.2716535.
    struct Case {
        const char* what;
        uint32_t ortho;
        float m22, m23, start, end;
    };
    // Start and end are expected as distances, without the sign of the eye depth: 10 / (-0.5 - 1)
    // = -6.667 gives 6.667, and (-0.5 - 0.5) / 0.01 = -100 gives 100. The end depth -0.2716535
    // gives 7.864 and 77.165 in the same way.
    const Case cases[] = {
        // Perspective: eye depth = -m23 / (m22 + depth) = 10 / (depth - 1).
        {"perspective", 0, -1.0f, -10.0f, 6.6666667f, 7.8637866f},
        // Orthographic: eye depth = (depth - m23) / m22 = (depth - 0.5) / 0.01.
        {"orthographic", 1, 0.01f, 0.5f, 100.0f, 77.16535f},
    };
    for (const Case& c : cases) {
        SetUp();
        s->projection_is_ortho = c.ortho;
        s->projection[2][2] = c.m22;
        s->projection[2][3] = c.m23;
        // Near and far are not derived from the matrix; they are expected to reach GX exactly as
        // set here.
        s->near_z = 2.0f;
        s->far_z = 300.0f;
        s->fog_multiplier = 500;
        s->fog_offset = 32;
        // The top two bits hold 3, which selects the fog colour in the blender; fog needs this as
        // well as G_FOG and a non-zero multiplier.
        s->othermode_l = 0xC0000000;
        const gxd::Shadow& g = draw({cmd(0xF8, 0, 0x11223344), geometry(0, G_FOG)});
        EXPECT_EQ(g.fog.type, 2u) << c.what;
        EXPECT_NEAR(g.fog.start, c.start, 1e-3) << c.what;
        EXPECT_NEAR(g.fog.end, c.end, 1e-3) << c.what;
        EXPECT_FLOAT_EQ(g.fog.near_z, 2.0f);
        EXPECT_FLOAT_EQ(g.fog.far_z, 300.0f);
        EXPECT_EQ(g.fog.color.r, 0x11);
        EXPECT_EQ(g.fog.color.a, 0x44);
    }
    // Off: multiplier 0, no G_FOG, blender not selecting the fog colour.
    struct Off {
        const char* what;
        int16_t multiplier;
        uint32_t geometry, othermode_l;
    };
    // Each row switches off one of the three conditions and keeps the other two, so type 0 shows
    // that each is needed on its own.
    for (const Off& o : {Off{"multiplier 0", 0, G_FOG, 0xC0000000}, Off{"no G_FOG", 500, 0, 0xC0000000},
                         Off{"blender input 2", 500, G_FOG, 0x80000000}}) {
        SetUp();
        s->fog_multiplier = o.multiplier;
        s->othermode_l = o.othermode_l;
        EXPECT_EQ(draw({geometry(0, o.geometry)}).fog.type, 0u) << o.what;
    }
}

} // namespace
