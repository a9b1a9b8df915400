/*
 * Measures named slots of work in microseconds and draws them as scaled bars, with a bar for the
 * memory map above them. restart stores a start tick and close turns the elapsed ticks into a
 * duration; draw then fits the two scales to the longest durations, updates the peaks and paints
 * whichever bars are enabled. Records 0 to 4 feed the time bars and records 5 to 12 the user bars.
 * User records must be closed before draw, which zeroes their durations once painted. The clock
 * and both scales live outside the single instance, so they outlast destroy.
 */
#include "static/Qsystem/QDraw/ProcessBars.h"

#include <algorithm>
#include <new>

#include "console/gx/gx_render_mode.h"
#include "console/os/time_base.h"
#include "static/Qsystem/QDraw/Q2DGraph.h"
#include "static/Qsystem/QKernel/QKRDisposer.h"
#include "static/Qsystem/QKernel/QKRHeap.h"

namespace {

ProcessBars* g_bars = nullptr;
uint32_t (*g_clock)() = nullptr;
float g_time_scale = 8.0f, g_user_scale = 10.0f;
uint32_t g_time_grow = 0, g_user_grow = 0;

void fill(float x, float y, float w, float h, GXColor c) { q2d_fill_rect(x, y, w, h, c); }

} // namespace

// A failed allocation leaves g_bars null and returns null, and a later call tries again.
ProcessBars* ProcessBars::create() {
    if (g_bars == nullptr) {
        void* memory = qkr_heap_new(sizeof(ProcessBars), 4, nullptr);
        if (memory != nullptr) g_bars = new (memory) ProcessBars();
    }
    return g_bars;
}

ProcessBars* ProcessBars::instance() { return g_bars; }

void ProcessBars::destroy() {
    if (g_bars == nullptr) return;
    qkr_heap_delete(g_bars);
    g_bars = nullptr;
}

void ProcessBars::set_clock(uint32_t (*clock)()) { g_clock = clock; }
uint32_t ProcessBars::now() { return g_clock != nullptr ? g_clock() : uint32_t(os_get_time()); }
// Multiplying in 64 bits keeps large tick counts from overflowing. For example, 324 ticks give 8,
// while 40 ticks give 320 / 324 = 0 and are raised to 1, so a closed record is distinct from a
// user record that draw has zeroed.
uint32_t ProcessBars::ticks_to_us(uint32_t ticks) {
    const uint32_t us = uint32_t(uint64_t(ticks) * 8 / 324);
    return us == 0 ? 1 : us;
}
float& ProcessBars::time_scale() { return g_time_scale; }
float& ProcessBars::user_scale() { return g_user_scale; }

// The low two bits of viTVmode are dropped before the comparison, so values 4 to 7 all select
// 20000. A null mode gives 16666.
uint32_t ProcessBars::frame_period_us(const GXRenderMode* mode) {
    return mode != nullptr && ((mode->viTVmode >> 2) & 0xF) == 1 ? 20000 : 16666;
}

// The previous duration stays in place until close, so a draw in between still shows the last
// finished interval. An index outside the table is ignored.
void ProcessBars::restart(int index, uint8_t r, uint8_t g, uint8_t b) {
    if (index < 0 || index >= kRecords) return;
    ProcessTiming& t = records_[index];
    t.start = now();
    t.red = r, t.green = g, t.blue = b;
}

void ProcessBars::close(int index) {
    if (index < 0 || index >= kRecords) return;
    // Unsigned subtraction gives the right interval even when the 32-bit tick count wraps once:
    // from 0xFFFFFF00 to 0x44 is 324 ticks, or 8 microseconds.
    records_[index].duration = ticks_to_us(now() - records_[index].start);
}

