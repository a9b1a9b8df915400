/*
 * Packs commands, fixed-point matrices and vertices bit by bit, so that tests state the layout
 * independently of the interpreter that reads it. Single commands go through cmd, which joins
 * opcode and operand bits and carries the host pointer in a field of its own. Runs of triangles or
 * quads go through encode, which fills tables of bit fields: the first command gives up bits to
 * the opcode and count, and later ones use those bits for more corners.
 */
#include "gfxemu_builders.h"

#include <cstring>

namespace orv::test::gfxemu {

GfxCommand cmd(uint8_t opcode, uint32_t operands, uint32_t w1, const void* ptr) {
    return GfxCommand{gfx_opcode_word(opcode, operands), w1, reinterpret_cast<uint64_t>(ptr)};
}

GfxCommand end_dl() { return cmd(0xDF, 0); }

// The low field holds the slot after the last vertex, not the first slot: 3 vertices from slot 2
// give 3 << 12 | 5 << 1 = 0x300A.
GfxCommand vertices(const GfxVertex* v, int count, int first_slot) {
    return cmd(0x01, uint32_t(count) << 12 | uint32_t((first_slot + count) & 0x7F) << 1, 0, v);
}

// Each index sits one bit up in its byte, so it is stored doubled: corners 0, 1, 2 give 0x000204.
GfxCommand triangle(int a, int b, int c) { return cmd(0x05, uint32_t(a) << 17 | uint32_t(b) << 9 | uint32_t(c) << 1); }

GfxCommand two_triangles(int a, int b, int c, int d, int e, int f) {
    GfxCommand t = triangle(a, b, c);
    // t.w0 still carries opcode 0x05 in its top byte, so gfx_opcode_word has to drop it; 0x05 and
    // 0x06 combined would read as 0x07, the quad.
    t.w0 = gfx_opcode_word(0x06, t.w0);
    t.w1 = uint32_t(d) << 17 | uint32_t(e) << 9 | uint32_t(f) << 1;
    return t;
}

GfxCommand quad(int a, int b, int c, int d) {
    return cmd(0x07, uint32_t(a) << 17 | uint32_t(b) << 9 | uint32_t(c) << 1, uint32_t(d) << 1);
}

GfxCommand matrix(const Q64Mtx* m, uint32_t flags) { return cmd(0xDA, flags, 0, m); }

// The bits to clear are sent inverted, as a mask of bits to keep: geometry(0, x) sends 0xFFFFFF
// and only adds x.
GfxCommand geometry(uint32_t clear, uint32_t set) { return cmd(0xD9, ~clear & 0xFFFFFF, set); }

GfxCommand othermode(uint8_t opcode, int shift, int length, uint32_t value) {
    // Position is counted from the top and length is stored less one, so length must be at least
    // 1: one bit at shift 20 gives 11 << 8 | 0. The value goes into w1 as given, without shifting.
    return cmd(opcode, uint32_t(32 - shift - length) << 8 | uint32_t(length - 1), value);
}

GfxCommand move_word(uint32_t index, uint32_t offset, uint32_t value, const void* ptr) {
    return cmd(0xDB, index << 16 | offset, value, ptr);
}

GfxCommand move_memory(uint32_t index, uint32_t offset, const void* ptr) {
    // The index is in the low bits and the offset above it, the reverse of move_word.
    return cmd(0xDC, offset << 8 | index, 0, ptr);
}

GfxCommand display_list(uint32_t kind, const void* target, uint32_t length) {
    return cmd(0xDE, kind << 16 | length, 0, target);
}

GfxCommand extension(uint32_t w1) { return cmd(0x00, 0, w1); }

namespace {

// Where one corner index goes: shifted up by bit in w0 or w1, or split over both words when
// combined is set, in which case the other two members are not read.
struct Field {
    bool in_w1;
    int bit;
    bool combined; // the index split over w0's low bits and w1 bits 29-31
};

void put(GfxCommand& c, const Field& f, int index, bool wide) {
    if (f.combined) {
        // Index 29 splits into 29 >> 3 = 3 in w0 and 29 & 7 = 5 in bits 29-31 of w1. The mask
        // leaves four high bits for a 7-bit index and two for a 5-bit one.
        c.w0 |= uint32_t(index >> 3) & (wide ? 0xF : 0x3);
        c.w1 |= uint32_t(index & 7) << 29;
        return;
    }
    (f.in_w1 ? c.w1 : c.w0) |= uint32_t(index) << f.bit;
}

// Spreads the corners over as many commands as they need; no corners give no commands. Only the
// first carries the opcode and the count less one at bit 17, so a reader must use the count to
// know where the run ends. Fields left over in the last command stay zero.
std::vector<GfxCommand> encode(uint8_t opcode, uint32_t count_field, const std::vector<int>& corners, bool wide,
                               const std::vector<Field>& first, const std::vector<Field>& later) {
    std::vector<GfxCommand> out;
    size_t at = 0;
    while (at < corners.size()) {
        // Bit 0 of w1 marks 7-bit indices, which is why no field table uses that bit.
        GfxCommand c{0, wide ? 1u : 0u, 0};
        if (out.empty()) c.w0 = gfx_opcode_word(opcode, (count_field - 1) << 17);
        const auto& fields = out.empty() ? first : later;
        for (const Field& f : fields)
            if (at < corners.size()) put(c, f, corners[at++], wide);
        out.push_back(c);
    }
    return out;
}

} // namespace

std::vector<GfxCommand> triangle_run(const std::vector<int>& corners, bool wide) {
    const uint32_t triangles = uint32_t(corners.size() / 3);
    if (wide) {
        std::vector<Field> first{{true, 1, false},  {true, 8, false}, {true, 15, false},
                                 {true, 22, false}, {false, 0, true}, {false, 4, false}};
        std::vector<Field> later = first;
        // Bits 11, 18 and 25 overlap the count and opcode, so only later commands have them: the
        // first holds 6 corners, or 2 triangles, and later ones 9.
        for (int bit : {11, 18, 25}) later.push_back({false, bit, false});
        return encode(0x09, triangles, corners, true, first, later);
    }
    std::vector<Field> first{{true, 4, false},  {true, 9, false},  {true, 14, false},
                             {true, 19, false}, {true, 24, false}, {false, 0, true},
                             {false, 2, false}, {false, 7, false}, {false, 12, false}};
    std::vector<Field> later = first;
    // With 5-bit indices the first command holds 9 corners and later ones 12.
    for (int bit : {17, 22, 27}) later.push_back({false, bit, false});
    return encode(0x09, triangles, corners, false, first, later);
}

std::vector<GfxCommand> quad_run(const std::vector<int>& corners, bool wide) {
    const uint32_t quads = uint32_t(corners.size() / 4);
    if (wide) {
        // One quad in the first command and two in each later one; the 5-bit layout below holds
        // two, then three.
        std::vector<Field> first{{true, 4, false}, {true, 11, false}, {true, 18, false}, {true, 25, false}};
        std::vector<Field> later = first;
        for (int bit : {4, 11, 18, 25}) later.push_back({false, bit, false});
        return encode(0x0D, quads, corners, true, first, later);
    }
    std::vector<Field> first{{true, 4, false},  {true, 9, false}, {true, 14, false}, {true, 19, false},
                             {true, 24, false}, {false, 0, true}, {false, 2, false}, {false, 7, false}};
    std::vector<Field> later = first;
    for (int bit : {12, 17, 22, 27}) later.push_back({false, bit, false});
    return encode(0x0D, quads, corners, false, first, later);
}

Q64Mtx q64(const std::array<std::array<float, 4>, 4>& rows) {
    int32_t v[16];
    // The product must fit a signed 32-bit integer, so elements stay below 32768 in size: 1.5
    // becomes 0x00018000, with integer half 0x0001 and fraction half 0x8000.
    for (int k = 0; k < 16; ++k) v[k] = static_cast<int32_t>(rows[k / 4][k % 4] * 65536.0f);
    Q64Mtx out;
    for (int j = 0; j < 8; ++j) {
        const uint32_t a = uint32_t(v[2 * j]), b = uint32_t(v[2 * j + 1]);
        const uint32_t whole = (a & 0xFFFF0000u) | (b >> 16);
        const uint32_t fraction = (a << 16) | (b & 0xFFFFu);
        std::memcpy(out.bytes + 4 * j, &whole, 4); // little-endian host
        std::memcpy(out.bytes + 32 + 4 * j, &fraction, 4);
    }
    return out;
}

Q64Mtx q64_identity() { return q64({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}); }
Q64Mtx q64_translate(float x, float y, float z) {
    return q64({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}});
}
Q64Mtx q64_scale(float x, float y, float z) { return q64({{{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, 1}}}); }

GfxVertex vertex(int16_t x, int16_t y, int16_t z, bool shared, std::array<uint8_t, 4> rgba, int16_t s, int16_t t) {
    GfxVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.flag = shared ? 1 : 0;
    v.s = s;
    v.t = t;
    std::memcpy(v.color, rgba.data(), 4);
    return v;
}

} // namespace orv::test::gfxemu
