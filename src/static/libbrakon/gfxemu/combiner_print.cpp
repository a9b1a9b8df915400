// Debug prints of combine words, with the inputs named as the earlier console's macros.
#include <cstdio>

#include "static/libbrakon/gfxemu/combiner.h"

namespace {

// Colour inputs by slot (0 A, 1 B, 2 C, 3 D).
const char* color_name(uint32_t v, int slot) {
    // Inputs 0 to 5 have the same name in all slots; from 6 on, the slot decides.
    static const char* const kCommon[] = {"COMBINED", "TEXEL0", "TEXEL1", "PRIMITIVE", "SHADE", "ENVIRONMENT"};
    static const char* const kSix[] = {"1", "CENTER", "SCALE", "1"};
    static const char* const kSeven[] = {"NOISE", "K4", "COMBINED_ALPHA", "0"};
    static const char* const kCOnly[] = {"TEXEL0_ALPHA", "TEXEL1_ALPHA", "PRIMITIVE_ALPHA", "SHADE_ALPHA",
                                         "ENV_ALPHA",    "LOD_FRACTION", "PRIM_LOD_FRAC",   "K5"};
    if (v < 6) return kCommon[v];
    if (v == 6) return kSix[slot];
    if (v == 7) return kSeven[slot];
    // Entries 8 to 15 have names only in slot C: 9 prints TEXEL1_ALPHA there and "0" in A or B. C
    // can hold up to 31, so the upper bound keeps the index inside the table.
    if (slot == 2 && v < 16) return kCOnly[v - 8];
    return "0";
}

const char* alpha_name(uint32_t v, int slot) {
    static const char* const kNames[] = {"COMBINED", "TEXEL0", "TEXEL1", "PRIMITIVE", "SHADE", "ENVIRONMENT", "1", "0"};
    // As in gfxemu_alpha_input_map, only 0 and 6 change their meaning in slot C.
    if (slot == 2 && v == 0) return "LOD_FRACTION";
    if (slot == 2 && v == 6) return "PRIM_LOD_FRAC";
    return kNames[v & 7];
}

const char* tev_color_name(uint32_t v) {
    // Indexed by GX colour input, not by raw combiner number. gfxemu_color_input_map never yields
    // 2 or 14, so "(FILL)" and "(KONST)" can appear only for words that arrive already in Tev
    // form.
    static const char* const kNames[] = {"COMBINED",  "COMBINED_ALPHA",  "(FILL)",      "PRIM_LOD_FRAC",
                                         "PRIMITIVE", "PRIMITIVE_ALPHA", "ENVIRONMENT", "ENV_ALPHA",
                                         "TEXEL0",    "TEXEL0_ALPHA",    "SHADE",       "SHADE_ALPHA",
                                         "1",         "(HALF)",          "(KONST)",     "0"};
    // The caller shifts but doesn't mask, so the mask here is what cuts out the 4-bit field;
    // tev_alpha_name does the same with 3 bits.
    return kNames[v & 15];
}

const char* tev_alpha_name(uint32_t v) {
    static const char* const kNames[] = {"COMBINED", "PRIM_LOD_FRAC", "PRIMITIVE", "ENVIRONMENT",
                                         "TEXEL0",   "SHADE",         "1",         "0"};
    return kNames[v & 7];
}

} // namespace

// Uses the same bit positions as split() in combiner.cpp, and the two must change together. Fields
// are masked here because color_name doesn't mask. The colour of cycle 0 in kGfxCombineCullNone
// holds 3, 5, 1, 5 and prints as PRIMITIVE,ENVIRONMENT,TEXEL0,ENVIRONMENT.
void gfxemu_print_combine_lerp(uint64_t word) {
    const auto w0 = static_cast<uint32_t>(word >> 32), w1 = static_cast<uint32_t>(word);
    gfxemu_print("gsDPSetCombineLERP(%s,%s,%s,%s, %s,%s,%s,%s, %s,%s,%s,%s, %s,%s,%s,%s),",
                 color_name(w0 >> 20 & 0xF, 0), color_name(w1 >> 28 & 0xF, 1), color_name(w0 >> 15 & 0x1F, 2),
                 color_name(w1 >> 15 & 7, 3), alpha_name(w0 >> 12 & 7, 0), alpha_name(w1 >> 12 & 7, 1),
                 alpha_name(w0 >> 9 & 7, 2), alpha_name(w1 >> 9 & 7, 3), color_name(w0 >> 5 & 0xF, 0),
                 color_name(w1 >> 24 & 0xF, 1), color_name(w0 & 0x1F, 2), color_name(w1 >> 6 & 7, 3),
                 alpha_name(w1 >> 21 & 7, 0), alpha_name(w1 >> 3 & 7, 1), alpha_name(w1 >> 18 & 7, 2),
                 alpha_name(w1 & 7, 3));
}

// Each stage prints its colour before its alpha, although the word keeps colours in the low half
// and alphas in the high half.
void gfxemu_print_combine_tev(uint64_t word) {
    const auto w0 = static_cast<uint32_t>(word >> 32), w1 = static_cast<uint32_t>(word);
    gfxemu_print("gsDPSetCombineTev(%s,%s,%s,%s, %s,%s,%s,%s, %s,%s,%s,%s, %s,%s,%s,%s),", tev_color_name(w1 >> 28),
                 tev_color_name(w1 >> 24), tev_color_name(w1 >> 20), tev_color_name(w1 >> 16), tev_alpha_name(w0 >> 21),
                 tev_alpha_name(w0 >> 18), tev_alpha_name(w0 >> 15), tev_alpha_name(w0 >> 12), tev_color_name(w1 >> 12),
                 tev_color_name(w1 >> 8), tev_color_name(w1 >> 4), tev_color_name(w1), tev_alpha_name(w0 >> 9),
                 tev_alpha_name(w0 >> 6), tev_alpha_name(w0 >> 3), tev_alpha_name(w0));
}
