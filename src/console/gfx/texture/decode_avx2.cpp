// 256-bit row kernels. This file alone is compiled for AVX2 and includes only what it needs, so
// no shared inline code is built with instructions the CPU may lack.
#include "console/gfx/texture/decode_avx2.h"

#if defined(__x86_64__) && defined(__AVX2__)
#include <immintrin.h>

#include <cstring>

#include "console/gfx/texture/colour16_lanes.h"

namespace vantor::gfx::avx2 {
namespace {

struct Ops {
    using V = __m256i;
    static V splat(int x) { return _mm256_set1_epi16(int16_t(x)); }
    static V mask(V v, int m) { return _mm256_and_si256(v, splat(m)); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    static V shl(V v, int n) { return _mm256_slli_epi16(v, n); }
    static V sign(V v) { return _mm256_srai_epi16(v, 15); }
    static V mulhi(V v, int k) { return _mm256_mulhi_epu16(v, splat(k)); }
    static V mullo(V v, int k) { return _mm256_mullo_epi16(v, splat(k)); }
    static V pick(V when, V a, V b) { return _mm256_blendv_epi8(b, a, when); }
};

inline __m128i two_rows(const uint8_t* a, const uint8_t* b) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
}

template <void (*Split)(__m256i, __m256i&, __m256i&)>
void rows(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) {
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6,
                                          9, 8, 11, 10, 13, 12, 15, 14);
    for (uint32_t g = 0; g < groups; ++g, t += 128, o += 64) {
        const uint8_t* row = t + r * 8;
        __m256i v =
            _mm256_inserti128_si256(_mm256_castsi128_si256(two_rows(row, row + 32)), two_rows(row + 64, row + 96), 1);
        __m256i rg, ba;
        Split(_mm256_shuffle_epi8(v, swap), rg, ba);
        // Per 128-bit half: texels 0-3 | 8-11 and 4-7 | 12-15.
        const __m256i first = _mm256_unpacklo_epi16(rg, ba), second = _mm256_unpackhi_epi16(rg, ba);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), _mm256_permute2x128_si256(first, second, 0x31));
    }
}

} // namespace

bool built() { return true; }
void rgb565_row(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) {
    rows<colour16::rgb565<Ops>>(t, r, groups, o);
}
void rgb5a3_row(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) {
    rows<colour16::rgb5a3<Ops>>(t, r, groups, o);
}

} // namespace vantor::gfx::avx2

#else
namespace vantor::gfx::avx2 {
bool built() { return false; }
void rgb565_row(const uint8_t*, uint32_t, uint32_t, uint8_t*) {}
void rgb5a3_row(const uint8_t*, uint32_t, uint32_t, uint8_t*) {}
} // namespace vantor::gfx::avx2
#endif
