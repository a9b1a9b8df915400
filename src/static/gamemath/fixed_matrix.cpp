/*
 * Converts 4x4 float matrices to and from a 64-byte fixed-point form that keeps the integer halves
 * of all elements in the first 32 bytes and the fraction halves in the last 32. Two writers fill
 * that layout, one by 16-bit halves and one by 32-bit words, and the reader joins the halves
 * again.
 */
#include <cstring>

#include "static/gamemath/matrix.h"

namespace {

// s15.16 through int64 and saturated: values beyond the range do not overflow.
int32_t to_fixed(float f) {
    const float scaled = f * 65536.0f;
    // NaN passes neither limit test below, so it is caught here.
    if (!(scaled == scaled)) return 0;
    if (scaled >= 2147483647.0f) return INT32_MAX;
    if (scaled <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

void put_half(Q64Mtx* out, int half_index, uint16_t value) { std::memcpy(out->bytes + half_index * 2, &value, 2); }
uint16_t get_half(const Q64Mtx* in, int half_index) {
    uint16_t v;
    std::memcpy(&v, in->bytes + half_index * 2, 2);
    return v;
}

} // namespace

Q64Mtx* mtxf_to_fixed(const Matrix4f* in, Q64Mtx* out) {
    for (int k = 0; k < 16; ++k) {
        const uint32_t v = static_cast<uint32_t>(to_fixed(in->m[k / 4][k % 4]));
        // The index k ^ 1 swaps neighbouring halves, which on a little-endian host matches the
        // word writer below. An element of -0.5 is 0xFFFF8000 and stores 0xFFFF and 0x8000.
        put_half(out, k ^ 1, static_cast<uint16_t>(v >> 16));
        put_half(out, 16 + (k ^ 1), static_cast<uint16_t>(v));
    }
    return out;
}

// Word by word: word j of each half holds elements 2j (high 16 bits) and 2j + 1.
Q64Mtx* mtxf_store_fixed(const Matrix4f* in, Q64Mtx* out) {
    const float* f = &in->m[0][0];
    for (int j = 0; j < 8; ++j) {
        const uint32_t a = static_cast<uint32_t>(to_fixed(f[2 * j]));
        const uint32_t b = static_cast<uint32_t>(to_fixed(f[2 * j + 1]));
        const uint32_t whole = (a & 0xFFFF0000u) | (b >> 16);
        const uint32_t fraction = (a << 16) | (b & 0xFFFFu);
        std::memcpy(out->bytes + 4 * j, &whole, 4);
        std::memcpy(out->bytes + 32 + 4 * j, &fraction, 4);
    }
    return out;
}

void mtx_fixed_to_float(const Q64Mtx* in, Matrix4f* out) {
    for (int k = 0; k < 16; ++k) {
        const uint32_t v = uint32_t{get_half(in, k ^ 1)} << 16 | get_half(in, 16 + (k ^ 1));
        // The signed cast restores negative values, and the double product keeps all 32 bits until
        // the final rounding.
        out->m[k / 4][k % 4] = static_cast<float>(static_cast<int32_t>(v) * (1.0 / 65536.0));
    }
}
