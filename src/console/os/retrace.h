// Simulated video retrace: each wait is one immediate retrace on the caller's thread.
#pragma once

#include <cstdint>

extern "C" {

typedef void (*VIRetraceCallback)(uint32_t retrace_count);

// Raised with every simulated retrace; the game's pad routines and the port read it directly.
extern uint32_t vi_frame_counter;

void vi_wait_for_retrace(void);
uint32_t vi_get_retrace_count(void);
VIRetraceCallback vi_set_pre_retrace_callback(VIRetraceCallback callback);
VIRetraceCallback vi_set_post_retrace_callback(VIRetraceCallback callback);
void vi_set_black(int32_t black);
void vi_set_next_frame_buffer(void* frame_buffer);
uint32_t vi_get_dtv_status(void);

} // extern "C"
