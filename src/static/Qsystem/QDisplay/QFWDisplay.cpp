/*
 * Takes each frame from the embedded frame buffer to the screen with one, two or three external
 * buffers, and measures its timing. A frame calls start_render, finish_render and finish_frame in
 * that order, while on_retrace and on_draw_done hand finished buffers to the video interface. They
 * share the buffer set: drawing is the buffer the current frame is meant for, display the one
 * ready to be shown, and shown the one last handed over, with negative values for none. There is a
 * single display, held in g_display.
 */
#include "static/Qsystem/QDisplay/QFWDisplay.h"

#include <new>

#include "console/gx/gx.h"
#include "console/mtx/mtx.h"
#include "console/os/retrace.h"
#include "console/os/time_base.h"
#include "console/vi/vi.h"
#include "console/widescreen/widescreen.h"
#include "static/Qsystem/QDisplay/QUTVideo.h"
#include "static/Qsystem/QDraw/DirectPrint.h"
#include "static/Qsystem/QDraw/OverlayPrinter.h"
#include "static/Qsystem/QDraw/ProcessBars.h"
#include "static/Qsystem/QDraw/Q2DGraph.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "static/Qsystem/QDraw/QUTFader.h"
#include "static/Qsystem/QKernel/QKRDisposer.h"
#include "static/Qsystem/QKernel/QKRHeap.h"

