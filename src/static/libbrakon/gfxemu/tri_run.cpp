/*
 * Unpacks the vertex slots of triangle and quad commands into a flat array, one byte per corner.
 * The plain commands have fixed 7-bit fields, while the runs pack 5-bit or 7-bit fields across
 * both words. A run's first command gives the upper part of w0 to its opcode and count, so it
 * holds fewer indices than those that follow. The run decoders go on until the count is met, and
 * the caller must provide room for the result.
 */
#include "static/libbrakon/gfxemu/tri_run.h"

#include <initializer_list>

namespace {

// Triangle-run indices of one command, in order; `first` commands carry the header in w0.
uint32_t run_indices(const GfxCommand& c, bool first, bool wide, uint8_t* out) {
    const uint32_t w0 = c.w0, w1 = c.w1;
    uint32_t n = 0;
    if (wide) {
        // Bit 0 of w1 is the width flag, so the fields start at bit 1.
        for (int bit : {1, 8, 15, 22}) out[n++] = gfx_index7(w1, bit);
        // This index straddles the words: w1 gives its low 3 bits and w0 its high 4. A low nibble
        // of 1 in w0 and a 2 on top of w1 give 1 << 3 | 2 = 10.
        out[n++] = static_cast<uint8_t>((w0 & 0xF) << 3 | w1 >> 29);
        out[n++] = gfx_index7(w0, 4);
        // The next field would take bits 11-17 and run into the count, which starts at bit 17.
        if (first) return n; // two triangles
        for (int bit : {11, 18, 25}) out[n++] = gfx_index7(w0, bit);
        return n;
    }
    for (int bit : {4, 9, 14, 19, 24}) out[n++] = gfx_index5(w1, bit);
    out[n++] = static_cast<uint8_t>((w0 & 0x3) << 3 | w1 >> 29);
    for (int bit : {2, 7, 12}) out[n++] = gfx_index5(w0, bit);
    if (first) return n; // three triangles
    // Later commands have no header, so the fields fill w0 up to bit 31. That makes 12 indices,
    // the most one command yields and the size of the callers' scratch array.
    for (int bit : {17, 22, 27}) out[n++] = gfx_index5(w0, bit);
    return n;
}

// Wide quads start at bit 4 and fit four to a word, so none straddles. A first command holds one
// wide or two narrow quads, a later one two or three.
uint32_t quad_indices(const GfxCommand& c, bool first, bool wide, uint8_t* out) {
    const uint32_t w0 = c.w0, w1 = c.w1;
    uint32_t n = 0;
    if (wide) {
        for (int bit : {4, 11, 18, 25}) out[n++] = gfx_index7(w1, bit);
        if (!first)
            for (int bit : {4, 11, 18, 25}) out[n++] = gfx_index7(w0, bit);
        return n;
    }
    for (int bit : {4, 9, 14, 19, 24}) out[n++] = gfx_index5(w1, bit);
    out[n++] = static_cast<uint8_t>((w0 & 0x3) << 3 | w1 >> 29);
    for (int bit : {2, 7}) out[n++] = gfx_index5(w0, bit);
    if (!first)
        for (int bit : {12, 17, 22, 27}) out[n++] = gfx_index5(w0, bit);
    return n;
}

} // namespace

uint32_t gfx_decode_triangle_commands(const GfxCommand* first, uint32_t limit, bool strict, uint8_t* out,
                                      uint32_t* commands) {
    uint32_t n = 0, used = 0;
    for (; used < limit; ++used) {
        const GfxCommand& c = first[used];
        const uint8_t op = gfx_opcode(c);
        if (op != kGfxOpTriangle && op != kGfxOpTwoTriangles) {
            // `commands` is left unwritten on this failure.
            if (strict) return 0;
            break;
        }
        out[n++] = gfx_index7(c.w0, 17);
        out[n++] = gfx_index7(c.w0, 9);
        out[n++] = gfx_index7(c.w0, 1);
        // A command can add six indices, so `out` needs room for six times `limit`.
        if (op == kGfxOpTwoTriangles) {
            out[n++] = gfx_index7(c.w1, 17);
            out[n++] = gfx_index7(c.w1, 9);
            out[n++] = gfx_index7(c.w1, 1);
        }
    }
    *commands = used;
    return n;
}

uint32_t gfx_decode_triangle_run(const GfxCommand* first, bool same_width, uint32_t command_limit, uint8_t* out,
                                 uint32_t* commands) {
    // A count field of 0 means one triangle, and the largest, 127, means 128 triangles or 384
    // indices.
    const uint32_t wanted = 3 * (((first->w0 >> 17) & 0x7F) + 1);
    const bool first_wide = first->w1 & 1;
    uint8_t scratch[12];
    uint32_t n = 0, used = 0;
    while (n < wanted) {
        if (command_limit != 0 && used == command_limit) return 0; // triangles left after the commands
        const GfxCommand& c = first[used];
        const bool wide = c.w1 & 1;
        if (same_width && wide != first_wide) return 0;
        const uint32_t got = run_indices(c, used == 0, wide, scratch);
        // Indices past the wanted count are dropped. Four narrow triangles need 12: the first
        // command gives 9 and the second only 3 of its 12.
        for (uint32_t i = 0; i < got && n < wanted; ++i) out[n++] = scratch[i];
        ++used;
    }
    if (command_limit != 0 && used != command_limit) return 0; // commands left after the triangles
    *commands = used;
    return n;
}

// The count in the first command is the only end of the run, and each command chooses its own
// index width. Three narrow quads take 8 indices from the first command and 4 from the second.
uint32_t gfx_decode_quad_run(const GfxCommand* first, uint8_t* out, uint32_t* commands) {
    const uint32_t wanted = 4 * (((first->w0 >> 17) & 0x7F) + 1);
    uint8_t scratch[12];
    uint32_t n = 0, used = 0;
    while (n < wanted) {
        const GfxCommand& c = first[used];
        const uint32_t got = quad_indices(c, used == 0, c.w1 & 1, scratch);
        for (uint32_t i = 0; i < got && n < wanted; ++i) out[n++] = scratch[i];
        ++used;
    }
    *commands = used;
    return n;
}
