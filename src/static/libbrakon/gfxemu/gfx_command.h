// The game's display-list records: one 16-byte command and one 16-byte vertex, both in host order.
#pragma once

#include <cstdint>

struct GfxCommand {
    uint32_t w0;  // opcode in bits 24-31, operands below
    uint32_t w1;  // operand word, or the low 32 bits of an address
    uint64_t ptr; // host pointer; when non-zero it replaces w1 as the command's address
};
static_assert(sizeof(GfxCommand) == 16);

struct GfxVertex {
    int16_t x, y, z;
    uint16_t flag; // bit 0: shared (transformed by GX when drawn)
    int16_t s, t;
    uint8_t color[4]; // with lighting: signed normal x, y, z and alpha
};
static_assert(sizeof(GfxVertex) == 16);

constexpr uint32_t gfx_opcode_word(uint8_t opcode, uint32_t operands) {
    return uint32_t{opcode} << 24 | (operands & 0xFFFFFF);
}

// What a segment the program sets shows: bytes of data, or a display list that lists may call at
// its start.
enum class GfxShows : uint8_t { data, list };

// The one way the program sets a segment: the command that sets `segment` (1-15) over `bytes`
// bytes of what `at` shows. Memory of the program's own is lent to the game data file's lists for
// the frame being built (memory of the file keeps the file's rule); a null `at` sets the segment
// to nothing. Segment 0, which is never translated, shows the console's address space
// (0x80000000) whatever is given.
GfxCommand gfx_segment(uint32_t segment, const void* at, uint64_t bytes, GfxShows shows);
