// The older console library's timers and small services, over the console OS layer.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "console/os/os_types.h"

struct CompatTimer {
    OSAlarmObject alarm;
    CompatTimer* next;
    CompatTimer* prev;
    uint64_t interval;  // ticks between firings; 0 for a one-shot timer
    uint64_t countdown; // ticks until the first firing
    OSMessageQueueObject* queue;
    uint64_t message;
};

// Writers of callback_vformat: the first field is the procedure; null means failure.
struct CompatWriter;
typedef void* (*CompatWriteProc)(CompatWriter* writer, const char* text, uint32_t length);
struct CompatWriter {
    CompatWriteProc write;
};

void timer_list_init(void);
int32_t timer_set(CompatTimer* timer, uint64_t countdown, uint64_t interval, OSMessageQueueObject* queue,
                  uint64_t message);
void timer_fire(OSAlarmObject* alarm, void* context);
// True while the timer is linked in the timer list.
bool timer_is_linked(const CompatTimer* timer);
int32_t thread_sleep_ticks(uint64_t ticks);
void thread_destroy(OSThreadObject* thread);
int32_t thread_get_id(OSThreadObject* thread);

const void* ucode_main_text(void);
const void* ucode_main_data(void);
const void* ucode_2d_text(void);
const void* ucode_2d_data(void);

void video_set_black(int32_t black);
int32_t callback_vformat(CompatWriter* writer, const char* format, va_list args);
