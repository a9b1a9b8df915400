/*
 * Backs each console mutex with a native recursive mutex and mirrors its owner and count into the
 * game's record. Lock and try-lock share one bookkeeping step that runs after the native mutex is
 * taken; unlock undoes it before the release.
 */
#include "console/os/mutex.h"

#include <atomic>
#include <thread>

#include "console/os/registry.h"
#include "console/os/thread.h"
#include "console/os/thread_queue.h"

using namespace vantor::os;

namespace {

// Owner and count are written by the holder only, but the game may read them from anywhere.
void record_taken(OSMutexObject* mutex, NativeMutexState& native) {
    native.holder.store(std::this_thread::get_id());
    // A plain increment is enough, since the calling thread holds the native mutex here.
    ++native.depth;
    std::atomic_ref<OSThreadObject*>(mutex->owner).store(os_get_current_thread());
    std::atomic_ref<int32_t> count(mutex->lock_count);
    count.store(count.load() + 1);
}

} // namespace

extern "C" {

void os_init_mutex(OSMutexObject* mutex) {
    if (mutex == nullptr) return;
    os_init_thread_queue(&mutex->waiting);
    std::atomic_ref<OSThreadObject*>(mutex->owner).store(nullptr);
    std::atomic_ref<int32_t>(mutex->lock_count).store(0);
    // Called for its side effect: an address not seen before gets its native state now rather than
    // at the first lock.
    mutex_state(mutex);
}

void os_lock_mutex(OSMutexObject* mutex) {
    if (mutex == nullptr) return;
    NativeMutexState& native = mutex_state(mutex);
    native.mutex.lock();
    record_taken(mutex, native);
}

int32_t os_try_lock_mutex(OSMutexObject* mutex) {
    if (mutex == nullptr) return 0;
    NativeMutexState& native = mutex_state(mutex);
    if (!native.mutex.try_lock()) return 0;
    record_taken(mutex, native);
    return 1;
}

void os_unlock_mutex(OSMutexObject* mutex) {
    if (mutex == nullptr) return;
    NativeMutexState& native = mutex_state(mutex);
    // Unlocking a native mutex that this thread does not hold would be undefined: refuse it.
    if (native.holder.load() != std::this_thread::get_id() || native.depth <= 0) return;
    std::atomic_ref<int32_t> count(mutex->lock_count);
    if (count.load() <= 0) return;
    const int32_t remaining = count.load() - 1;
    count.store(remaining);
    // The owner goes only with the outermost unlock: a count of 2 drops to 1 and keeps it, 1 drops
    // to 0 and clears it.
    if (remaining == 0) std::atomic_ref<OSThreadObject*>(mutex->owner).store(nullptr);
    // The bookkeeping must finish before the release, since another thread may take the mutex at
    // once and write the same fields.
    if (--native.depth == 0) native.holder.store(std::thread::id{});
    native.mutex.unlock();
}

} // extern "C"
