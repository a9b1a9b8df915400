// Bit-exact model of the processor's reciprocal-square-root estimate and its single Newton step.
#include "console/mtx/mtx.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// One segment of a piecewise linear curve: the fraction starts at base and falls by decrement for
// each step of k.
struct RsqrtEntry {
    uint32_t base;
    uint32_t decrement;
};

// Indexed by (exponent parity) * 16 + top four mantissa bits.
constexpr RsqrtEntry kRsqrtTable[32] = {
    {27781120, 1384}, {24950784, 1267}, {22358016, 1165}, {19972096, 1077}, {17768448, 999},  {15724544, 930},
    {13819904, 869},  {12042240, 814},  {10375168, 764},  {8810496, 720},   {7335936, 680},   {5945344, 643},
    {4628480, 609},   {3381248, 579},   {2197504, 550},   {1071104, 523},   {67084288, 1956}, {63082496, 1792},
    {59416576, 1648}, {56041472, 1522}, {52924416, 1412}, {50032640, 1316}, {47341568, 1228}, {44826624, 1150},
    {42471424, 1082}, {40259584, 1018}, {38174720, 962},  {36204544, 910},  {34344960, 862},  {32579584, 818},
    {30904320, 778},  {29310976, 742},
};

constexpr uint64_t kMantissaMask = (uint64_t{1} << 52) - 1;
constexpr uint64_t kDefaultQuietNaN = 0x7FF8000000000000ull;

} // namespace

extern "C" double reciprocal_sqrt_estimate(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const bool negative = (bits >> 63) != 0;
    int64_t e = static_cast<int64_t>((bits >> 52) & 0x7FF);
    uint64_t m = bits & kMantissaMask;

    // Must precede the sign test, so that negative zero gives negative infinity instead of NaN.
    if (e == 0 && m == 0) return negative ? -INFINITY : INFINITY;
    if (e == 0x7FF) {
        if (m != 0) return x; // NaN passes through
        return negative ? std::bit_cast<double>(kDefaultQuietNaN) : 0.0;
    }
    if (negative) return std::bit_cast<double>(kDefaultQuietNaN);

    if (e == 0) { // subnormal: normalise
        // Moves the highest set bit, p, to the implied-one position and masks it off. The exponent
        // may go below zero: for the smallest subnormal p is 0 and e is -51.
        const int p = 63 - std::countl_zero(m);
        m = (m << (52 - p)) & kMantissaMask;
        e = p - 51;
    }
    // Halving the exponent leaves a remainder when it is odd, so each parity has its own 16
    // segments.
    const uint32_t index = static_cast<uint32_t>(e & 1) * 16 + static_cast<uint32_t>(m >> 48);
    // The next 11 mantissa bits place x within its segment; the 37 bits below them do not affect
    // the result.
    const uint64_t k = (m >> 37) & 0x7FF;
    const RsqrtEntry& entry = kRsqrtTable[index];
    // The shift aligns the 26-bit table fraction with the 52-bit mantissa. For x = 1, e is 1023,
    // index 16 and k 0; the exponent field becomes 1022 and the result about 0.99982.
    const uint64_t mantissa = (entry.base - entry.decrement * k) << 26;
    const uint64_t exponent = static_cast<uint64_t>((3068 - e) / 2); // 3068 - e is always positive
    return std::bit_cast<double>((exponent << 52) | (mantissa & kMantissaMask));
}

// One Newton step, e * (3 - e * e * s) / 2. Narrowing e2 and half to float before the fused
// multiply is part of the exact result; keeping them double would change low bits.
extern "C" float reciprocal_sqrt_refined(float s) {
    const double e = reciprocal_sqrt_estimate(static_cast<double>(s));
    const float e2 = static_cast<float>(e * e);
    const float half = static_cast<float>(e * 0.5);
    return std::fma(-e2, s, 3.0f) * half;
}

// The order of additions and the single fused step determine the last bit, so do not regroup the
// terms.
extern "C" float vec_square_magnitude_ps(const Vec3f* v) { return std::fma(v->z, v->z, v->x * v->x) + v->y * v->y; }

// Adds y and x first, then z, an order different from vec_square_magnitude_ps, so the two may
// round differently.
extern "C" float vec_square_distance_ps(const Vec3f* a, const Vec3f* b) {
    const float dx = a->x - b->x;
    const float dy = a->y - b->y;
    const float dz = a->z - b->z;
    return (dy * dy + dx * dx) + dz * dz;
}

// src must be nonzero. It may equal dst, since r is complete before the first write.
extern "C" void vec_normalize_estimated(const Vec3f* src, Vec3f* dst) {
    const float s = (src->x * src->x + src->z * src->z) + src->y * src->y;
    const float r = reciprocal_sqrt_refined(s);
    dst->x = src->x * r;
    dst->y = src->y * r;
    dst->z = src->z * r;
}

extern "C" float vec_magnitude_estimated(const Vec3f* v) {
    const float s = vec_square_magnitude_ps(v);
    // Avoids the NaN that the refinement gives at 0.
    if (s == 0.0f) return 0.0f;
    // s times 1/sqrt(s) is sqrt(s): (3, 0, 4) gives s = 25, a factor near 0.2 and a length near 5.
    return s * reciprocal_sqrt_refined(s);
}

extern "C" float vec_distance_estimated(const Vec3f* a, const Vec3f* b) {
    const float s = vec_square_distance_ps(a, b);
    if (s == 0.0f) return 0.0f;
    return s * reciprocal_sqrt_refined(s);
}
