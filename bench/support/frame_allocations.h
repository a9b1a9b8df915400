// Counts the C allocator's calls in a frame benchmark (operator new reaches it too), on every
// thread, and splits them into those made inside WebGPU and those of the program's own code:
// while classifying, each allocation's call stack is looked at for a frame inside the WebGPU
// library. While tracing, the call stacks of the next allocations (with g_trace_own_only, of
// those with no frame inside WebGPU) are printed to stderr.
// Replacing malloc is per program: include this header in exactly one source file.
#pragma once

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" void* __libc_malloc(size_t size);

namespace orv::bench::frame_allocations {

inline std::atomic<long> g_mallocs{0};
inline std::atomic<bool> g_tracing{false};
inline std::atomic<int> g_trace_left{0};
inline std::atomic<bool> g_trace_own_only{false};
inline thread_local bool t_in_trace = false;

// The address range of the WebGPU library, and the count of allocations made inside it while
// classifying.
inline uintptr_t g_webgpu_lo = 0, g_webgpu_hi = 0;
inline std::atomic<bool> g_classifying{false};
inline std::atomic<long> g_webgpu_mallocs{0};

inline long mallocs() { return g_mallocs.load(std::memory_order_relaxed); }
inline long webgpu_mallocs() { return g_webgpu_mallocs.load(std::memory_order_relaxed); }

// Finds the WebGPU library's loaded range; false when WebGPU is not a library of its own.
inline bool find_webgpu_library() {
    Dl_info info{};
    void* symbol = dlsym(RTLD_DEFAULT, "wgpuCreateInstance");
    if (!symbol || !dladdr(symbol, &info) || !info.dli_fname) return false;
    dl_iterate_phdr(
        [](dl_phdr_info* object, size_t, void* name) -> int {
            if (!object->dlpi_name || std::strcmp(object->dlpi_name, static_cast<const char*>(name)) != 0) return 0;
            for (int i = 0; i < object->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = object->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) continue;
                const uintptr_t lo = object->dlpi_addr + segment.p_vaddr, hi = lo + segment.p_memsz;
                g_webgpu_lo = g_webgpu_lo == 0 ? lo : std::min(g_webgpu_lo, lo);
                g_webgpu_hi = std::max(g_webgpu_hi, hi);
            }
            return 1;
        },
        const_cast<char*>(info.dli_fname));
    return g_webgpu_hi != 0;
}

// Loads the unwinder before allocations are classified (its first use allocates).
inline void prepare_classifying() {
    void* warm_up[4];
    backtrace(warm_up, 4);
}

// Whether a frame of the call stack lies in the WebGPU library.
inline bool inside_webgpu(void* const* frames, int n) {
    for (int i = 0; i < n; ++i) {
        const auto at = reinterpret_cast<uintptr_t>(frames[i]);
        if (at >= g_webgpu_lo && at < g_webgpu_hi) return true;
    }
    return false;
}

// Counts the allocation as WebGPU's when a frame of its call stack lies in the library.
inline void classify_allocation() {
    if (t_in_trace) return;
    t_in_trace = true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    if (inside_webgpu(frames, n)) g_webgpu_mallocs.fetch_add(1, std::memory_order_relaxed);
    t_in_trace = false;
}

inline void write_trace(const char* text, int length) {
    if (length > 0 && write(STDERR_FILENO, text, static_cast<size_t>(length)) < 0) {}
}

// Prints the call stack of an allocation while tracing (without allocating itself).
inline void trace_allocation(size_t size) {
    if (t_in_trace || g_trace_left.load(std::memory_order_relaxed) <= 0) return;
    t_in_trace = true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    if ((!g_trace_own_only.load(std::memory_order_relaxed) || !inside_webgpu(frames, n)) &&
        g_trace_left.fetch_sub(1) > 0) {
        char line[64];
        write_trace(line, std::snprintf(line, sizeof line, "-- allocation of %zu bytes\n", size));
        backtrace_symbols_fd(frames, n, STDERR_FILENO);
    }
    t_in_trace = false;
}

// A line between the traced stacks (a frame's end, say).
inline void trace_mark(const char* what, long number) {
    if (!g_tracing.load(std::memory_order_relaxed) || g_trace_left.load(std::memory_order_relaxed) <= 0) return;
    char line[96];
    write_trace(line, std::snprintf(line, sizeof line, "-- %s %ld\n", what, number));
}

inline void count_allocation(size_t size) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    if (g_tracing.load(std::memory_order_relaxed)) trace_allocation(size);
    if (g_classifying.load(std::memory_order_relaxed)) classify_allocation();
}

} // namespace orv::bench::frame_allocations

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer owns the allocator: its hooks count instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*on_malloc)(const volatile void*, size_t),
                                                         void (*on_free)(const volatile void*));
namespace orv::bench::frame_allocations {
[[maybe_unused]] static const int g_hooks_installed = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, size_t size) { count_allocation(size); }, [](const volatile void*) {});
} // namespace orv::bench::frame_allocations
#else
extern "C" void* malloc(size_t size) {
    orv::bench::frame_allocations::count_allocation(size);
    return __libc_malloc(size);
}
#endif
