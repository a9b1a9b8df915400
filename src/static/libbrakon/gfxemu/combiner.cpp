// Combine commands and the TEV stages they become: the Tev form directly, a hand-made program,
// the generic translation, or an opaque white fallback.
#include "static/libbrakon/gfxemu/combiner.h"

#include "console/gx/gx.h"
#include "static/libbrakon/gfxemu/gx_values.h"

namespace {

// Zero is 15 among colour inputs but 7 among alpha inputs, which is why the helpers that serve
// both halves take `zero` as a parameter.
constexpr uint32_t kColorPrevious = 0, kColorZero = 15, kColorOne = 12;
constexpr uint32_t kAlphaPrevious = 0, kAlphaKonst = 6, kAlphaZero = 7;
constexpr uint32_t kOpAdd = 0, kOpSubtract = 1;
constexpr uint32_t kCycleTwo = 0x100000, kCycleMask = 0x300000;
// Numbers as they stand in a combine word, before mapping. 9 means TEXEL1 only in slot C of a
// colour equation.
constexpr uint8_t kTexel1 = 2, kTexel1Alpha = 9;

struct Equation {
    uint32_t a, b, c, d;
};

// The four equations of a combine word: colour and alpha of cycles 0 and 1.
struct Equations {
    Equation color[2], alpha[2];
};

// The shifts cover the low 24 bits of w0 and all of w1; the top byte, which holds the command, is
// never read. Colour A and B are 4 bits wide, C is 5 and D is 3, while alpha fields are 3 bits
// each, so results always stay inside the mapping tables.
Equations split(uint64_t word) {
    const auto w0 = static_cast<uint32_t>(word >> 32), w1 = static_cast<uint32_t>(word);
    Equations e{};
    e.color[0] = {(w0 >> 20) & 0xF, (w1 >> 28) & 0xF, (w0 >> 15) & 0x1F, (w1 >> 15) & 7};
    e.alpha[0] = {(w0 >> 12) & 7, (w1 >> 12) & 7, (w0 >> 9) & 7, (w1 >> 9) & 7};
    e.color[1] = {(w0 >> 5) & 0xF, (w1 >> 24) & 0xF, w0 & 0x1F, (w1 >> 6) & 7};
    e.alpha[1] = {(w1 >> 21) & 7, (w1 >> 3) & 7, (w1 >> 18) & 7, w1 & 7};
    return e;
}

// The column is the slot, because one number can mean different things by position: 7 becomes 13
// in A or B, 1 in C and 15 in D.
Equation map_color(const Equation& e) {
    return {gfxemu_color_input_map[e.a][0], gfxemu_color_input_map[e.b][1], gfxemu_color_input_map[e.c][2],
            gfxemu_color_input_map[e.d][3]};
}

// C has its own column: 0 reads the previous alpha in A, B or D, but maps to 6 (konst) in C.
Equation map_alpha(const Equation& e) {
    return {gfxemu_alpha_input_map[e.a][0], gfxemu_alpha_input_map[e.b][0], gfxemu_alpha_input_map[e.c][1],
            gfxemu_alpha_input_map[e.d][0]};
}

// This must look at the unmapped equation. The colour table sends 1 and 2 both to 8, and in C both
// 8 and 9 to 9, so after mapping TEXEL1 can't be told from TEXEL0.
bool color_uses_texel1(const Equation& e) {
    return e.a == kTexel1 || e.b == kTexel1 || e.c == kTexel1 || e.d == kTexel1 || e.c == kTexel1Alpha;
}

bool alpha_uses_texel1(const Equation& e) {
    return e.a == kTexel1 || e.b == kTexel1 || e.c == kTexel1 || e.d == kTexel1;
}

// One GX stage for (A - B) x C + D, when B maps to zero or to the same input as D.
bool fit_one_stage(const Equation& m, uint32_t zero, Equation* out) {
    // A GX stage adds d to a blend of a and b by c: d + (1 - c) x a + c x b. With a zero, that
    // leaves C x A + D.
    if (m.b == zero) {
        *out = {zero, m.a, m.c, m.d};
        return true;
    }
    // With B in a and nothing in d, the blend (1 - C) x B + C x A equals (A - B) x C + B. Raw
    // colour inputs (3, 5, 1, 5) map to (4, 6, 8, 6) and become the stage (6, 4, 8, 15).
    if (m.b == m.d) {
        *out = {m.b, m.a, m.c, zero};
        return true;
    }
    // `out` is left untouched here, so callers must not use it after a false result.
    return false;
}

struct GxStage {
    Equation color, alpha;
    uint32_t color_op = kOpAdd, alpha_op = kOpAdd;
    uint32_t coordinate = kGxNone, map = kGxNone;
};

// Every stage clamps and writes to output register 0, the one the "previous" inputs read, so
// consecutive stages chain.
void write_stage(uint32_t n, const GxStage& st) {
    gx_set_tev_stage_sources(n, st.coordinate, st.map, kGxChannel0);
    gx_set_tev_color_inputs(n, st.color.a, st.color.b, st.color.c, st.color.d);
    gx_set_tev_alpha_inputs(n, st.alpha.a, st.alpha.b, st.alpha.c, st.alpha.d);
    gx_set_tev_color_op(n, st.color_op, 0, 0, true, 0);
    gx_set_tev_alpha_op(n, st.alpha_op, 0, 0, true, 0);
}

constexpr Equation kColorPass{kColorZero, kColorZero, kColorZero, kColorPrevious};
constexpr Equation kAlphaPass{kAlphaZero, kAlphaZero, kAlphaZero, kAlphaPrevious};
constexpr Equation kColorOneInputs{kColorZero, kColorZero, kColorZero, kColorOne};
constexpr Equation kAlphaKonstInputs{kAlphaZero, kAlphaZero, kAlphaZero, kAlphaKonst};

// Two texture generators, one stage drawing white with konst alpha, stages 1 and 2 passing.
void preset_stages() {
    // Stages 1 and 2 are written although only one is enabled: a hand-made program may raise the
    // count and leave some input lists at -1, and those lists then fall back on what is set here.
    gx_set_tex_gen_count(2);
    gx_set_tev_stage_count(1);
    write_stage(0, GxStage{kColorOneInputs, kAlphaKonstInputs});
    write_stage(1, GxStage{kColorPass, kAlphaPass});
    write_stage(2, GxStage{kColorPass, kAlphaPass});
}

// One half of a cycle as one or two stages.
int translate_half(const Equation& mapped, uint32_t zero, uint32_t previous, GxStage* out, bool color) {
    // An equation that doesn't fit is split: the first stage makes C x A + D, the second subtracts
    // C x B from that. With A = 1, B = 0.5, C = 0.5 and D = 0.25 the stages give 0.75 and then
    // 0.5, the value of (A - B) x C + D.
    Equation one;
    if (fit_one_stage(mapped, zero, &one)) {
        (color ? out[0].color : out[0].alpha) = one;
        return 1;
    }
    (color ? out[0].color : out[0].alpha) = {zero, mapped.a, mapped.c, mapped.d};
    (color ? out[1].color : out[1].alpha) = {zero, mapped.b, mapped.c, previous};
    (color ? out[1].color_op : out[1].alpha_op) = kOpSubtract;
    return 2;
}

// Writes two entries of `out` whatever it returns, so the caller must leave room for both.
int translate_cycle(const Equations& e, int cycle, GxStage* out) {
    // Colour and alpha may need different numbers of stages. Starting both as pass-through lets
    // the shorter half carry its result unchanged through the second stage.
    out[0] = out[1] = GxStage{kColorPass, kAlphaPass};
    const int colors = translate_half(map_color(e.color[cycle]), kColorZero, kColorPrevious, out, true);
    const int alphas = translate_half(map_alpha(e.alpha[cycle]), kAlphaZero, kAlphaPrevious, out, false);
    const int count = colors > alphas ? colors : alphas;
    // Both stages of a cycle sample the same texture: map and coordinate 0 for cycle 0, 1 for
    // cycle 1.
    for (int i = 0; i < count; ++i) out[i].coordinate = out[i].map = static_cast<uint32_t>(cycle);
    return count;
}

bool two_cycle(const GfxEmuState* s) { return (s->othermode_h & kCycleMask) == kCycleTwo; }

// Unpacks the layout built by gfxemu_combine_to_tev: colour inputs in w1, alpha inputs in w0,
// stage 0 in the higher bits. It sets its own stage and generator counts, since preset_stages
// isn't run on this path.
void apply_tev_form(GfxEmuState* s) {
    const auto w0 = static_cast<uint32_t>(s->combine >> 32), w1 = static_cast<uint32_t>(s->combine);
    GxStage st0{{w1 >> 28 & 0xF, w1 >> 24 & 0xF, w1 >> 20 & 0xF, w1 >> 16 & 0xF},
                {w0 >> 21 & 7, w0 >> 18 & 7, w0 >> 15 & 7, w0 >> 12 & 7}};
    st0.coordinate = st0.map = 0;
    write_stage(0, st0);
    // 0xFFF0 is the colour list 15, 15, 15, 0 and 0xFF8 the alpha list 7, 7, 7, 0, the same as
    // kColorPass and kAlphaPass. Such a stage changes nothing, so one stage and one generator do.
    const bool stage1_passes = (w1 & 0xFFFF) == 0xFFF0 && (w0 & 0xFFF) == 0xFF8;
    if (two_cycle(s) && !stage1_passes) {
        GxStage st1{{w1 >> 12 & 0xF, w1 >> 8 & 0xF, w1 >> 4 & 0xF, w1 & 0xF},
                    {w0 >> 9 & 7, w0 >> 6 & 7, w0 >> 3 & 7, w0 & 7}};
        st1.coordinate = st1.map = 1;
        write_stage(1, st1);
        gx_set_tev_stage_count(2);
        gx_set_tex_gen_count(2);
    } else {
        gx_set_tev_stage_count(1);
        gx_set_tex_gen_count(1);
    }
    GxStage st2{kColorOneInputs, kAlphaKonstInputs};
    gx_set_tev_stage_sources(2, kGxNone, kGxNone, kGxNone);
    gx_set_tev_color_inputs(2, st2.color.a, st2.color.b, st2.color.c, st2.color.d);
    gx_set_tev_alpha_inputs(2, st2.alpha.a, st2.alpha.b, st2.alpha.c, st2.alpha.d);
}

const GfxEmuTevProgram* find_program(uint64_t word) {
    for (const GfxEmuTevProgram& p : gfxemu_tev_programs)
        if (p.word == word) return &p;
    return nullptr;
}

// Needs preset_stages to have run, because skipped lists keep its inputs and operation.
// `stage_count` may not exceed 3, the size of `stages`.
void apply_program(GfxEmuState* s, const GfxEmuTevProgram& p) {
    for (uint32_t n = 0; n < p.stage_count; ++n) {
        const GfxEmuTevStage& t = p.stages[n];
        gx_set_tev_stage_sources(n, t.coordinate, t.map, kGxChannel0);
        // Only the first entry is tested, so a -1 there skips the whole list together with its
        // operation.
        if (t.color[0] >= 0) {
            gx_set_tev_color_inputs(n, static_cast<uint32_t>(t.color[0]), static_cast<uint32_t>(t.color[1]),
                                    static_cast<uint32_t>(t.color[2]), static_cast<uint32_t>(t.color[3]));
            gx_set_tev_color_op(n, t.color_subtract ? kOpSubtract : kOpAdd, 0, 0, true, 0);
        }
        if (t.alpha[0] >= 0) {
            gx_set_tev_alpha_inputs(n, static_cast<uint32_t>(t.alpha[0]), static_cast<uint32_t>(t.alpha[1]),
                                    static_cast<uint32_t>(t.alpha[2]), static_cast<uint32_t>(t.alpha[3]));
            gx_set_tev_alpha_op(n, t.alpha_subtract ? kOpSubtract : kOpAdd, 0, 0, true, 0);
        }
    }
    gx_set_tev_stage_count(p.stage_count);
    if (p.word == kGfxCombineCullNone) gx_set_cull_mode(0);
    (void)s;
}

// Each word is printed and raised as an error once. When the list is full, further new words
// return silently, though the caller still draws them white.
void report_unsupported(GfxEmuState* s, uint64_t word) {
    for (int i = 0; i < gfxemu_unsupported_combine_count; ++i)
        if (gfxemu_unsupported_combines[i] == word) return;
    if (gfxemu_unsupported_combine_count >= kGfxUnsupportedCombineLimit) return;
    gfxemu_unsupported_combines[gfxemu_unsupported_combine_count++] = word;
    gfxemu_print("\033[43;30m### 未対応のコンバインモードです ###\ncase 0x%16llx: // ",
                 static_cast<unsigned long long>(word));
    gfxemu_print_combine_lerp(word);
    gfxemu_print("\033[m\n");
    gfxemu_error(s);
}

// An unchanged word leaves the dirty flag alone, so repeated commands cause no rewrite of the
// stages.
bool store_combine(GfxEmuState* s, uint64_t word) {
    if (s->combine == word) return false;
    s->combine = word;
    s->dirty.combine = 1;
    return true;
}

uint64_t command_word(const GfxEmuState* s) { return uint64_t{s->cmd.w0} << 32 | s->cmd.w1; }

} // namespace

