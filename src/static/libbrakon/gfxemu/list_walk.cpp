/*
 * Measures display list commands without running them, so that a walker can step from one to the
 * next. Opcodes outside the switch count as one record, move words and move memory depend on a
 * field of w0, and runs are sized by reading ahead. The first record is read before the limit is
 * looked at, so it must be readable.
 */
#include "static/libbrakon/gfxemu/list_walk.h"

#include "static/libbrakon/gfxemu/gfxemu_state.h"
#include "static/libbrakon/gfxemu/tri_run.h"

bool gfxemu_command_known(const GfxCommand& c) { return gfxemu_slot_of(c.w0) < kGfxCommandSlots; }

bool gfxemu_list_jump_taken(const GfxCommand* target) { return target != nullptr && gfxemu_command_known(*target); }

// Compares 10-bit whole texels and drops the two fraction bits below them, so 5.75 against 5.25 is
// 5 against 5 and passes.
bool gfxemu_tile_load_ordered(const GfxCommand& c) {
    return ((c.w1 >> 14) & 0x3FF) >= ((c.w0 >> 14) & 0x3FF) && ((c.w1 >> 2) & 0x3FF) >= ((c.w0 >> 2) & 0x3FF);
}

uint32_t gfxemu_command_records(const GfxCommand* c, uint32_t left) {
    const uint8_t op = gfx_opcode(c[0]);
    const uint32_t kind = (c[0].w0 >> 16) & 0xFF;
    uint32_t records = 1;
    switch (op) {
    case 0xE4: records = 3; break;
    case 0xDB: records = kind == 4 ? 4 : kind == 10 ? 2 : 1; break;
    case 0xDC: records = (c[0].w0 & 0xFF) == 14 ? 2 : 1; break;
    case kGfxOpTwoTriangles: {
        // Consecutive one- and two-triangle commands, up to the longest run drawn at once.
        records = 0;
        while (records < kGfxTriangleRunLimit) {
            // Tested before c[records] is read, so the scan stays within left.
            if (records == left) return left + 1;
            const uint8_t o = gfx_opcode(c[records]);
            if (o != kGfxOpTriangle && o != kGfxOpTwoTriangles) break;
            ++records;
        }
        return records;
    }
    case kGfxOpTriangleRun:
    case kGfxOpTriangleRunAlt:
    case kGfxOpQuadRun: {
        // Indices per command by its width and its place in the run, until the run's count.
        const bool quads = op == kGfxOpQuadRun;
        const uint32_t wanted = (quads ? 4 : 3) * (((c[0].w0 >> 17) & 0x7F) + 1);
        uint32_t n = 0;
        records = 0;
        while (n < wanted) {
            if (records == left) return left + 1;
            const bool wide = c[records].w1 & 1;
            // The first record holds fewer indices because it also carries the count: five quads
            // want 20, met by narrow records of 8 and 12.
            n += quads ? (wide ? (records == 0 ? 4 : 8) : (records == 0 ? 8 : 12))
                       : (wide ? (records == 0 ? 6 : 9) : (records == 0 ? 9 : 12));
            ++records;
        }
        return records;
    }
    default: break;
    }
    return records > left ? left + 1 : records;
}
