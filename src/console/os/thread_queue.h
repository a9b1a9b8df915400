// Console thread queues: waits happen on a native condition variable with a wake-up generation.
#pragma once

#include "console/os/os_types.h"

extern "C" {

void os_init_thread_queue(OSThreadQueueObject* queue);
// Waits for the next os_wakeup_thread on the queue (one that happened before does not count).
void os_sleep_thread(OSThreadQueueObject* queue);
void os_wakeup_thread(OSThreadQueueObject* queue);

} // extern "C"