uint64_t gfxemu_unsupported_combines[kGfxUnsupportedCombineLimit];
int32_t gfxemu_unsupported_combine_count = 0;

// Rows 16 to 31 are all zero inputs; only slot C, with its 5 bits, can reach them.
const uint8_t gfxemu_color_input_map[32][4] = {
    {0, 0, 0, 0},     {8, 8, 8, 8},     {8, 8, 8, 8},     {4, 4, 4, 4},     {10, 10, 10, 10}, {6, 6, 6, 6},
    {12, 13, 13, 12}, {13, 13, 1, 15},  {15, 15, 9, 15},  {15, 15, 9, 15},  {15, 15, 5, 15},  {15, 15, 11, 15},
    {15, 15, 7, 15},  {15, 15, 13, 15}, {15, 15, 3, 15},  {15, 15, 13, 15}, {15, 15, 15, 15}, {15, 15, 15, 15},
    {15, 15, 15, 15}, {15, 15, 15, 15}, {15, 15, 15, 15}, {15, 15, 15, 15}, {15, 15, 15, 15}, {15, 15, 15, 15},
    {15, 15, 15, 15}, {15, 15, 15, 15}, {15, 15, 15, 15}, {15, 15, 15, 15}, {15, 15, 15, 15}, {15, 15, 15, 15},
    {15, 15, 15, 15}, {15, 15, 15, 15},
};

