// Element-wise byte reversal of u16 and u32 arrays, with a byte-shuffle path on x86.
#include <cstdint>
#include <cstring>

#include "framework/bytes/byte_order.h"
#include "port/save/record_bswap.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORV_BSWAP_SHUFFLE 1
#endif

namespace hmts::save {
namespace {

bool g_use_vector = true;

#ifdef ORV_BSWAP_SHUFFLE
bool cpu_has_shuffle() {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}

// Reverses `unit`-byte elements: blocks of 64 bytes with four 16-byte shuffles, then 8-byte
// groups, then what remains one element at a time.
__attribute__((target("sse4.2"))) int swap_vector(uint8_t* p, int count, int unit) {
    const __m128i mask = unit == 2 ? _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)
                                   : _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const int per_block = 64 / unit;
    const int per_group = 8 / unit;
    int done = 0;
    for (; count - done >= per_block; done += per_block, p += 64) {
        for (int k = 0; k < 4; ++k) {
            auto* q = reinterpret_cast<__m128i*>(p + 16 * k);
            _mm_storeu_si128(q, _mm_shuffle_epi8(_mm_loadu_si128(q), mask));
        }
    }
    for (; count - done >= per_group; done += per_group, p += 8) {
        auto* q = reinterpret_cast<__m128i*>(p);
        _mm_storel_epi64(q, _mm_shuffle_epi8(_mm_loadl_epi64(q), mask));
    }
    return done;
}
#endif

} // namespace

bool bswap_vector_path_available() {
#ifdef ORV_BSWAP_SHUFFLE
    return cpu_has_shuffle();
#else
    return false;
#endif
}

void set_bswap_vector_path(bool enabled) { g_use_vector = enabled; }

} // namespace hmts::save

namespace {

// Vector blocks first where the processor has byte shuffles, the rest one element at a time.
void swap_array(void* elements, int32_t count, int unit) {
    if (elements == nullptr || count <= 0) return;
    auto* p = static_cast<uint8_t*>(elements);
#ifdef ORV_BSWAP_SHUFFLE
    if (hmts::save::g_use_vector && count >= 8 / unit && hmts::save::cpu_has_shuffle()) {
        const int done = hmts::save::swap_vector(p, count, unit);
        p += done * unit;
        count -= done;
    }
#endif
    if (unit == 2)
        nimbrel::bytes::swap_in_place<uint16_t>(p, static_cast<size_t>(count));
    else
        nimbrel::bytes::swap_in_place<uint32_t>(p, static_cast<size_t>(count));
}

} // namespace

extern "C" {

void pc_bswap16_array(void* elements, int32_t count) { swap_array(elements, count, 2); }
void pc_bswap32_array(void* elements, int32_t count) { swap_array(elements, count, 4); }

} // extern "C"
