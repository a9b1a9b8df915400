// The older library layer: results 0 and -1 in place of the console calls' 1 and 0.
#pragma once

#include <cstdint>

#include "console/os/os_types.h"

extern "C" {

void compat_bcopy(const void* source, void* destination, uint32_t length); // overlap allowed
void compat_bzero(void* buffer, uint32_t length);
int32_t compat_bcmp(const void* a, const void* b, uint32_t length);
int32_t compat_abs(int32_t value); // the most negative value comes back unchanged

void os_compat_create_message_queue(OSMessageQueueObject* queue, OSMessage* messages, int32_t capacity);
int32_t os_compat_send_message(OSMessageQueueObject* queue, OSMessage message, int32_t flags);
int32_t os_compat_receive_message(OSMessageQueueObject* queue, OSMessage* message, int32_t flags);
// A detached console thread running entry(argument); 0, or -1 when the creation is refused.
int32_t os_compat_create_thread(OSThreadObject* thread, int32_t id, void (*entry)(void*), void* argument,
                                void* stack_top, uint32_t stack_size, uint32_t priority);
int32_t os_compat_start_thread(OSThreadObject* thread);
void os_compat_set_thread_priority(OSThreadObject* thread, int32_t priority);
OSThreadObject* os_compat_get_current_thread(void);
int64_t os_compat_get_time(void);
int64_t os_compat_get_count(void);

void malloc_arena_init(void* buffer, uint64_t size);
void malloc_arena_get_free(uint64_t* maximum, uint64_t* free, uint64_t* allocated);
void malloc_arena_cleanup(void);

} // extern "C"
