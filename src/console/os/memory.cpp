/*
 * Allocates one zeroed block to stand for the console's main memory and hands out pieces of it
 * from either end. os_init must run first: it sets the block's bounds, stores two boot words in
 * the reserved low part and opens the arena above it. Arena allocation only moves the two bounds
 * towards each other, and nothing is given back piece by piece. Physical addresses are offsets
 * from the block's start.
 */
#include "console/os/memory.h"

#include <cstdlib>
#include <cstring>

#include "console/config/layer_config.h"
#include "console/log/log.h"
#include "console/os/time_base.h"

namespace vantor::os {
namespace {

constexpr size_t kBlockAlign = 32;

bool g_initialised = false;
uint8_t* g_start = nullptr;
uint8_t* g_end = nullptr;
uint8_t* g_arena_lo = nullptr;
uint8_t* g_arena_hi = nullptr;

// Requires a block; the value is stored in the host's byte order.
void store_u32(uint32_t offset, uint32_t value) { std::memcpy(g_start + offset, &value, sizeof value); }

// a & (a - 1) clears the lowest set bit: 32 & 31 is 0, but 48 & 47 is 32.
bool power_of_two(uint32_t a) { return a != 0 && (a & (a - 1)) == 0; }

} // namespace

uint8_t* main_memory_start() { return g_start; }
uint8_t* main_memory_end() { return g_end; }

} // namespace vantor::os

using namespace vantor::os;

extern "C" {

void os_init(void) {
    if (g_initialised) return;
    // Set before the allocation, so a failed attempt is not repeated by later calls.
    g_initialised = true;
    const uint32_t size = vantor::layer_config().mainMemorySize;
    // The low-memory words need the reserved area; a smaller block cannot hold an arena.
    if (size >= kLowMemoryReserve) {
        // Zeroed and 32-byte aligned, so the arena bounds start aligned like the console's.
        auto* raw = static_cast<uint8_t*>(std::calloc(size_t{size} + kBlockAlign, 1));
        if (raw != nullptr) {
            // The 32 extra bytes cover the shift, which is at most 31: a raw address of 0x1010
            // moves to 0x1020.
            g_start = reinterpret_cast<uint8_t*>((address_of(raw) + kBlockAlign - 1) & ~uintptr_t{kBlockAlign - 1});
            g_end = g_start + size;
        }
    } else if (size != 0) {
        vantor::log_at(vantor::modules::os, VANTOR_LOG_WARNING,
                       "mainMemorySize 0x{:X} is below the reserved low memory; main memory not available", size);
    }
    if (g_start != nullptr) store_u32(kBootInfoMemorySize, size);
    // Runs even when there is no main memory.
    ensure_time_base();
    if (g_start != nullptr) {
        store_u32(kBootInfoBusClock, kBusClock);
        g_arena_lo = g_start + kLowMemoryReserve;
        g_arena_hi = g_end;
    }
}

void* os_get_arena_lo(void) { return g_arena_lo; }
void* os_get_arena_hi(void) { return g_arena_hi; }
void os_set_arena_lo(void* lo) { g_arena_lo = static_cast<uint8_t*>(lo); }
void os_set_arena_hi(void* hi) { g_arena_hi = static_cast<uint8_t*>(hi); }

void* os_alloc_from_arena_lo(uint32_t size, uint32_t alignment) {
    if (!power_of_two(alignment) || g_arena_lo == nullptr || g_arena_hi == nullptr) return nullptr;
    const uintptr_t mask = alignment - 1;
    const uintptr_t lo = address_of(g_arena_lo), hi = address_of(g_arena_hi);
    const uintptr_t result = (lo + mask) & ~mask;
    // The first test catches wraparound in the rounding. The size is compared with the space left,
    // since adding it to the address could overflow.
    if (result < lo || result > hi || hi - result < size) {
        vantor::log_at(vantor::modules::os, VANTOR_LOG_WARNING,
                       "os_alloc_from_arena_lo: 0x{:X} bytes do not fit the arena", size);
        return nullptr;
    }
    const uintptr_t new_lo = (result + size + mask) & ~mask;
    // The new bound is aligned too and capped at hi, because a block can fit while its padding
    // does not. From 0x5004, 0x30 bytes aligned to 32 start at 0x5020 and move the bound to
    // 0x5060.
    g_arena_lo = reinterpret_cast<uint8_t*>(new_lo > hi ? hi : new_lo);
    return reinterpret_cast<void*>(result);
}

void* os_alloc_from_arena_hi(uint32_t size, uint32_t alignment) {
    if (!power_of_two(alignment) || g_arena_lo == nullptr || g_arena_hi == nullptr) return nullptr;
    const uintptr_t mask = alignment - 1;
    const uintptr_t lo = address_of(g_arena_lo), top = address_of(g_arena_hi) & ~mask;
    // The tests run in this order because the subtractions are unsigned and would wrap. From
    // 0x6000, 0x30 bytes aligned to 32 give 0x5FD0, rounded down to 0x5FC0.
    if (top < lo || top - lo < size || ((top - size) & ~mask) < lo) {
        vantor::log_at(vantor::modules::os, VANTOR_LOG_WARNING,
                       "os_alloc_from_arena_hi: 0x{:X} bytes do not fit the arena", size);
        return nullptr;
    }
    g_arena_hi = reinterpret_cast<uint8_t*>((top - size) & ~mask);
    return g_arena_hi;
}

void* os_physical_to_host(uint32_t physical) { return reinterpret_cast<void*>(address_of(g_start) + physical); }
// Cached and uncached addresses share one mapping here, so the conversions between them return the
// pointer unchanged.
void* os_physical_to_host_uncached(uint32_t physical) { return os_physical_to_host(physical); }
uint32_t os_host_to_physical(const void* host) { return static_cast<uint32_t>(address_of(host) - address_of(g_start)); }
uint32_t os_host_to_physical_uncached(const void* host) { return os_host_to_physical(host); }
void* os_cached_to_uncached(void* p) { return p; }
void* os_uncached_to_cached(void* p) { return p; }

uint32_t os_get_physical_memory_size(void) {
    if (g_start == nullptr) return 0;
    uint32_t size;
    // Read back from the boot word, so a program that overwrites the word changes the answer.
    std::memcpy(&size, g_start + kBootInfoMemorySize, sizeof size);
    return size;
}

} // extern "C"
