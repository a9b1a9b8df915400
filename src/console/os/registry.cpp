/*
 * Maps the address of a console record to a native object that is created on first use, with one
 * map per kind of record and one lock over all of them. Entries are not erased, so a returned
 * reference stays usable after the lock is released.
 */
#include "console/os/registry.h"

#include <memory>
#include <unordered_map>

namespace vantor::os {
namespace {

// The pointer indirection keeps each state at a fixed address when the map rehashes, and allows
// types that cannot be moved, such as mutexes.
template <typename T>
using StateMap = std::unordered_map<const void*, std::unique_ptr<T>>;

struct Registry {
    std::mutex mutex;
    StateMap<NativeThreadState> threads;
    StateMap<NativeQueueState> queues;
    StateMap<NativeMutexState> mutexes;
    StateMap<NativeThreadQueueState> thread_queues;
    StateMap<NativeAlarmState> alarms;
};

// Lives until the process ends: detached native threads may still use their states at exit.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

template <typename T>
T& get_or_create(StateMap<T> Registry::*map, const void* key) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = (r.*map)[key];
    // A new key arrives with an empty slot. Filling it under the lock gives two racing first
    // callers the same object.
    if (!slot) slot = std::make_unique<T>();
    return *slot;
}

} // namespace

NativeThreadState& thread_state(const OSThreadObject* record) { return get_or_create(&Registry::threads, record); }
NativeQueueState& queue_state(const OSMessageQueueObject* record) { return get_or_create(&Registry::queues, record); }
NativeMutexState& mutex_state(const OSMutexObject* record) { return get_or_create(&Registry::mutexes, record); }
NativeThreadQueueState& thread_queue_state(const OSThreadQueueObject* record) {
    return get_or_create(&Registry::thread_queues, record);
}
NativeAlarmState& alarm_state(const OSAlarmObject* record) { return get_or_create(&Registry::alarms, record); }

} // namespace vantor::os
