// Emulated main memory with the boot-information words, and the OS arena over it.
#pragma once

#include <cstdint>

extern "C" {

void os_init(void); // once per process; later calls do nothing
void* os_get_arena_lo(void);
void* os_get_arena_hi(void);
void os_set_arena_lo(void* lo);
void os_set_arena_hi(void* hi);
// Null (bounds unchanged) when the request does not fit between the bounds.
void* os_alloc_from_arena_lo(uint32_t size, uint32_t alignment);
void* os_alloc_from_arena_hi(uint32_t size, uint32_t alignment);
void* os_physical_to_host(uint32_t physical);
void* os_physical_to_host_uncached(uint32_t physical);
uint32_t os_host_to_physical(const void* host);
uint32_t os_host_to_physical_uncached(const void* host);
void* os_cached_to_uncached(void* p);
void* os_uncached_to_cached(void* p);
uint32_t os_get_physical_memory_size(void);

} // extern "C"

namespace vantor::os {

// A host pointer as a number.
inline uintptr_t address_of(const void* p) { return reinterpret_cast<uintptr_t>(p); }

inline constexpr uint32_t kBootInfoMemorySize = 0x28;
inline constexpr uint32_t kBootInfoBusClock = 0xF8;
inline constexpr uint32_t kBusClock = 162'000'000;
inline constexpr uint32_t kLowMemoryReserve = 0x4000;

// The block's start and end (null before os_init or without main memory).
uint8_t* main_memory_start();
uint8_t* main_memory_end();

} // namespace vantor::os
