// The frame display: clears the EFB at the start of a frame, draws the engine's overlays
// (fader, overlay printer, consoles, process bars) at its end and prepares the display copy
// into one of its frame buffers (which on this system serve direct print only).
#pragma once

#include <cstdint>

#include "console/gx/api_state.h"
#include "console/gx/gx_render_mode.h"

class QKRHeap;
class QUTFader;

struct FrameBufferSet {
    void* buffers[3] = {nullptr, nullptr, nullptr};
    uint8_t owned[3] = {0, 0, 0};
    int32_t count = 0;
    int16_t drawing = -1, display = -1, shown = -1;
    int32_t state = 99;
};

class QFWDisplay {
public:
    // Returns the existing display when there is one. `mode` null: the video object's.
    static QFWDisplay* create(const GXRenderMode* mode, QKRHeap* heap, int32_t buffers, bool efb_alpha);
    static QFWDisplay* instance();
    static void destroy();

    virtual void start_render();
    virtual void finish_render();
    virtual void finish_frame();
    virtual ~QFWDisplay();

    void clear_screen(GXColor color);
    void prepare_copy();
    bool fade_to_clear(uint16_t frames);
    bool fade_to_cover(uint16_t frames);
    void set_clear_color(GXColor color) { clear_color_ = color; }
    void set_fader(QUTFader* fader) { fader_ = fader; }
    QUTFader* fader() const { return fader_; }
    void set_frame_to_field(uint16_t mode) { frame_to_field_ = mode; }
    void set_frame_rate_divisor(uint16_t divisor) {
        divisor_ = divisor;
        frame_counter_ = 0;
    }
    // Non-zero: the frame slots of the wait are this many OS ticks apart instead of retraces.
    void set_frame_counter(uint32_t ticks) { frame_counter_ = ticks; }
    uint16_t frame_rate_divisor() const { return divisor_; }
    uint32_t frame_counter() const { return frame_counter_; }

    // Waits for `count` frame slots. Nothing in the game calls it.
    void wait_for_frames(uint32_t count);
    // Reads the processor counters twice and the processor status, reports the state and its
    // verdict through OSReport, then requests a draw-done without waiting. Returns the verdict.
    const char* wait_for_gp_with_diagnosis();
    // The report of the diagnosis: `status` receives the six flags as digits ("GP status" line).
    static const char* diagnose_gp(const uint32_t before[4], const uint32_t after[4], bool read_idle, bool command_idle,
                                   char status[7]);
    // With two buffers: draw into buffer `index` by CPU while it is shown alone; end switches
    // back to two buffers and returns the other one. Null when refused. Nothing in the game calls them.
    void* begin_cpu_drawing(int32_t index);
    void* end_cpu_drawing();
    bool cpu_drawing() const { return cpu_drawing_; }
    FrameBufferSet& frames() { return *frames_; }
    uint32_t buffer_size() const { return buffer_size_; }
    uint32_t frame_duration() const { return duration_; }
    uint32_t ticks_since_retrace() const { return since_retrace_; }
    uint16_t width() const { return mode_ != nullptr ? mode_->fbWidth : 640; }
    uint16_t efb_height() const { return mode_ != nullptr ? mode_->efbHeight : 480; }
    float frame_load() const { return frame_load_; }
    const FrameBufferSet& frames() const { return *frames_; }
    const GXTextureObject& depth_texture() const { return depth_texture_; }

    // From the video object's callbacks.
    void on_retrace(bool draw_done_outstanding);
    void on_draw_done();

    // Share of the retrace period left by a frame (at most 1): period, frame duration and the
    // ticks from the last retrace to the frame start.
    static float compute_frame_load(uint32_t period, uint32_t duration, uint32_t since_retrace);

private:
    QFWDisplay(const GXRenderMode* mode, QKRHeap* heap, int32_t buffers, bool efb_alpha);
    void point_direct_print(int32_t index);

    QUTFader* fader_ = nullptr;
    const GXRenderMode* mode_;
    GXColor clear_color_{0, 0, 0, 0};
    uint32_t clear_depth_ = 0xFFFFFF;
    FrameBufferSet* frames_ = nullptr;
    uint16_t frame_to_field_ = 0;
    uint16_t divisor_ = 1;
    uint32_t frame_counter_ = 0;
    uint8_t efb_alpha_;
    uint16_t gamma_ = 3;
    float frame_load_ = 0.0f;
    uint32_t last_start_ = 0, duration_ = 0, since_retrace_ = 0;
    int16_t first_drawing_ = 0;
    uint32_t last_retrace_count_ = 0;
    bool measured_ = false;
    bool cpu_drawing_ = false;
    int16_t cpu_index_ = -1;
    uint32_t buffer_size_ = 0;
    uint32_t retrace_target_ = 0;
    int64_t tick_target_ = 0;
    void* pending_direct_ = nullptr;
    GXTextureObject depth_texture_{};
};
