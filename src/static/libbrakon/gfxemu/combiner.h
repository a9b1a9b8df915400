// The colour combiner: combine words turned into GX TEV stages.
#pragma once

#include <cstdint>

#include "static/libbrakon/gfxemu/gfxemu_state.h"

constexpr int kGfxTevProgramCount = 33;
constexpr int kGfxUnsupportedCombineLimit = 10;
constexpr uint64_t kGfxCombineCullNone = 0xFC3095FF5F1AF43Full; // also turns culling off

// One stage of a hand-made program: -1 in an input list keeps the preset; 255 as coordinate
// and map means no texture.
struct GfxEmuTevStage {
    int8_t color[4];
    int8_t alpha[4];
    uint8_t color_subtract, alpha_subtract;
    uint8_t coordinate, map;
};

struct GfxEmuTevProgram {
    uint64_t word;
    uint8_t stage_count;
    GfxEmuTevStage stages[3];
};

extern const GfxEmuTevProgram gfxemu_tev_programs[kGfxTevProgramCount];

// Mapping of combiner inputs to GX TEV inputs, by slot (A, B, C, D).
extern const uint8_t gfxemu_color_input_map[32][4];
extern const uint8_t gfxemu_alpha_input_map[8][2]; // as A, B or D; as C

// The Tev form of a word, or the word itself when an equation does not fit one stage or uses
// TEXEL1.
uint64_t gfxemu_combine_to_tev(uint64_t word);
bool gfxemu_combine_generic(GfxEmuState* s, uint64_t word);
void gfxemu_apply_combiner(GfxEmuState* s);
void gfxemu_print_combine_lerp(uint64_t word);
void gfxemu_print_combine_tev(uint64_t word);

// The combine words drawn white so far (kept for the whole run).
extern uint64_t gfxemu_unsupported_combines[kGfxUnsupportedCombineLimit];
extern int32_t gfxemu_unsupported_combine_count;

void gfxemu_cmd_combine_lerp(GfxEmuState* s);
void gfxemu_cmd_combine_no_tev(GfxEmuState* s);
void gfxemu_cmd_combine_tev(GfxEmuState* s);

// Render state written by the state writer.
void gfxemu_apply_alpha_compare(GfxEmuState* s);
void gfxemu_apply_blend_mode(GfxEmuState* s);
void gfxemu_apply_depth_mode(GfxEmuState* s);
void gfxemu_apply_fog(GfxEmuState* s);