const uint8_t gfxemu_alpha_input_map[8][2] = {{0, 6}, {4, 4}, {4, 4}, {2, 2}, {5, 5}, {3, 3}, {6, 1}, {7, 7}};

// The cycle mode isn't consulted, so both cycles must fit even if only the first will be drawn.
// For example, the colour inputs (1, 15, 4, 7) map to (8, 15, 10, 15); B is zero, so the stage is
// (15, 8, 10, 15), packed as 0xF8AF.
uint64_t gfxemu_combine_to_tev(uint64_t word) {
    const Equations e = split(word);
    Equation st[4];
    for (int cycle = 0; cycle < 2; ++cycle) {
        if (color_uses_texel1(e.color[cycle]) || alpha_uses_texel1(e.alpha[cycle])) return word;
        if (!fit_one_stage(map_color(e.color[cycle]), kColorZero, &st[cycle])) return word;
        if (!fit_one_stage(map_alpha(e.alpha[cycle]), kAlphaZero, &st[2 + cycle])) return word;
    }
    // These shifts must agree with those in apply_tev_form and gfxemu_print_combine_tev.
    const uint32_t w1 = st[0].a << 28 | st[0].b << 24 | st[0].c << 20 | st[0].d << 16 | st[1].a << 12 | st[1].b << 8 |
                        st[1].c << 4 | st[1].d;
    // 0xD0 in the top byte is the mark by which gfxemu_apply_combiner picks the Tev path.
    const uint32_t w0 = 0xD0u << 24 | st[2].a << 21 | st[2].b << 18 | st[2].c << 15 | st[2].d << 12 | st[3].a << 9 |
                        st[3].b << 6 | st[3].c << 3 | st[3].d;
    return uint64_t{w0} << 32 | w1;
}

