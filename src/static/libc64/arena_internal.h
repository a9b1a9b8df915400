// Shared between the allocator and its dump: the lock, the panic reports and the walk.
#pragma once

#include <cstdarg>

#include "static/libc64/arena.h"

namespace libc64 {

inline constexpr const char* kSourceFile = "src/static/libc64/__osMalloc";

void lock(Arena* arena);
void unlock(Arena* arena);
// The dump without taking the lock (the fill check runs with it held).
void dump_unlocked(Arena* arena);
[[noreturn]] void fail(int32_t line, const char* format, ...);
inline uint32_t low32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

} // namespace libc64
