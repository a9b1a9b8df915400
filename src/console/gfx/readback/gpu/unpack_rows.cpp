// Row copy of a colour capture, optionally swapping BGRA to RGBA with 16-byte shuffles.
#include "console/gfx/readback/gpu/readback_gpu.h"

#include <cstring>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Set on x86 only; it guards both the SSSE3 routine and the check that selects it.
#define ORV_HAVE_SSSE3_PATH 1
#endif

namespace vantor::gfx::readback::gpu {
namespace {

using SwapFn = void (*)(uint8_t* dst, const uint8_t* src, size_t pixels);

// Exchanges bytes 0 and 2 of each pixel. The ranges must not overlap, since byte 0 is written
// before the source's is read.
void swap_scalar(uint8_t* dst, const uint8_t* src, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        dst[4 * i + 0] = src[4 * i + 2];
        dst[4 * i + 1] = src[4 * i + 1];
        dst[4 * i + 2] = src[4 * i + 0];
        dst[4 * i + 3] = src[4 * i + 3];
    }
}

#ifdef ORV_HAVE_SSSE3_PATH
// The attribute enables SSSE3 for this function alone, so call it only after the CPU check. The
// loads and stores accept unaligned pointers.
__attribute__((target("ssse3"))) void swap_ssse3(uint8_t* dst, const uint8_t* src, size_t pixels) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_shuffle_epi8(v, order));
    }
    // Finishes what does not fill a vector: of 10 pixels, 8 are done above and 2 here.
    swap_scalar(dst + 4 * i, src + 4 * i, pixels - i);
}
#endif

SwapFn swap_routine() {
    // Chosen once; initialization of a static local is thread-safe, which matters as map callbacks
    // may run on any thread.
    static SwapFn fn = [] {
#ifdef ORV_HAVE_SSSE3_PATH
        if (__builtin_cpu_supports("ssse3")) return &swap_ssse3;
#endif
        return &swap_scalar;
    }();
    return fn;
}

} // namespace

void unpack_rows(uint8_t* destination, const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytes_per_row,
                 bool swap) {
    if (width == 0 || height == 0) return;
    size_t row_bytes = size_t(width) * 4;
    if (!swap) {
        // Without padding one copy does it all. At width 100 a row has 400 bytes, so a 512-byte
        // pitch needs the row loop.
        if (row_bytes == bytes_per_row) {
            std::memcpy(destination, source, row_bytes * height);
            return;
        }
        for (uint32_t row = 0; row < height; ++row)
            std::memcpy(destination + row * row_bytes, source + size_t(row) * bytes_per_row, row_bytes);
        return;
    }
    SwapFn fn = swap_routine();
    if (row_bytes == bytes_per_row) {
        fn(destination, source, size_t(width) * height);
        return;
    }
    for (uint32_t row = 0; row < height; ++row)
        fn(destination + row * row_bytes, source + size_t(row) * bytes_per_row, width);
}

} // namespace vantor::gfx::readback::gpu