// Refusal comes before any GX call, so a false result leaves the stages as they were. The number
// of texture generators isn't set here; gfxemu_apply_combiner gets it from preset_stages.
bool gfxemu_combine_generic(GfxEmuState* s, uint64_t word) {
    const Equations e = split(word);
    const bool two = two_cycle(s);
    if (color_uses_texel1(e.color[0]) || alpha_uses_texel1(e.alpha[0]) || alpha_uses_texel1(e.alpha[1]) ||
        (two && color_uses_texel1(e.color[1])))
        return false;
    // Four entries suffice: each cycle takes at most two stages. The second cycle starts right
    // after the first, so its "previous" inputs read the first cycle's result.
    GxStage stages[4];
    int count = translate_cycle(e, 0, stages);
    if (two) count += translate_cycle(e, 1, stages + count);
    for (int n = 0; n < count; ++n) write_stage(static_cast<uint32_t>(n), stages[n]);
    if (count > 4) gfxemu_panic_dump(s, "src/static/libbrakon/gfxemu/gfxemu", 1934, "tevstages <= 4");
    gx_set_tev_stage_count(static_cast<uint8_t>(count));
    return true;
}

// The order matters: hand-made programs are looked up before the generic translation, so they
// override it for their words, and both build on the preset stages.
void gfxemu_apply_combiner(GfxEmuState* s) {
    if ((s->combine >> 56) == 0xD0) {
        apply_tev_form(s);
        return;
    }
    preset_stages();
    if (const GfxEmuTevProgram* p = find_program(s->combine)) {
        apply_program(s, *p);
        return;
    }
    if (gfxemu_combine_generic(s, s->combine)) return;
    report_unsupported(s, s->combine);
    gx_set_tev_stage_count(1);
    GxStage white{kColorOneInputs, kAlphaKonstInputs};
    write_stage(0, white);
}

// The conversion happens as the command arrives, and store_combine compares the converted form, so
// two different words with the same Tev form count as no change.
void gfxemu_cmd_combine_lerp(GfxEmuState* s) {
    if (s->print_mask & 1) gfxemu_print_combine_lerp(command_word(s));
    store_combine(s, gfxemu_combine_to_tev(command_word(s)));
}

void gfxemu_cmd_combine_no_tev(GfxEmuState* s) {
    // The top byte is forced to 0xFC so that the word can't be taken for the Tev form and is
    // compared with the program table under one fixed command byte.
    const uint64_t word = (command_word(s) & 0x00FFFFFFFFFFFFFFull) | uint64_t{0xFC} << 56;
    if (s->print_mask & 1) gfxemu_print_combine_lerp(word);
    store_combine(s, word);
}

void gfxemu_cmd_combine_tev(GfxEmuState* s) {
    if (s->print_mask & 1) gfxemu_print_combine_tev(command_word(s));
    store_combine(s, command_word(s));
}
