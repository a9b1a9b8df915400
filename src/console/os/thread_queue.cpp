/*
 * Each queue record has native state with a mutex, a condition variable and a generation count:
 * sleepers wait for the count to change, and a wake-up raises it and notifies them all.
 */
#include "console/os/thread_queue.h"

#include <mutex>

#include "console/os/registry.h"

using namespace vantor::os;

extern "C" {

void os_init_thread_queue(OSThreadQueueObject* queue) {
    if (queue == nullptr) return;
    queue->head = nullptr;
    queue->tail = nullptr;
    thread_queue_state(queue);
}

void os_sleep_thread(OSThreadQueueObject* queue) {
    if (queue == nullptr) return;
    NativeThreadQueueState& native = thread_queue_state(queue);
    std::unique_lock lock(native.mutex);
    // Read under the mutex, so a spurious wake-up sees an unchanged count and waits on.
    const uint64_t generation = native.generation;
    native.wake.wait(lock, [&] { return native.generation != generation; });
}

void os_wakeup_thread(OSThreadQueueObject* queue) {
    if (queue == nullptr) return;
    NativeThreadQueueState& native = thread_queue_state(queue);
    {
        std::lock_guard lock(native.mutex);
        ++native.generation;
    }
    native.wake.notify_all();
}

} // extern "C"