namespace {

QFWDisplay* g_display = nullptr;
constexpr uint8_t kBarRed = 255, kBarGreen = 129, kBarBlue = 30;
constexpr uint32_t kDepthFormat = 0x16; // Z24X8

// 4 by 4 texels of depth 0xFFFFFF in the tiled layout.
alignas(32) const uint8_t kDepthTexels[64] = {
    0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF,
    0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

// Keeping 32 bits is enough for differences, since unsigned subtraction survives a wrap: 5 -
// 0xFFFFFFFB gives 10.
uint32_t tick_now() { return uint32_t(os_get_time()); }

void bars_restart(int index) {
    if (ProcessBars* bars = ProcessBars::instance()) bars->restart(index, kBarRed, kBarGreen, kBarBlue);
}
void bars_close(int index) {
    if (ProcessBars* bars = ProcessBars::instance()) bars->close(index);
}

} // namespace

QFWDisplay* QFWDisplay::create(const GXRenderMode* mode, QKRHeap* heap, int32_t buffers, bool efb_alpha) {
    // A second call returns the existing display and ignores its arguments.
    if (g_display != nullptr) return g_display;
    // The mode can still be null after this, in which case the buffers are sized for 640 x 480.
    if (mode == nullptr && QUTVideo::instance() != nullptr) mode = QUTVideo::instance()->render_mode();
    void* memory = qkr_heap_new(sizeof(QFWDisplay), 4, nullptr);
    if (memory == nullptr) return nullptr;
    g_display = new (memory) QFWDisplay(mode, heap, buffers, efb_alpha);
    return g_display;
}

QFWDisplay* QFWDisplay::instance() { return g_display; }

void QFWDisplay::destroy() {
    if (g_display == nullptr) return;
    QFWDisplay* display = g_display;
    // Cleared before the destructor runs, so instance() doesn't return a display that is being
    // torn down.
    g_display = nullptr;
    display->~QFWDisplay();
    qkr_heap_delete(display);
}

QFWDisplay::QFWDisplay(const GXRenderMode* mode, QKRHeap* heap, int32_t buffers, bool efb_alpha)
    : mode_(mode), efb_alpha_(efb_alpha ? 1 : 0) {
    // Gives the first start_render a starting point for its duration.
    last_start_ = tick_now();
    gx_init_texture_object(&depth_texture_, kDepthTexels, 4, 4, kDepthFormat, 1, 1, false);
    gx_init_texture_object_lod(&depth_texture_, 0, 0, 0.0f, 0.0f, 0.0f, false, false, 0);
    ProcessBars* bars = ProcessBars::create();
    if (bars != nullptr) {
        for (int i = 0; i <= 3; ++i) bars->restart(i, kBarRed, kBarGreen, kBarBlue);
        bars->set_retraces(0);
        ProcessBars::time_scale() = 8.0f;
        ProcessBars::user_scale() = 10.0f;
    }
    void* set_memory = qkr_heap_new(sizeof(FrameBufferSet), 4, heap);
    // The display exists even without a buffer set, so the frame methods and both callbacks test
    // frames_ before using it.
    if (set_memory == nullptr) return;
    frames_ = new (set_memory) FrameBufferSet();
    // The set has three slots, so the count is held to 1 to 3: 0 becomes 1 and 5 becomes 3.
    frames_->count = buffers < 1 ? 1 : buffers > 3 ? 3 : buffers;
    // The width is rounded up to a multiple of 16, so 650 becomes 656, and each pixel takes 2
    // bytes. Without a mode the size is 640 * 480 * 2 = 614400.
    const uint32_t stride = mode != nullptr ? uint32_t((mode->fbWidth + 15) & ~15) : 640;
    const uint32_t size = stride * (mode != nullptr ? mode->xfbHeight : 480) * 2;
    buffer_size_ = size;
    QKRHeap* from = heap != nullptr ? heap : QKRHeap::system_heap;
    for (int32_t i = 0; i < frames_->count; ++i) {
        frames_->buffers[i] = from != nullptr ? QKRHeap::alloc_from(size, 32, from) : nullptr;
        // Records what the destructor has to free; a failed allocation leaves a null buffer that
        // isn't owned.
        frames_->owned[i] = frames_->buffers[i] != nullptr ? 1 : 0;
    }
}

QFWDisplay::~QFWDisplay() {
    gx_release_texture_object(&depth_texture_);
    if (frames_ != nullptr) {
        for (int i = 0; i < 3; ++i)
            if (frames_->owned[i]) qkr_heap_delete(frames_->buffers[i]);
        qkr_heap_delete(frames_);
    }
    if (g_display == this) g_display = nullptr;
}

// Clears by drawing one quad over the whole buffer, with the color from a TEV register and the
// depth from the small depth texture, so both are written in one pass.
void QFWDisplay::clear_screen(GXColor color) {
    const float w = float(width()), h = float(efb_height());
    Mtx44f projection;
    mtx_ortho(projection, 0.0f, h, 0.0f, w, 0.0f, 1.0f);
    pc_widescreen_projection(projection, 1);
    pc_widescreen_viewport(0.0f, 0.0f, w, h, 0.0f, 1.0f);
    gx_set_scissor(0, 0, width(), efb_height());
    Mtx34f identity;
    mtx_identity(identity);
    gx_load_position_matrix(identity, 0);
    gx_clear_vertex_descriptors();
    gx_set_vertex_descriptor(9, 1);
    gx_set_vertex_descriptor(13, 1);
    gx_set_vertex_attr_format(0, 9, 0, 2, 0);  // xy, u16
    gx_set_vertex_attr_format(0, 13, 1, 0, 0); // st, u8
    gx_set_channel_count(0);
    gx_set_channel_control(4, false, 0, 0, 0, 0, 2);
    gx_set_tex_gen_count(1);
    gx_set_tex_coord_gen_full(0, 1, 4, 60, false, 125);
    gx_load_texture_object(&depth_texture_, 0);
    gx_set_tev_stage_count(1);
    gx_set_tev_color(1, color);
    gx_set_tev_stage_sources(0, 0, 0, 255);
    gx_set_tev_color_inputs(0, 15, 15, 15, 2);
    gx_set_tev_alpha_inputs(0, 7, 7, 7, 1);
    gx_set_tev_color_op(0, 0, 0, 0, true, 0);
    gx_set_tev_alpha_op(0, 0, 0, 0, true, 0);
    gx_set_alpha_compare(7, 0, 0, 7, 0);
    gx_set_z_texture(2, kDepthFormat, 0);
    // The depth compare has to come after texturing, because the depth that counts is the one from
    // the texture.
    gx_set_z_compare_location(false);
    gx_set_blend_mode(0, 1, 0, 5);
    if (efb_alpha_) {
        // Writes a constant alpha of 0 with the quad, so the alpha channel is cleared too. The
        // constant is switched off again at the end.
        gx_set_alpha_update(true);
        gx_set_dst_alpha(true, 0);
    }
    gx_set_z_mode(true, 7, true);
    gx_set_cull_mode(2);
    GXBegin(0x80, 0, 4);
    gx_position_2u16(0, 0);
    gx_tex_coord_2u8(0, 0);
    gx_position_2u16(width(), 0);
    gx_tex_coord_2u8(1, 0);
    gx_position_2u16(width(), efb_height());
    gx_tex_coord_2u8(1, 1);
    gx_position_2u16(0, efb_height());
    gx_tex_coord_2u8(0, 1);
    GXEnd();
    // Without this, later draws would go on taking their depth from the texture.
    gx_set_z_texture(0, kDepthFormat, 0);
    gx_set_z_compare_location(true);
    if (efb_alpha_) gx_set_dst_alpha(false, 0);
}

// Only sets up the copy; the caller, or on_retrace with a single buffer, issues it.
void QFWDisplay::prepare_copy() {
    gx_set_copy_clear_values(clear_color_, clear_depth_);
    gx_set_display_copy_source(0, 0, width(), efb_height());
    const uint16_t xfb = mode_ != nullptr ? mode_->xfbHeight : 480;
    gx_set_display_copy_destination(width(), xfb);
    // Stretches the embedded buffer to the external height: 528 lines from 480 give a scale of
    // 1.1.
    gx_set_display_copy_y_scale(float(xfb) / float(efb_height()));
    vi_flush();
    if (mode_ != nullptr) gx_set_copy_filter(mode_->aa, mode_->sample_pattern, true, mode_->vfilter);
    gx_set_display_copy_gamma(gamma_);
    gx_set_display_copy_frame_to_field(frame_to_field_);
    // The copy also clears the embedded buffer, and GX clears only the channels whose writes are
    // enabled, so depth and, if used, alpha are turned on here.
    gx_set_z_mode(true, 3, true);
    if (efb_alpha_) gx_set_alpha_update(true);
}

// With no fader set, both fades return true and do nothing.
bool QFWDisplay::fade_to_clear(uint16_t frames) { return fader_ == nullptr || fader_->fade_to_clear(frames); }
bool QFWDisplay::fade_to_cover(uint16_t frames) { return fader_ == nullptr || fader_->fade_to_cover(frames); }

void QFWDisplay::point_direct_print(int32_t index) {
    if (index < 0 || index > 2 || frames_->buffers[index] == nullptr) return;
    if (DirectPrint* direct = DirectPrint::instance())
        direct->set_buffer(frames_->buffers[index], width(), efb_height());
}

// Gives the time left before a retrace as a share of the frame duration, from 0 to 1. With period
// 100, duration 80 and 30 ticks since the retrace, twice is 160, the next multiple is 200, and 200
// - 30 - 160 = 10 gives 0.125. With 50 ticks the rest is -10, which wraps to 90, and 90 / 80 is
// cut to 1.
float QFWDisplay::compute_frame_load(uint32_t period, uint32_t duration, uint32_t since_retrace) {
    // Both values are divisors below.
    if (period == 0 || duration == 0) return 0.0f;
    const int64_t twice = 2 * int64_t(duration);
    const int64_t multiple = (twice + period - 1) / period * period;
    int64_t left = multiple - int64_t(since_retrace) - twice;
    if (left < 0) left += period;
    const float load = float(left) / float(duration);
    return load > 1.0f ? 1.0f : load;
}

void QFWDisplay::start_render() {
    bars_close(4);
    bars_restart(4);
    bars_restart(0);
    const uint32_t now = tick_now();
    // The time from one start to the next, so it covers the whole previous frame. It is taken even
    // when there are no buffers.
    duration_ = now - last_start_;
    last_start_ = now;
    since_retrace_ = now - QUTVideo::last_retrace_tick();
    bars_close(0);
    bars_restart(1);
    if (frames_ == nullptr) return;
    FrameBufferSet& f = *frames_;
    switch (f.count) {
    case 1: {
        // State 2 is left by on_retrace after its copy step, and that copy clears the embedded
        // buffer, so the quad is needed only after other states.
        const int32_t previous = f.state;
        f.state = 1;
        if (previous != 2) clear_screen({0, 0, 0, 255});
        f.drawing = first_drawing_;
        break;
    }
    case 2:
        // The last copied buffer isn't on screen yet, so the other one still is, and copying now
        // would overwrite it. The frame is given up: the embedded buffer is cleared and drawing
        // keeps its index.
        if (f.display != f.shown) {
            clear_screen({0, 0, 0, 255});
            if (f.drawing < 0) f.drawing = 0;
            break;
        }
        // With two buffers the previous frame is copied here, at the start of the next one, as
        // finish_render makes no copy for this count.
        if (f.drawing >= 0) {
            prepare_copy();
            gx_copy_display(f.buffers[f.drawing], true);
            gx_draw_done();
            QUTVideo::set_draw_done_outstanding(false);
            point_direct_print(f.drawing);
        }
        f.display = f.drawing;
        // Swaps 0 and 1, and starts at 0 when nothing has been drawn.
        f.drawing = f.drawing < 0 ? 0 : int16_t(f.drawing ^ 1);
        break;
    default:
        if (f.drawing >= 0) point_direct_print(f.drawing);
        f.display = f.drawing;
        // Moves on to a buffer that is neither the one just finished nor the one on screen. With
        // drawing 2 and shown 0, 0 is skipped and 1 is taken; a first value of -1 gives 0.
        do f.drawing = int16_t((f.drawing + 1) % 3);
        while (f.drawing == f.shown);
        break;
    }
    gx_invalidate_vertex_cache();
    gx_invalidate_texture_cache();
    const bool aa = mode_ != nullptr && mode_->aa != 0;
    // Antialiasing is decided first, then alpha. Both of those GX formats hold fewer than 8 bits
    // per color channel, so dithering is turned on with them.
    GXSetPixelFmt(aa ? 2 : efb_alpha_ ? 1 : 0, 0);
    gx_set_dither(aa || efb_alpha_);
}

void QFWDisplay::finish_render() {
    const QUTVideo* video = QUTVideo::instance();
    const GXRenderMode* mode = video != nullptr ? video->render_mode() : mode_;
    const float w = mode != nullptr ? mode->fbWidth : 640.0f, h = mode != nullptr ? mode->efbHeight : 480.0f;
    Q2DOrthoGraph graph(0.0f, 0.0f, w, h, -1.0f, 1.0f);
    if (fader_ != nullptr) {
        graph.apply_viewport();
        fader_->frame_step();
    }
    if (OverlayPrinter* overlay = OverlayPrinter::instance()) overlay->draw();
    if (ConsoleManager* consoles = ConsoleManager::instance()) consoles->draw_all();
    // Applied again so that the bars don't depend on the viewport that the overlay and the
    // consoles leave behind.
    graph.apply_viewport();
    if (ProcessBars* bars = ProcessBars::instance()) bars->draw(mode);
    gx_flush_dirty_state();
    if (frames_ != nullptr && frames_->drawing >= 0) {
        // A single buffer only gets its copy prepared, and on_retrace carries it out. Three
        // buffers are copied at once, because drawing is never the one on screen.
        if (frames_->count == 1) {
            prepare_copy();
            gx_draw_done();
            gx_flush();
            frames_->display = frames_->drawing;
        } else if (frames_->count == 3) {
            prepare_copy();
            gx_copy_display(frames_->buffers[frames_->drawing], true);
            gx_pixel_mode_sync();
        }
    }
    bars_restart(2);
    frame_load_ = compute_frame_load(QUTVideo::ticks_between_retraces(), duration_, since_retrace_);
}

void QFWDisplay::finish_frame() {
    bars_close(2);
    bars_restart(3);
    // With a single buffer, finish_render has already waited for the drawing.
    if (frames_ != nullptr && frames_->count >= 2) {
        gx_draw_done();
        gx_flush();
    }
    bars_close(3);
    bars_close(1);
    const uint32_t count = vi_get_retrace_count();
    // The first frame has no earlier count to compare with, so it reports 0 retraces.
    if (!measured_) {
        last_retrace_count_ = count;
        measured_ = true;
    }
    if (ProcessBars* bars = ProcessBars::instance()) bars->set_retraces(count - last_retrace_count_);
    last_retrace_count_ = count;
}

void QFWDisplay::on_retrace(bool draw_done_outstanding) {
    if (frames_ == nullptr) return;
    // Direct printing follows the buffer chosen at an earlier retrace, before this one picks the
    // next.
    if (pending_direct_ != nullptr) {
        if (DirectPrint* direct = DirectPrint::instance()) direct->set_buffer(pending_direct_, width(), efb_height());
    }
    FrameBufferSet& f = *frames_;
    if (f.count >= 2) {
        // The drawing isn't finished, so the buffer on screen stays for another retrace.
        if (draw_done_outstanding) return;
        f.shown = f.display;
        if (f.shown >= 0 && f.buffers[f.shown] != nullptr) {
            pending_direct_ = f.buffers[f.shown];
            vi_set_next_frame_buffer(f.buffers[f.shown]);
        }
    } else if (f.state == 1 && !draw_done_outstanding) {
        // The only external buffer is also the one on screen, so the copy waits for the retrace.
        // State 2 then tells start_render that the copy step is done.
        if (f.display >= 0 && f.buffers[f.display] != nullptr) {
            gx_copy_display(f.buffers[f.display], true);
            gx_flush();
            pending_direct_ = f.buffers[f.display];
        }
        f.state = 2;
    }
}

void QFWDisplay::on_draw_done() {
    if (frames_ == nullptr || frames_->count != 1 || frames_->state != 1) return;
    // State 0 keeps on_retrace from copying this frame and makes the next start_render clear with
    // the quad.
    frames_->state = 0;
    if (frames_->display >= 0 && frames_->buffers[frames_->display] != nullptr)
        vi_set_next_frame_buffer(frames_->buffers[frames_->display]);
}
