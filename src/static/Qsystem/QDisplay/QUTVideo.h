// The video object: the current render mode handed to VI, the retrace bookkeeping and the
// retrace and draw-done callbacks.
#pragma once

#include <cstdint>

#include "console/gx/gx_render_mode.h"
#include "console/os/os_types.h"

using QUTRetraceCallback = void (*)(uint32_t retrace_count);

class QUTVideo {
public:
    static QUTVideo* create(const GXRenderMode* mode); // only when none exists
    static QUTVideo* instance();
    static void destroy();

    virtual ~QUTVideo();

    void set_render_mode(const GXRenderMode* mode);
    const GXRenderMode* render_mode() const { return mode_; }
    uint16_t frame_width() const { return mode_ != nullptr ? mode_->fbWidth : 0; }
    uint16_t frame_height() const { return mode_ != nullptr ? mode_->efbHeight : 0; }
    QUTRetraceCallback set_pre_retrace(QUTRetraceCallback callback);
    QUTRetraceCallback set_post_retrace(QUTRetraceCallback callback);

    bool black() const { return black_ != 0; }
    int32_t black_countdown() const { return black_countdown_; }
    static uint32_t last_retrace_tick();
    static uint32_t ticks_between_retraces();
    // Set by the display: a draw-done is outstanding.
    static void set_draw_done_outstanding(bool outstanding);
    static bool draw_done_outstanding();
    // The retrace count of the next message of the retrace queue. Retraces are simulated on the
    // caller's thread here, so an empty queue simulates one instead of blocking.
    uint32_t wait_retrace();

private:
    explicit QUTVideo(const GXRenderMode* mode);
    static void pre_retrace(uint32_t count);
    static void post_retrace(uint32_t count);
    static void draw_done();

    const GXRenderMode* mode_ = nullptr;
    uint32_t retrace_at_creation_ = 0;
    QUTRetraceCallback previous_pre_ = nullptr, previous_post_ = nullptr;
    QUTRetraceCallback user_pre_ = nullptr, user_post_ = nullptr;
    uint8_t black_ = 0;
    int32_t black_countdown_ = 0;
    OSMessageQueueObject retrace_queue_{};
    OSMessage retrace_slot_[1] = {};
};
