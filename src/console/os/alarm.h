// Console alarms: one ordered schedule served by a single dispatcher thread.
#pragma once

#include <cstdint>

#include "console/os/os_types.h"

extern "C" {

void os_create_alarm(OSAlarmObject* alarm);
// One-shot: handler(alarm, null) runs on the dispatcher thread after `ticks` console ticks of
// host monotonic time. Re-arming replaces the earlier arming.
void os_set_alarm(OSAlarmObject* alarm, int64_t ticks, OSAlarmHandler handler);
void os_cancel_alarm(OSAlarmObject* alarm);

} // extern "C"

namespace vantor::os::alarm {

// Monotonic nanoseconds that time the alarms; null restores the steady clock. After moving a
// replaced source forward, call wake() so the dispatcher looks again.
using TimeSource = int64_t (*)();
void set_time_source(TimeSource source);
void wake();

} // namespace vantor::os::alarm
