// Console recursive mutexes; the record mirrors the holder and depth for the game.
#pragma once

#include <cstdint>

#include "console/os/os_types.h"

extern "C" {

void os_init_mutex(OSMutexObject* mutex);
void os_lock_mutex(OSMutexObject* mutex);
int32_t os_try_lock_mutex(OSMutexObject* mutex); // 1 taken, 0 not taken
// Ignored for a null or free mutex and for a thread that does not hold it.
void os_unlock_mutex(OSMutexObject* mutex);

} // extern "C"
