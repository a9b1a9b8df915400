#include "console/os/thread.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "console/os/os_fatal.h"
#include "console/os/registry.h"
#include "console/os/thread_queue.h"
#include "framework/crash/thread_start.h"

namespace vantor::os {
namespace {

OSThreadObject g_main_thread;
std::once_flag g_main_once;
std::atomic<int32_t> g_live_threads{0};
thread_local OSThreadObject* t_current = nullptr;
// The native state and epoch a created thread started under; null on threads the layer did
// not create.
thread_local NativeThreadState* t_native = nullptr;
thread_local uint64_t t_epoch = 0;

// The state field is read without a common lock (termination queries).
std::atomic_ref<uint16_t> state_of(OSThreadObject* t) { return std::atomic_ref<uint16_t>(t->state); }
// Counted under the thread's native mutex, but the game may look at it from anywhere.
std::atomic_ref<int32_t> count_of(OSThreadObject* t) { return std::atomic_ref<int32_t>(t->suspend_count); }
std::atomic_ref<void*> exit_value_of(OSThreadObject* t) { return std::atomic_ref<void*>(t->exit_value); }

void init_main_thread_record() {
    std::call_once(g_main_once, [] {
        std::memset(&g_main_thread, 0, sizeof g_main_thread);
        g_main_thread.state = OS_THREAD_STATE_RUNNING;
        g_main_thread.priority = 16;
        g_main_thread.base_priority = 16;
        t_current = &g_main_thread;
        g_live_threads.store(1);
    });
}

void thread_body(OSThreadObject* record, NativeThreadState* native, uint64_t epoch, ThreadEntry entry, void* argument) {
    {
        std::lock_guard lock(native->mutex);
        if (native->epoch == epoch) state_of(record).store(OS_THREAD_STATE_RUNNING);
    }
    t_current = record;
    t_native = native;
    t_epoch = epoch;
    void* result = entry(argument);
    {
        // A cancel or a new create since the start hands the record back to the game, which may
        // have freed it: leave it alone then.
        std::lock_guard lock(native->mutex);
        if (native->epoch == epoch) {
            exit_value_of(record).store(result);
            state_of(record).store(OS_THREAD_STATE_FINISHED);
        }
    }
    g_live_threads.fetch_sub(1);
}

} // namespace

OSThreadObject* default_thread_record() {
    init_main_thread_record();
    return &g_main_thread;
}

} // namespace vantor::os

using namespace vantor::os;

