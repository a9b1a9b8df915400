// The display's waits: frame slots, the graphics processor's hang diagnosis, and CPU drawing
// into a shown frame buffer.
#include <cstring>

#include "console/gx/gx.h"
#include "console/os/alarm.h"
#include "console/os/message_queue.h"
#include "console/os/retrace.h"
#include "console/os/system_calls.h"
#include "console/os/time_base.h"
#include "static/Qsystem/QDisplay/QFWDisplay.h"
#include "static/Qsystem/QDisplay/QUTVideo.h"

namespace {

// The alarm handler captures nothing, so it wakes the sleeper through this file-level queue. Its
// one slot serves one sleeping thread at a time.
OSMessageQueueObject g_alarm_queue;
OSMessage g_alarm_slot[1];
bool g_alarm_queue_ready = false;

// Suspends the calling thread for `ticks` OS ticks on a one-shot alarm.
void sleep_ticks(int64_t ticks) {
    if (!g_alarm_queue_ready) {
        os_init_message_queue(&g_alarm_queue, g_alarm_slot, 1);
        g_alarm_queue_ready = true;
    }
    OSAlarmObject alarm{};
    os_create_alarm(&alarm);
    os_set_alarm(&alarm, ticks, [](OSAlarmObject*, void*) { os_send_message(&g_alarm_queue, nullptr, 0); });
    OSMessage message;
    // The alarm object lives on this stack frame, so the function may not return before the alarm
    // has fired; the blocking receive ensures that.
    os_receive_message(&g_alarm_queue, &message, 1);
}

} // namespace

void QFWDisplay::wait_for_frames(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (frame_counter_ != 0) {
            const int64_t now = os_get_time();
            // The target starts at 0, so the first slot passes without sleeping. Later targets
            // count from the time after the sleep, so a late slot is not made up: with 1000 ticks
            // per slot, now 5000 and target 5600, it sleeps 600 and sets the next target near
            // 6600.
            if (now < tick_target_) sleep_ticks(tick_target_ - now);
            tick_target_ = os_get_time() + frame_counter_;
            continue;
        }
        QUTVideo* video = QUTVideo::instance();
        if (video == nullptr) return;
        uint32_t received;
        // Counts below the target are discarded. The signed difference keeps the comparison right
        // when the count wraps: with divisor 2, a count of 100 makes the target 102, so 101 gives
        // -1 and loops, and 102 ends the slot.
        do received = video->wait_retrace();
        while (int32_t(received - retrace_target_) < 0);
        retrace_target_ = received + (divisor_ > 1 ? divisor_ : 1);
    }
}

const char* QFWDisplay::diagnose_gp(const uint32_t before[4], const uint32_t after[4], bool read_idle,
                                    bool command_idle, char status[7]) {
    const bool first_same = before[0] == after[0], second_same = before[1] == after[1];
    const bool third_changed = before[2] != after[2], fourth_changed = before[3] != after[3];
    const bool flags[6] = {read_idle, command_idle, second_same, first_same, fourth_changed, third_changed};
    for (int i = 0; i < 6; ++i) status[i] = flags[i] ? '1' : '0';
    status[6] = '\0';
    // The first matching verdict wins, and all four tests need the fourth counter to have moved;
    // otherwise the state is unknown. From {5, 9, 1, 1} to {5, 9, 1, 2} with both idle flags
    // false, status reads 001110 and the verdict is the illegal instruction.
    if (!first_same && fourth_changed) return "GP hang due to XF stall bug.\n";
    if (first_same && !second_same && fourth_changed) return "GP hang due to unterminated primitive.\n";
    if (first_same && second_same && fourth_changed && !command_idle) return "GP hang due to illegal instruction.\n";
    if (read_idle && command_idle && first_same && second_same && third_changed && fourth_changed)
        return "GP appears to be not hung (waiting for input).\n";
    return "GP is in unknown state.\n";
}

const char* QFWDisplay::wait_for_gp_with_diagnosis() {
    uint32_t before[4], after[4];
    gx_read_xf_ras_metrics(&before[0], &before[1], &before[2], &before[3]);
    gx_read_xf_ras_metrics(&after[0], &after[1], &after[2], &after[3]);
    uint8_t overflow = 0, underflow = 0, read_idle = 0, command_idle = 0, breakpoint = 0;
    gx_get_gp_status(&overflow, &underflow, &read_idle, &command_idle, &breakpoint);
    char status[7];
    const char* verdict = diagnose_gp(before, after, read_idle != 0, command_idle != 0, status);
    OSReport("GP status %c%c%c%c%c%c --> ", status[0], status[1], status[2], status[3], status[4], status[5]);
    OSReport("%s", verdict);
    gx_set_draw_done();
    return verdict;
}

void* QFWDisplay::begin_cpu_drawing(int32_t index) {
    // Refused unless exactly two buffers are in use, since index ^ 1 must name the other one.
    if (frames_ == nullptr || frames_->count != 2 || cpu_drawing_ || index < 0 || index > 1) return nullptr;
    void* chosen = frames_->buffers[index];
    if (chosen == nullptr) return nullptr;
    vi_wait_for_retrace();
    // The picture on screen carries over into the chosen buffer.
    void* other = frames_->buffers[index ^ 1];
    if (frames_->display != index && other != nullptr && other != chosen) std::memcpy(chosen, other, buffer_size_);
    frames_->count = 1;
    frames_->state = 99;
    // Draw and display indices both name the chosen buffer, and cpu_index_ remembers it for
    // end_cpu_drawing.
    frames_->drawing = frames_->display = int16_t(index);
    first_drawing_ = int16_t(index);
    cpu_drawing_ = true;
    cpu_index_ = int16_t(index);
    return chosen;
}

void* QFWDisplay::end_cpu_drawing() {
    if (frames_ == nullptr || !cpu_drawing_) return nullptr;
    vi_wait_for_retrace();
    if (frames_->state == 1) vi_wait_for_retrace(); // a copy was still pending
    frames_->count = 2;
    frames_->display = cpu_index_;
    // The CPU-drawn buffer stays on display and drawing moves to the other one: index 0 shown
    // gives drawing 1.
    frames_->drawing = int16_t(cpu_index_ ^ 1);
    first_drawing_ = 0;
    cpu_drawing_ = false;
    return frames_->buffers[cpu_index_ ^ 1];
}
