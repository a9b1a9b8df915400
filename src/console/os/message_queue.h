// Console message queues: the ring lives in the game's record, waiting on native condition variables.
#pragma once

#include <cstdint>

#include "console/os/os_types.h"

extern "C" {

void os_init_message_queue(OSMessageQueueObject* queue, OSMessage* messages, int32_t capacity);
// Flags: OS_MESSAGE_BLOCK (1) waits; any other value refuses at once. Results: 1 done, 0 refused.
int32_t os_send_message(OSMessageQueueObject* queue, OSMessage message, int32_t flags);
int32_t os_jam_message(OSMessageQueueObject* queue, OSMessage message, int32_t flags);
int32_t os_receive_message(OSMessageQueueObject* queue, OSMessage* message, int32_t flags);

} // extern "C"