extern "C" {

int32_t os_create_thread(OSThreadObject* thread, OSThreadEntry entry, void* argument, void* stack_top,
                         uint32_t stack_size, uint32_t priority, uint16_t attributes) {
    if (thread == nullptr || entry == nullptr || priority > 31) return 0;
    init_main_thread_record();
    NativeThreadState& native = thread_state(thread);
    {
        std::lock_guard lock(native.mutex);
        ++native.epoch;
        std::memset(static_cast<void*>(thread), 0, sizeof *thread);
        state_of(thread).store(OS_THREAD_STATE_READY);
        thread->attributes = attributes & OS_THREAD_ATTR_DETACH;
        count_of(thread).store(1);
        thread->priority = static_cast<int32_t>(priority);
        thread->base_priority = static_cast<int32_t>(priority);
        thread->stack_base = static_cast<uint8_t*>(stack_top);
        thread->stack_end = static_cast<uint8_t*>(stack_top) - stack_size;
        native.entry = entry;
        native.argument = argument;
        native.started = 0;
        native.resume_pending = false;
    }
    // Outside the thread's lock: the registry lock is never taken while holding a native one.
    os_init_thread_queue(&thread->join_queue);
    g_live_threads.fetch_add(1);
    return 1;
}

int32_t os_resume_thread(OSThreadObject* thread) {
    if (thread == nullptr) return 0;
    NativeThreadState& native = thread_state(thread);
    int32_t before;
    {
        std::lock_guard lock(native.mutex);
        before = count_of(thread).load();
        if (before > 0) {
            count_of(thread).store(before - 1);
            native.resume_pending = false;
        } else {
            // Not suspended (yet): remember the resume for the next self-suspension.
            native.resume_pending = true;
        }
        // Records that did not come from os_create_thread have no entry and are never started.
        if (count_of(thread).load() == 0 && native.started == 0 && native.entry != nullptr) {
            if (native.thread.joinable()) fatal("os_resume_thread: the record still holds an attached native thread");
            native.started = 1;
            native.thread =
                nimbrel::crash::start_thread(thread_body, thread, &native, native.epoch, native.entry, native.argument);
            if (thread->attributes & OS_THREAD_ATTR_DETACH) native.thread.detach();
        }
    }
    native.wake.notify_all();
    return before;
}

int32_t os_suspend_thread(OSThreadObject* thread) {
    if (thread == nullptr) return 0;
    OSThreadObject* self = os_get_current_thread();
    NativeThreadState& native = thread_state(thread);
    std::unique_lock lock(native.mutex);
    if (thread == self && t_native == &native && native.epoch != t_epoch) {
        // Cancelled (or its record re-created) while running: the record may be freed, and a
        // cancelled console thread never runs again.
        for (;;) native.wake.wait(lock);
    }
    const int32_t before = count_of(thread).load();
    if (thread != self) {
        count_of(thread).store(before + 1);
        native.resume_pending = false;
        return before;
    }
    if (before == 0 && native.resume_pending) { // the resume came first
        native.resume_pending = false;
        return before;
    }
    count_of(thread).store(before + 1);
    const uint64_t epoch = native.epoch;
    state_of(thread).store(OS_THREAD_STATE_WAITING);
    native.wake.wait(lock, [&] { return native.epoch != epoch || count_of(thread).load() <= 0; });
    if (native.epoch != epoch) {
        // Cancelled or re-created while suspended: the record is no longer ours to touch, and a
        // cancelled console thread never runs again.
        for (;;) native.wake.wait(lock);
    }
    state_of(thread).store(OS_THREAD_STATE_RUNNING);
    return before;
}

int32_t os_join_thread(OSThreadObject* thread, void** exit_value) {
    if (thread == nullptr) return 0;
    NativeThreadState& native = thread_state(thread);
    std::thread handle;
    {
        std::lock_guard lock(native.mutex);
        if (native.thread.joinable()) {
            if (native.thread.get_id() == std::this_thread::get_id())
                fatal("os_join_thread: a thread cannot join itself");
            handle = std::move(native.thread);
        }
    }
    if (handle.joinable()) handle.join();
    if (exit_value != nullptr) *exit_value = exit_value_of(thread).load();
    return 1;
}

void os_detach_thread(OSThreadObject* thread) {
    if (thread == nullptr) return;
    NativeThreadState& native = thread_state(thread);
    std::lock_guard lock(native.mutex);
    thread->attributes |= OS_THREAD_ATTR_DETACH;
    if (native.thread.joinable()) native.thread.detach();
}

void os_cancel_thread(OSThreadObject* thread) {
    if (thread == nullptr) return;
    NativeThreadState& native = thread_state(thread);
    {
        std::lock_guard lock(native.mutex);
        ++native.epoch;
        native.resume_pending = false;
        if (native.thread.joinable()) native.thread.detach();
        state_of(thread).store(OS_THREAD_STATE_FINISHED);
    }
    native.wake.notify_all(); // a self-suspended thread parks for good
}

OSThreadObject* os_get_current_thread(void) {
    init_main_thread_record();
    return t_current != nullptr ? t_current : &g_main_thread;
}

int32_t os_is_thread_terminated(OSThreadObject* thread) {
    if (thread == nullptr) return 1;
    const uint16_t state = state_of(thread).load();
    return (state & ~OS_THREAD_STATE_FINISHED) == 0 ? 1 : 0;
}

int32_t os_count_active_threads(void) { return g_live_threads.load(); }

} // extern "C"
