// Console threads, each run on a native host thread started by its first resume to count 0.
#pragma once

#include <cstdint>

#include "console/os/os_types.h"

extern "C" {

typedef void* (*OSThreadEntry)(void* argument);

// 1, or 0 for a null record, a null entry or a priority above 31.
int32_t os_create_thread(OSThreadObject* thread, OSThreadEntry entry, void* argument, void* stack_top,
                         uint32_t stack_size, uint32_t priority, uint16_t attributes);
int32_t os_resume_thread(OSThreadObject* thread);  // the suspend count before the call
int32_t os_suspend_thread(OSThreadObject* thread); // the suspend count before the call
int32_t os_join_thread(OSThreadObject* thread, void** exit_value);
void os_detach_thread(OSThreadObject* thread);
// The record may be freed once this returns: the native thread never writes to it again.
void os_cancel_thread(OSThreadObject* thread);
OSThreadObject* os_get_current_thread(void);
int32_t os_is_thread_terminated(OSThreadObject* thread);
int32_t os_count_active_threads(void);

} // extern "C"

namespace vantor::os {

// The record of every host thread not started here.
OSThreadObject* default_thread_record();

} // namespace vantor::os
