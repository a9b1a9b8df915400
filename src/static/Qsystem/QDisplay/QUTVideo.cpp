/*
 * Owns the single video object and links VI's retrace callbacks to the display. At a retrace,
 * pre_retrace measures the interval and then either counts down a black screen or lets the display
 * react; post_retrace posts the count to a queue that wait_retrace reads. The draw-done flag is
 * set from outside, passed to the display at non-black retraces and cleared when drawing finishes.
 * The retrace callbacks do nothing while no object is registered, which covers its construction
 * and destruction.
 */
#include "static/Qsystem/QDisplay/QUTVideo.h"

#include <new>

#include "console/gx/gx.h"
#include "console/os/message_queue.h"
#include "console/os/retrace.h"
#include "console/os/time_base.h"
#include "console/vi/vi.h"
#include "static/Qsystem/QDisplay/QFWDisplay.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "static/Qsystem/QKernel/QKRDisposer.h"

namespace {

QUTVideo* g_video = nullptr;
uint32_t g_last_retrace = 0;
// Holds a fixed starting value until the first pre_retrace measures a real interval.
uint32_t g_between = 670000;
bool g_draw_done_outstanding = false;

uint32_t video_tick_now() { return uint32_t(os_get_time()); }

} // namespace

QUTVideo* QUTVideo::create(const GXRenderMode* mode) {
    if (g_video == nullptr) {
        void* memory = qkr_heap_new(sizeof(QUTVideo), 4, nullptr);
        if (memory != nullptr) g_video = new (memory) QUTVideo(mode);
    }
    return g_video;
}

QUTVideo* QUTVideo::instance() { return g_video; }

void QUTVideo::destroy() {
    if (g_video == nullptr) return;
    QUTVideo* video = g_video;
    g_video = nullptr;
    video->~QUTVideo();
    qkr_heap_delete(video);
}

QUTVideo::QUTVideo(const GXRenderMode* mode) {
    vi_init();
    set_render_mode(mode);
    black_ = 1;
    black_countdown_ = 2;
    vi_set_black(1);
    vi_flush();
    retrace_at_creation_ = vi_get_retrace_count();
    g_last_retrace = video_tick_now();
    g_between = 670000;
    previous_pre_ = vi_set_pre_retrace_callback(pre_retrace);
    previous_post_ = vi_set_post_retrace_callback(post_retrace);
    os_init_message_queue(&retrace_queue_, retrace_slot_, 1);
    gx_set_draw_done_callback(draw_done);
}

QUTVideo::~QUTVideo() {
    vi_set_pre_retrace_callback(previous_pre_);
    vi_set_post_retrace_callback(previous_post_);
    if (g_video == this) g_video = nullptr;
    console_set_screen_size(640, 480); // the consoles' screen without a video object
}

void QUTVideo::set_render_mode(const GXRenderMode* mode) {
    if (mode == nullptr) return;
    // A changed TV mode blacks the screen for four retraces. The first mode set does not count as
    // a change, because mode_ is still null.
    if (mode_ != nullptr && mode_->viTVmode != mode->viTVmode) {
        black_ = 1;
        black_countdown_ = 4;
    }
    // Only the pointer is kept, so the mode must stay valid while this object uses it.
    mode_ = mode;
    console_set_screen_size(mode->fbWidth, mode->efbHeight);
    vi_configure(mode);
    vi_flush();
    if (black_) {
        vi_wait_for_retrace();
        vi_wait_for_retrace();
    }
}

QUTRetraceCallback QUTVideo::set_pre_retrace(QUTRetraceCallback callback) {
    QUTRetraceCallback old = user_pre_;
    user_pre_ = callback;
    return old;
}

QUTRetraceCallback QUTVideo::set_post_retrace(QUTRetraceCallback callback) {
    QUTRetraceCallback old = user_post_;
    user_post_ = callback;
    return old;
}

uint32_t QUTVideo::last_retrace_tick() { return g_last_retrace; }
uint32_t QUTVideo::ticks_between_retraces() { return g_between; }
void QUTVideo::set_draw_done_outstanding(bool outstanding) { g_draw_done_outstanding = outstanding; }
bool QUTVideo::draw_done_outstanding() { return g_draw_done_outstanding; }

void QUTVideo::pre_retrace(uint32_t count) {
    QUTVideo* video = g_video;
    if (video == nullptr) return;
    if (video->user_pre_ != nullptr) video->user_pre_(count);
    const uint32_t now = video_tick_now();
    // Unsigned subtraction survives the wrap of the 32-bit tick: from 0xFFFFFFF0 to 0x10 gives
    // 0x20.
    g_between = now - g_last_retrace;
    g_last_retrace = now;
    if (video->black_) {
        // A countdown of 2 stays black after the first retrace and clears on the second. Both
        // return before the display is called, so it first reacts on the third.
        if (video->black_countdown_ > 0) --video->black_countdown_;
        video->black_ = video->black_countdown_ != 0 ? 1 : 0;
        vi_set_black(video->black_);
        vi_flush();
        return;
    }
    if (QFWDisplay* display = QFWDisplay::instance()) display->on_retrace(g_draw_done_outstanding);
}

void QUTVideo::post_retrace(uint32_t count) {
    QUTVideo* video = g_video;
    if (video == nullptr) return;
    if (video->user_post_ != nullptr) video->user_post_(count);
    // Sent without blocking, since this runs in a callback: while an unread count fills the single
    // slot, the newer one is dropped.
    os_send_message(&video->retrace_queue_, reinterpret_cast<OSMessage>(uintptr_t(count)), 0);
}

uint32_t QUTVideo::wait_retrace() {
    OSMessage message = nullptr;
    // An unread count comes back at once, even if its retrace is already past.
    if (os_receive_message(&retrace_queue_, &message, 0)) return uint32_t(reinterpret_cast<uintptr_t>(message));
    vi_wait_for_retrace();
    if (os_receive_message(&retrace_queue_, &message, 0)) return uint32_t(reinterpret_cast<uintptr_t>(message));
    return vi_get_retrace_count();
}

void QUTVideo::draw_done() {
    // Cleared before the call, so the display's handler starts with no draw-done outstanding.
    g_draw_done_outstanding = false;
    if (QFWDisplay* display = QFWDisplay::instance()) display->on_draw_done();
}
