/*
 * Runs message timers on OS alarms and keeps them in a circular doubly linked list around a static
 * head record. timer_set links a timer and arms its alarm; when that expires, timer_fire re-arms
 * or unlinks the timer and then posts its message. Callers own the timer records, which must stay
 * alive while linked.
 */
#include <mutex>

#include "console/os/alarm.h"
#include "console/os/compat.h"
#include "console/os/system_calls.h"
#include "static/compat/compat.h"

namespace {

// The interrupts flag excludes nothing on the host, so the list has a real lock shared by
// timer_set (game thread) and timer_fire (alarm thread).
std::recursive_mutex g_lock;
CompatTimer g_head_record;
CompatTimer* const g_head = &g_head_record;

void ensure_list() {
    // The static head starts zeroed, so the first timer_set may find no ring yet; an empty list is
    // a head that points to itself.
    if (g_head->next == nullptr) g_head->next = g_head->prev = g_head;
}

void unlink(CompatTimer* timer) {
    // A null next marks a timer as unlinked, which makes a second unlink harmless and is what
    // timer_is_linked tests.
    if (timer->next == nullptr) return;
    timer->prev->next = timer->next;
    timer->next->prev = timer->prev;
    timer->next = timer->prev = nullptr;
}

} // namespace

void timer_list_init(void) {
    std::lock_guard lock(g_lock);
    g_head->next = g_head->prev = g_head;
    g_head->interval = g_head->countdown = 0;
    g_head->queue = nullptr;
    g_head->message = 0;
}

int32_t timer_set(CompatTimer* timer, uint64_t countdown, uint64_t interval, OSMessageQueueObject* queue,
                  uint64_t message) {
    const int32_t level = os_disable_interrupts();
    {
        std::lock_guard lock(g_lock);
        ensure_list();
        // A zero countdown falls back to the interval: countdown 0 with interval 500 first fires
        // after 500 ticks.
        const uint64_t first = countdown != 0 ? countdown : interval;
        os_create_alarm(&timer->alarm);
        unlink(timer); // re-arming a linked timer must not corrupt the list
        timer->message = message;
        timer->queue = queue;
        timer->interval = interval;
        timer->countdown = first;
        timer->next = g_head->next;
        timer->prev = g_head;
        g_head->next->prev = timer;
        g_head->next = timer;
        if (first != 0) os_set_alarm(&timer->alarm, static_cast<int64_t>(first), timer_fire);
    }
    os_restore_interrupts(level);
    return 0;
}

void timer_fire(OSAlarmObject* alarm, void*) {
    const int32_t level = os_disable_interrupts();
    // The alarm must be the first member of CompatTimer for this cast to find the timer.
    auto* timer = reinterpret_cast<CompatTimer*>(alarm);
    OSMessageQueueObject* queue;
    uint64_t message;
    {
        std::lock_guard lock(g_lock);
        if (timer->interval != 0) {
            os_set_alarm(&timer->alarm, static_cast<int64_t>(timer->interval), timer_fire);
        } else {
            unlink(timer);
        }
        // Copied under the lock because the send may wake a thread whose stack holds the timer, as
        // in thread_sleep_ticks; the record is not touched after that.
        queue = timer->queue;
        message = timer->message;
    }
    // A non-blocking send keeps a full queue from stalling the alarm thread.
    if (queue != nullptr) os_compat_send_message(queue, reinterpret_cast<OSMessage>(message), OS_MESSAGE_NOBLOCK);
    os_restore_interrupts(level);
}

bool timer_is_linked(const CompatTimer* timer) {
    std::lock_guard lock(g_lock);
    return timer->next != nullptr;
}
