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
    void* pending_direct_ = nullptr;
    GXTextureObject depth_texture_{};
};
