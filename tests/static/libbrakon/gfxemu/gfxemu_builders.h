// Builders of display-list commands, vertices and fixed-point matrices for the interpreter's tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "static/gamemath/gamemath.h"
#include "static/libbrakon/gfxemu/gfx_command.h"

namespace orv::test::gfxemu {

GfxCommand cmd(uint8_t opcode, uint32_t operands, uint32_t w1 = 0, const void* ptr = nullptr);
GfxCommand end_dl();
GfxCommand vertices(const GfxVertex* v, int count, int first_slot);
GfxCommand triangle(int a, int b, int c);
GfxCommand two_triangles(int a, int b, int c, int d, int e, int f);
GfxCommand quad(int a, int b, int c, int d);
GfxCommand matrix(const Q64Mtx* m, uint32_t flags);
GfxCommand geometry(uint32_t clear, uint32_t set);
// A field of `length` bits at `shift` of an other-mode word (opcode 0xE2 or 0xE3).
GfxCommand othermode(uint8_t opcode, int shift, int length, uint32_t value);
GfxCommand move_word(uint32_t index, uint32_t offset, uint32_t value, const void* ptr = nullptr);
GfxCommand move_memory(uint32_t index, uint32_t offset, const void* ptr);
GfxCommand display_list(uint32_t kind, const void* target, uint32_t length = 0);
GfxCommand extension(uint32_t w1);

// Triangle and quad runs (0x09, 0x0D) holding the given corners, 7-bit or 5-bit indices.
std::vector<GfxCommand> triangle_run(const std::vector<int>& corners, bool wide);
std::vector<GfxCommand> quad_run(const std::vector<int>& corners, bool wide);

// A fixed-point matrix from a row-vector 4 x 4 (translation in row 3), laid out by hand: s15.16
// elements, eight words of integer halves then eight of fraction halves, element 2j high.
Q64Mtx q64(const std::array<std::array<float, 4>, 4>& rows);
Q64Mtx q64_identity();
Q64Mtx q64_translate(float x, float y, float z);
Q64Mtx q64_scale(float x, float y, float z);

GfxVertex vertex(int16_t x, int16_t y, int16_t z, bool shared = false,
                 std::array<uint8_t, 4> rgba = {255, 255, 255, 255}, int16_t s = 0, int16_t t = 0);

} // namespace orv::test::gfxemu