// Shrinks at once in steps of 0.1 but grows by 0.2 only after 30 calls without a drop. With a
// period of 16666, a time of 60000 and fit_shrink 532, scale 8 gives about 576 pixels, so the
// scale falls to about 7.3, or 526 pixels. Growth is tested against the smaller fit_grow, so a bar
// near the limit does not make the scale swing back and forth.
void process_bars_adjust_scale(float& scale, uint32_t& grow, uint32_t time, uint32_t period, float fit_shrink,
                               float fit_grow) {
    auto length = [&](float s) { return 20.0f * s * float(time) / float(period); };
    bool dropped = false;
    while (scale > 1.0f && length(scale) > fit_shrink) {
        scale = std::max(1.0f, scale - 0.1f);
        dropped = true;
    }
    if (scale >= 9.8f) {
        scale = 10.0f;
        grow = 0;
    } else if (!dropped && scale < 10.0f) {
        if (++grow >= 30 && length(scale + 0.2f) < fit_grow) scale = std::min(10.0f, scale + 0.2f);
    }
}

void ProcessBars::draw(const GXRenderMode* mode) {
    const uint16_t xfb = mode != nullptr ? mode->xfbHeight : 480;
    const bool small = xfb <= 400;
    // The unit and both y positions are set before the helpers below read them. A height of 480
    // gives unit 2, time bars at 440 and user bars at 410; a height of 400 gives 1, 380 and 365.
    unit_ = small ? 1 : 2;
    time_y_ = xfb - 40 + (small ? 20 : 0);
    user_y_ = xfb - 70 + (small ? 35 : 0);
    const uint32_t period = frame_period_us(mode);
    ++redraw_;

    uint32_t longest = 0;
    // Record 0 has no influence on the time scale.
    for (int i = 1; i <= 4; ++i) longest = std::max(longest, records_[i].duration);
    process_bars_adjust_scale(g_time_scale, g_time_grow, longest, period, float(width_ - 30), float(width_ - 60));
    uint32_t longest_user = 0;
    for (int i = kUserFirst; i < kRecords; ++i) longest_user = std::max(longest_user, records_[i].duration);
    if (longest_user != 0)
        process_bars_adjust_scale(g_user_scale, g_user_grow, longest_user, period, float(width_ - 30),
                                  float(width_ - 60));

    // A longer duration replaces the peak at once; otherwise the peak lasts until the sixteenth
    // draw counted since it was set. This must run before draw_user_bars, which clears the
    // durations being compared.
    for (ProcessTiming& t : records_) {
        if (t.duration > t.peak || ++t.peak_hold >= 16) {
            t.peak = t.duration;
            t.peak_hold = 0;
        }
    }
    // The factor is pixels per microsecond: at scale 8 and a period of 16666 it is about 0.0096,
    // so one full period spans 160 pixels.
    if (time_visible_) draw_time_bars(20.0f * g_time_scale / float(period));
    if (longest_user != 0) draw_user_bars(20.0f * g_user_scale / float(period));
    if (heap_visible_) draw_heap_bar();
}

void ProcessBars::draw_time_bars(float c) {
    const float x = float(x_), y = float(time_y_), w = float(width_), u = float(unit_);
    fill(x, y, w, 8 * u, {0, 0, 50, 200});
    q2d_draw_frame(x, y, w, 8 * u, {50, 50, 150, 255}, 6);
    if (float(retraces_) * c > w)
        fill(x, y + 8 * u + 1, w, 1, {250, 0, 0, 200});
    else
        fill(x, y + 8 * u + 1, c * float(retraces_) + 2, 1, {0, 250, 250, 200});
    const float frame = c * float(records_[4].duration);
    if (frame > w)
        fill(x, y, w, 1, {255, 100, 0, 255});
    else
        fill(x, y, frame, 1, {50, 255, 0, 255});
    const float row = 2 * u;
    auto len = [&](int i) { return c * float(records_[i].duration); };
    // Record 3 is shown as the tail of record 1, record 2 ends where that tail starts, and record
    // 0 follows the end of record 1. With lengths of 100, 50 and 30 for records 1, 2 and 3, the
    // tail starts 70 pixels in and record 2 covers 20 to 70.
    if (layout_ == 1) {
        const float first = std::max(0.0f, len(1) - len(3));
        fill(x + 1, y + u, first, row, {80, 255, 80, 255});
        fill(x + 1 + first, y + u, len(3), row, {0, 255, 0, 255});
        fill(x + 1 + first - len(2), y + u + row, len(2), row, {255, 80, 80, 255});
        fill(x + 1 + len(1), y + u + 2 * row, len(0), row, {180, 180, 160, 255});
    } else {
        const int order[3] = {1, 2, 0};
        const GXColor colours[3] = {{80, 255, 80, 255}, {255, 80, 80, 255}, {180, 180, 160, 255}};
        const GXColor peaks[3] = {{100, 255, 120, 255}, {255, 100, 100, 255}, {200, 200, 200, 255}};
        for (int i = 0; i < 3; ++i) {
            const float ry = y + u + float(i) * row;
            fill(x + 1, ry, len(order[i]), row, colours[i]);
            // The marker is 6 pixels wide and its right edge lies on the peak.
            const float peak = c * float(records_[order[i]].peak);
            fill(x + 1 + peak - 6, ry, 6, row, peaks[i]);
        }
    }
    // Frame period ticks across the background (one period spans 20 x scale pixels at c).
    const float step = 20.0f * g_time_scale;
    for (float t = x + step; t < x + w; t += step) q2d_draw_line(t, y, t, y + 8 * u, {50, 50, 150, 255}, 6);
}

