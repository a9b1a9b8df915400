/*
 * Provides small OS services on host primitives: a tick sleep, thread calls where null means the
 * calling thread, addresses that act as identities, and printf-style output. The sleep waits on a
 * queue that its own timer posts to, and the formatter hands its finished text to a writer
 * callback in one call.
 */
#include <cstdio>
#include <cstdlib>

#include "console/os/compat.h"
#include "console/os/retrace.h"
#include "console/os/thread.h"
#include "static/compat/compat.h"

namespace {

// Identity placeholders: only their addresses matter.
const uint8_t g_main_text = 0;
const uint8_t g_main_data = 0;
const uint8_t g_2d_text = 0;
const uint8_t g_2d_data = 0;

} // namespace

int32_t thread_sleep_ticks(uint64_t ticks) {
    OSMessageQueueObject queue;
    OSMessage slot[1];
    os_compat_create_message_queue(&queue, slot, 1);
    // An interval of 0 makes the timer one-shot, so timer_fire unlinks it before posting the
    // message that wakes the receive, and the list no longer points into this stack frame.
    CompatTimer timer{};
    timer_set(&timer, ticks, 0, &queue, 0);
    return os_compat_receive_message(&queue, nullptr, OS_MESSAGE_BLOCK);
}

void thread_destroy(OSThreadObject* thread) {
    if (thread == nullptr) thread = os_get_current_thread();
    os_cancel_thread(thread);
}

int32_t thread_get_id(OSThreadObject* thread) {
    if (thread == nullptr) (void)os_get_current_thread();
    return 0;
}

const void* ucode_main_text(void) { return &g_main_text; }
const void* ucode_main_data(void) { return &g_main_data; }
const void* ucode_2d_text(void) { return &g_2d_text; }
const void* ucode_2d_data(void) { return &g_2d_data; }

void video_set_black(int32_t black) { vi_set_black(black); }

// vsnprintf consumes its va_list, so each pass works on a copy. The first pass measures: "%d" with
// 123 gives n = 3 and a 4-byte buffer. Returns that length, or -1 when formatting, allocation or
// the writer (by returning null) fails.
int32_t callback_vformat(CompatWriter* writer, const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0) return -1;
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    if (buffer == nullptr) return -1;
    int32_t result = n;
    va_list copy;
    va_copy(copy, args);
    if (std::vsnprintf(buffer, static_cast<size_t>(n) + 1, format, copy) < 0) result = -1;
    va_end(copy);
    if (result >= 0 && writer->write(writer, buffer, static_cast<uint32_t>(n)) == nullptr) result = -1;
    std::free(buffer);
    return result;
}
