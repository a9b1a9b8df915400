// Frame timing in microseconds per phase, drawn as coloured bars with a held peak, and a bar of
// the memory map with the arena and a watched heap.
#pragma once

#include <cstdint>

class QKRHeap;
struct GXRenderMode;

struct ProcessTiming {
    uint32_t start = 0;    // OS tick
    uint32_t duration = 0; // microseconds
    uint32_t peak = 0;
    uint32_t peak_hold = 0;
    uint8_t red = 0, green = 0, blue = 0;
};

class ProcessBars {
public:
    static constexpr int kRecords = 13, kUserFirst = 5, kUserCount = 8;

    static ProcessBars* create(); // once
    static ProcessBars* instance();
    static void destroy();
    // The tick source (null: the OS time base).
    static void set_clock(uint32_t (*clock)());
    static uint32_t now();
    // Ticks to microseconds, 0 replaced by 1.
    static uint32_t ticks_to_us(uint32_t ticks);

    void restart(int index, uint8_t r, uint8_t g, uint8_t b);
    void close(int index);
    void start_user(int index, uint8_t r, uint8_t g, uint8_t b) { restart(kUserFirst + index, r, g, b); }
    void end_user(int index) { close(kUserFirst + index); }
    void show_time_bars(bool on) { time_visible_ = on ? 1 : 0; }
    void show_heap_bar(bool on) { heap_visible_ = on ? 1 : 0; }
    bool time_bars_shown() const { return time_visible_ != 0; }
    bool heap_bar_shown() const { return heap_visible_ != 0; }
    void watch_heap(QKRHeap* heap) { watched_ = heap; }
    void set_layout(int32_t mode) { layout_ = mode; }
    void set_retraces(uint32_t count) { retraces_ = count; }
    void draw(const GXRenderMode* mode);

    ProcessTiming& record(int index) { return records_[index]; }
    static float& time_scale();
    static float& user_scale();
    int32_t unit() const { return unit_; }
    int32_t time_y() const { return time_y_; }
    int32_t user_y() const { return user_y_; }
    // Frame period in microseconds for a render mode: 20000 for PAL, else 16666.
    static uint32_t frame_period_us(const GXRenderMode* mode);

private:
    void draw_time_bars(float c);
    void draw_user_bars(float c);
    void draw_heap_bar();

    ProcessTiming records_[kRecords];
    uint32_t retraces_ = 0, redraw_ = 0;
    uint8_t time_visible_ = 1;
    int32_t layout_ = 1;
    int32_t unit_ = 1, x_ = 39, time_y_ = 0, width_ = 562, user_y_ = 0;
    uint8_t heap_watch_flag_ = 0;
    QKRHeap* watched_ = nullptr;
    uint8_t heap_visible_ = 1;
};

// Keeps a bar scale between 1 and 10 so that `time` fits in `fit` pixels at c = 20 x scale /
// period per microsecond (exposed for tests).
void process_bars_adjust_scale(float& scale, uint32_t& grow, uint32_t time, uint32_t period, float fit_shrink,
                               float fit_grow);
