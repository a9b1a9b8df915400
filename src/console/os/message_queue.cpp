/*
 * Keeps a bounded ring of messages that threads share through one native mutex per queue record. A
 * sender waits for a free slot and then signals not_empty; a receiver waits for a message and then
 * signals not_full. The ring position and count live in the caller's record, so a queue must be
 * initialised before its first send or receive.
 */
#include "console/os/message_queue.h"

#include <mutex>

#include "console/os/registry.h"
#include "console/os/thread_queue.h"

using namespace vantor::os;

namespace {

enum class Place { tail, head };

int32_t put(OSMessageQueueObject* queue, OSMessage message, int32_t flags, Place place) {
    // A capacity of 0 or less is refused here, because the slot arithmetic below divides by it and
    // a blocking sender would never see room.
    if (queue == nullptr || queue->capacity <= 0) return 0;
    NativeQueueState& native = queue_state(queue);
    {
        std::unique_lock lock(native.mutex);
        if (flags == OS_MESSAGE_BLOCK) {
            native.not_full.wait(lock, [&] { return queue->used < queue->capacity; });
        } else if (queue->used >= queue->capacity) {
            return 0;
        }
        if (place == Place::tail) {
            // The tail is derived, not stored: with capacity 4, first 3 and used 2, the slot is (3
            // + 2) % 4 = 1.
            queue->messages[(queue->first + queue->used) % queue->capacity] = message;
        } else {
            // Adding the capacity before subtracting keeps the value from going negative: capacity
            // 4 and first 0 give slot 3.
            queue->first = (queue->first + queue->capacity - 1) % queue->capacity;
            queue->messages[queue->first] = message;
        }
        ++queue->used;
    }
    native.not_empty.notify_one();
    return 1;
}

} // namespace

extern "C" {

void os_init_message_queue(OSMessageQueueObject* queue, OSMessage* messages, int32_t capacity) {
    if (queue == nullptr) return;
    os_init_thread_queue(&queue->senders);
    os_init_thread_queue(&queue->receivers);
    NativeQueueState& native = queue_state(queue);
    std::lock_guard lock(native.mutex);
    queue->messages = messages;
    queue->capacity = capacity;
    queue->first = 0;
    queue->used = 0;
}

int32_t os_send_message(OSMessageQueueObject* queue, OSMessage message, int32_t flags) {
    return put(queue, message, flags, Place::tail);
}

int32_t os_jam_message(OSMessageQueueObject* queue, OSMessage message, int32_t flags) {
    return put(queue, message, flags, Place::head);
}

int32_t os_receive_message(OSMessageQueueObject* queue, OSMessage* message, int32_t flags) {
    if (queue == nullptr || queue->capacity <= 0) return 0;
    NativeQueueState& native = queue_state(queue);
    {
        std::unique_lock lock(native.mutex);
        if (flags == OS_MESSAGE_BLOCK) {
            native.not_empty.wait(lock, [&] { return queue->used > 0; });
        } else if (queue->used <= 0) {
            return 0;
        }
        // A null target still consumes the message; it is simply dropped.
        if (message != nullptr) *message = queue->messages[queue->first];
        --queue->used;
        queue->first = (queue->first + 1) % queue->capacity;
    }
    native.not_full.notify_one();
    return 1;
}

} // extern "C"