void ProcessBars::draw_user_bars(float c) {
    const float x = float(x_), y = float(user_y_), w = float(width_), u = float(unit_);
    fill(x, y, w, 10 * u, {0, 0, 50, 200});
    q2d_draw_frame(x, y, w, 10 * u, {50, 50, 150, 255}, 6);
    for (int i = 0; i < kUserCount; ++i) {
        ProcessTiming& t = records_[kUserFirst + i];
        const float ry = y + float(i + 1) * u;
        fill(x + 1, ry, c * float(t.duration), u, {t.red, t.green, t.blue, 255});
        fill(x + 1 + c * float(t.peak) - 3, ry, 3, u, {255, 200, 50, 255});
        // A user slot that is not closed again before the next draw shows no bar then, though its
        // peak marker may remain.
        t.duration = 0;
    }
    const float step = 20.0f * g_user_scale;
    for (float t = x + step; t < x + w; t += step) q2d_draw_line(t, y, t, y + 10 * u, {50, 50, 150, 255}, 6);
}

void ProcessBars::draw_heap_bar() {
    const QKRArenaFigures& a = QKRHeap::arena_figures;
    // The helpers below divide by memory_size, so an empty memory map must leave here.
    if (a.memory_start == nullptr || a.memory_size == 0) return;
    const float x = float(x_), w = float(width_), u = float(unit_), y = float(time_y_) - 4 * u;
    auto at = [&](const void* p) {
        return float(static_cast<const uint8_t*>(p) - a.memory_start) / float(a.memory_size) * w;
    };
    auto span = [&](uint32_t size) { return float(size) / float(a.memory_size) * w; };
    fill(x, y, w, 2 * u, {100, 0, 50, 200});
    q2d_draw_frame(x, y, w, 2 * u, {100, 50, 150, 255}, 6);
    fill(x, y, at(a.user_start), 2 * u, {255, 50, 150, 255});
    fill(x + at(a.user_start), y, at(a.user_end) - at(a.user_start), 2 * u, {0, 50, 150, 255});
    // The free total is drawn as one run from the start of the arena; it shows an amount, not
    // where the free blocks lie.
    if (QKRHeap::root_heap != nullptr)
        fill(x + at(a.user_start), y, span(QKRHeap::root_heap->free_total()), u, {0, 250, 250, 255});
    if (heap_watch_flag_) return;
    // Without a watched heap the bar follows whichever heap is current at the time of drawing.
    QKRHeap* heap = watched_ != nullptr ? watched_ : QKRHeap::current_heap;
    if (heap == nullptr || heap == QKRHeap::system_heap) return;
    fill(x + at(heap->start()), y + u, at(heap->end()) - at(heap->start()), u, {255, 0, 200, 255});
    fill(x + at(heap->start()), y + u, span(heap->free_total()), u, {255, 180, 250, 255});
}
