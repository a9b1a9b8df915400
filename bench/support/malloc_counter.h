// Counts calls of the C allocator in a benchmark binary (operator new reaches it too).
// Replacing malloc is per program: include this header in exactly one source file.
#pragma once

#include <atomic>
#include <cstddef>

extern "C" void* __libc_malloc(size_t size);

namespace orv::bench {
inline std::atomic<long> g_mallocs{0};
inline long mallocs() { return g_mallocs.load(std::memory_order_relaxed); }
} // namespace orv::bench

extern "C" void* malloc(size_t size) {
    orv::bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
