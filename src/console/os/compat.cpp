/*
 * Adapts an older calling style to the console calls by forwarding the arguments and translating
 * results. Thread creation needs more, since the old entry function returns nothing: a
 * heap-allocated wrapper carries it and its argument to a trampoline with the expected signature.
 * The arena functions only remember a size and manage no memory.
 */
#include "console/os/compat.h"

#include <atomic>
#include <cstring>

#include "console/os/message_queue.h"
#include "console/os/thread.h"
#include "console/os/time_base.h"

namespace {

struct CompatEntry {
    void (*entry)(void*);
    void* argument;
};

void* compat_thread_trampoline(void* wrapper) {
    // Copied and deleted before the call, so the wrapper is released even if the entry function
    // never returns.
    const CompatEntry call = *static_cast<CompatEntry*>(wrapper);
    delete static_cast<CompatEntry*>(wrapper);
    call.entry(call.argument);
    return nullptr;
}

// Any nonzero console result is success: 1 becomes 0, and 0 becomes -1.
int32_t to_compat(int32_t console_result) { return console_result != 0 ? 0 : -1; }

std::atomic<uint64_t> g_malloc_arena_size{0};

} // namespace

extern "C" {

void compat_bcopy(const void* source, void* destination, uint32_t length) {
    // A zero length skips the library call, which would require valid pointers even then; the same
    // guard stands in the next two functions.
    if (length != 0) std::memmove(destination, source, length);
}

void compat_bzero(void* buffer, uint32_t length) {
    if (length != 0) std::memset(buffer, 0, length);
}

int32_t compat_bcmp(const void* a, const void* b, uint32_t length) {
    return length != 0 ? std::memcmp(a, b, length) : 0;
}

int32_t compat_abs(int32_t value) {
    // Negated as unsigned: defined for every value, the most negative one maps to itself.
    const uint32_t u = static_cast<uint32_t>(value);
    return static_cast<int32_t>(value < 0 ? 0u - u : u);
}

void os_compat_create_message_queue(OSMessageQueueObject* queue, OSMessage* messages, int32_t capacity) {
    os_init_message_queue(queue, messages, capacity);
}

int32_t os_compat_send_message(OSMessageQueueObject* queue, OSMessage message, int32_t flags) {
    return to_compat(os_send_message(queue, message, flags));
}

int32_t os_compat_receive_message(OSMessageQueueObject* queue, OSMessage* message, int32_t flags) {
    return to_compat(os_receive_message(queue, message, flags));
}

int32_t os_compat_create_thread(OSThreadObject* thread, int32_t, void (*entry)(void*), void* argument, void* stack_top,
                                uint32_t stack_size, uint32_t priority) {
    if (entry == nullptr) return -1;
    auto* wrapper = new CompatEntry{entry, argument};
    const int32_t created = os_create_thread(thread, compat_thread_trampoline, wrapper, stack_top, stack_size, priority,
                                             OS_THREAD_ATTR_DETACH);
    // Once creation succeeds the trampoline owns the wrapper and deletes it. After a refusal the
    // trampoline will not run, so it must be freed here.
    if (created == 0) delete wrapper;
    return to_compat(created);
}

int32_t os_compat_start_thread(OSThreadObject* thread) { return os_resume_thread(thread); }

void os_compat_set_thread_priority(OSThreadObject* thread, int32_t priority) {
    // A null thread means the calling one.
    OSThreadObject* target = thread != nullptr ? thread : os_get_current_thread();
    target->priority = priority;
}

OSThreadObject* os_compat_get_current_thread(void) { return os_get_current_thread(); }
int64_t os_compat_get_time(void) { return os_get_tick(); }
int64_t os_compat_get_count(void) { return os_get_time(); }

void malloc_arena_init(void*, uint64_t size) { g_malloc_arena_size.store(size); }

// Reports the whole recorded size as both maximum and free, with nothing allocated. Each output
// pointer may be null, and before init or after cleanup the sizes are 0.
void malloc_arena_get_free(uint64_t* maximum, uint64_t* free, uint64_t* allocated) {
    const uint64_t size = g_malloc_arena_size.load();
    if (maximum != nullptr) *maximum = size;
    if (free != nullptr) *free = size;
    if (allocated != nullptr) *allocated = 0;
}

void malloc_arena_cleanup(void) { g_malloc_arena_size.store(0); }

} // extern "C"
