/*
 * Simulates a video retrace by raising both counters and then running the callbacks on the calling
 * thread. A setter returns the callback it replaces so the caller can put it back, and null
 * switches that callback off.
 */
#include "console/os/retrace.h"

namespace {

uint32_t g_retrace_count = 0;
VIRetraceCallback g_pre_retrace = nullptr;
VIRetraceCallback g_post_retrace = nullptr;

} // namespace

extern "C" {

uint32_t vi_frame_counter = 0;

void vi_wait_for_retrace(void) {
    ++vi_frame_counter;
    ++g_retrace_count;
    if (g_pre_retrace != nullptr) g_pre_retrace(g_retrace_count);
    // Read after the first callback returns, so a post callback installed there already runs in
    // this retrace.
    if (g_post_retrace != nullptr) g_post_retrace(g_retrace_count);
}

uint32_t vi_get_retrace_count(void) { return g_retrace_count; }

VIRetraceCallback vi_set_pre_retrace_callback(VIRetraceCallback callback) {
    const VIRetraceCallback previous = g_pre_retrace;
    g_pre_retrace = callback;
    return previous;
}

VIRetraceCallback vi_set_post_retrace_callback(VIRetraceCallback callback) {
    const VIRetraceCallback previous = g_post_retrace;
    g_post_retrace = callback;
    return previous;
}

void vi_set_black(int32_t) {}
void vi_set_next_frame_buffer(void*) {}
uint32_t vi_get_dtv_status(void) { return 0; }

} // extern "C"
