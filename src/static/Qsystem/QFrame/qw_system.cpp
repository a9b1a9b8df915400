/*
 * Starts the engine, brackets each game frame and chooses the video mode. QW_InitSystem fills the
 * shared set-up parameters and calls engine_init, which builds the heaps first because the later
 * objects take their memory from them; the display, projection and fader follow. The mode setters
 * store a flag in g_screen and go through QW_ApplyVideoMode, which derives both rectangle and
 * render mode from the flags. QW_BeginFrame and QW_EndFrame wrap the drawing and consult the
 * installed hooks. QW_Shutdown releases the display, fader and projection but leaves the heaps,
 * font and system console in place.
 */
#include "static/Qsystem/QFrame/qw_system.h"

#include "static/Qsystem/QDisplay/QUTGraphFifo.h"

#include <new>

#include "console/os/memory.h"
#include "console/os/retrace.h"
#include "console/os/system_calls.h"
#include "console/os/thread.h"
#include "console/os/time_base.h"
#include "static/Qsystem/QDisplay/QFWDisplay.h"
#include "static/Qsystem/QDisplay/QUTVideo.h"
#include "static/Qsystem/QDraw/DirectPrint.h"
#include "static/Qsystem/QDraw/OverlayPrinter.h"
#include "static/Qsystem/QDraw/ProcessBars.h"
#include "static/Qsystem/QDraw/Q2DGraph.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "static/Qsystem/QDraw/QUTFader.h"
#include "static/Qsystem/QDraw/QUTFont.h"
#include "static/Qsystem/QException/QUTException.h"
#include "static/Qsystem/QKernel/QKRAram.h"
#include "static/Qsystem/QKernel/QKRExpHeap.h"
#include "static/Qsystem/QKernel/QKRThread.h"
#include "static/Qsystem/QPad/QUTGamePad.h"
#include "static/Qsystem/qw_archives.h"

namespace {

// Starts from a zeroed record and fills in what the modes share: 640 pixels of frame buffer width
// and 480 lines of display height. Just the arguments differ between modes.
constexpr GXRenderMode make_mode(uint32_t tv, uint16_t efb, uint16_t xfb, uint16_t vi_x, uint16_t vi_width,
                                 uint32_t xfb_mode, bool soft_filter) {
    GXRenderMode m{};
    m.viTVmode = tv;
    m.fbWidth = 640;
    m.efbHeight = efb;
    m.xfbHeight = xfb;
    m.viXOrigin = vi_x;
    m.viYOrigin = 0;
    m.viWidth = vi_width;
    m.viHeight = 480;
    m.xFBmode = xfb_mode;
    m.field_rendering = 0;
    m.aa = 0;
    for (auto& sample : m.sample_pattern) sample[0] = sample[1] = 6;
    // Both filters add up to 64, so picture brightness stays the same: 8+8+10+12+10+8+8 and
    // 21+22+21. The soft one blends in neighbouring lines more strongly, which reduces interlace
    // flicker. Keep the sum when changing a weight.
    const uint8_t soft[7] = {8, 8, 10, 12, 10, 8, 8}, sharp[7] = {0, 0, 21, 22, 21, 0, 0};
    for (int i = 0; i < 7; ++i) m.vfilter[i] = soft_filter ? soft[i] : sharp[i];
    return m;
}

constexpr uint32_t kTvInterlaced = 0, kTvNonInterlaced = 1, kTvProgressive = 2;
constexpr uint32_t kXfbSingle = 0, kXfbDouble = 1;
// At 40500 ticks per millisecond, 16 ms gives 16 * 40500 = 648000.
constexpr int64_t kPadReadInterval = 648000; // 16 ms of OS ticks

// Written by the setters and QW_ApplyVideoMode, and by the frame bracket for frame_active; outside
// code gets a const reference.
QWScreenState g_screen;
QWFrameHooks g_hooks;
int64_t g_last_pad_read = 0;
int64_t (*g_clock)() = nullptr;
QFWDisplay* g_display = nullptr;
QUTFader* g_fader = nullptr;
Q2DOrthoGraph* g_ortho = nullptr;
QUTConsole* g_system_console = nullptr;
QUTResFont* g_font = nullptr;

int64_t now() { return g_clock != nullptr ? g_clock() : os_get_time(); }
// A missing hook counts as running, so without hooks frames are not held back.
bool running() { return g_hooks.running == nullptr || g_hooks.running() != 0; }

// Stores a flag byte; true when it changed.
bool store_flag(uint8_t& flag, int32_t value) {
    // Any non-zero value becomes 1 before the comparison, so passing 5 when the flag is already 1
    // is no change.
    const uint8_t v = value != 0 ? 1 : 0;
    if (v == flag) return false;
    flag = v;
    return true;
}

} // namespace

// The horizontal origin centres the picture in a 720-pixel line: 40 + 640 + 40 here, 30 + 660 + 30
// in the records below.
const GXRenderMode kRenderModeDefault = make_mode(kTvInterlaced, 480, 480, 40, 640, kXfbDouble, true);
const GXRenderMode kRenderModeLowResField = make_mode(kTvNonInterlaced, 240, 240, 30, 660, kXfbSingle, false);
// Renders 240 lines but copies them out to 480, so each rendered line covers two lines of the
// external buffer.
const GXRenderMode kRenderModeLowResProgressive = make_mode(kTvProgressive, 240, 480, 30, 660, kXfbSingle, false);
const GXRenderMode kRenderModeLowResInterlaced = make_mode(kTvInterlaced, 240, 480, 30, 660, kXfbDouble, true);
const GXRenderMode kRenderModeFullInterlaced = make_mode(kTvInterlaced, 480, 480, 30, 660, kXfbDouble, true);
const GXRenderMode kRenderModeFullProgressive = make_mode(kTvProgressive, 480, 480, 30, 660, kXfbSingle, false);

// The record is built on the first call and shared from then on. Callers receive a mutable
// reference, and edits count if made before engine_init reads them.
EngineSetupParams& engine_setup_params() {
    static EngineSetupParams params{.system_font = system_font_buffer, .render_mode = &kRenderModeDefault};
    return params;
}

// The hooks are copied, so the caller's struct need not stay alive, but the functions it points to
// must.
void qw_set_frame_hooks(const QWFrameHooks& hooks) { g_hooks = hooks; }
const QWScreenState& qw_screen_state() { return g_screen; }
QFWDisplay* qw_display() { return g_display; }
QUTFader* qw_fader() { return g_fader; }
Q2DOrthoGraph* qw_ortho() { return g_ortho; }
QUTConsole* qw_system_console() { return g_system_console; }
void qw_set_clock(int64_t (*clock)()) { g_clock = clock; }

// Clears the state and the pad timer but keeps the pointers to the display, fader, projection,
// console and font, so objects already made stay in use.
void qw_reset_for_testing() {
    g_screen = QWScreenState{};
    g_hooks = QWFrameHooks{};
    g_last_pad_read = 0;
    g_clock = nullptr;
}

// The system heap is carved out of the root heap, so the root has to come first. The new heap
// becomes both system and current heap.
void engine_first_init() {
    const EngineSetupParams& p = engine_setup_params();
    os_init();
    QKRExpHeap* root = QKRExpHeap::create_root(p.os_heap_count, 0);
    QKRExpHeap* system = QKRExpHeap::create(static_cast<uint32_t>(p.system_heap_size), root, 0);
    if (system == nullptr) OSPanic(__FILE__, __LINE__, ":::cannot create the system heap\n");
    QKRHeap::become_system_heap(system);
    QKRHeap::become_current_heap(system);
}

void engine_init() {
    const EngineSetupParams& p = engine_setup_params();
    // An existing root heap is kept, and then neither the heap count nor the system heap size is
    // used.
    if (QKRHeap::root_heap == nullptr) engine_first_init();
    // A root heap made by someone else without a system heap: the root serves as both.
    if (QKRHeap::system_heap == nullptr) QKRHeap::become_system_heap(QKRHeap::root_heap);
    // Has to follow the system heap choice, because that heap is the fallback.
    if (QKRHeap::current_heap == nullptr) QKRHeap::become_current_heap(QKRHeap::system_heap);
    if (QKRAram::instance == nullptr)
        QKRAram::create(static_cast<uint32_t>(p.aram_sound_size), p.aram_graph_size, p.aram_stream_priority,
                        p.decomp_priority, p.aram_priority);
    // Wraps the thread that calls engine_init, once per program run. If the allocation fails the
    // pointer stays null and the next call tries again.
    static QKRThread* system_thread = nullptr;
    if (system_thread == nullptr) {
        void* memory = qkr_heap_new(sizeof(QKRThread), 8, QKRHeap::system_heap);
        if (memory != nullptr) system_thread = ::new (memory) QKRThread(os_get_current_thread(), 4);
    }
    QUTVideo::create(p.render_mode);
    if (QUTGraphFifo::current() == nullptr) QUTGraphFifo::create(static_cast<uint32_t>(p.fifo_size));
    QUTGamePad::init_pads();
    // Made before the exception handler, which takes it as its argument.
    DirectPrint* direct = DirectPrint::create();
    QUTException::create(direct);

    if (g_font == nullptr) {
        void* memory = qkr_heap_new(sizeof(QUTResFont), 4, nullptr);
        if (memory != nullptr) g_font = ::new (memory) QUTResFont(p.system_font, nullptr, kSystemFontSize);
    }
    QUTResFont* font = g_font;
    if (OverlayPrinter* overlay = OverlayPrinter::create(font, nullptr)) overlay->set_font(font);
    ConsoleManager* consoles = ConsoleManager::create(nullptr);

    // The assignment inside the condition means the block runs just once, after a successful
    // creation. A repeated engine_init therefore leaves a console that the game has since moved or
    // shown as it is.
    if (g_system_console == nullptr && (g_system_console = QUTConsole::create(60, 200, nullptr)) != nullptr) {
        QUTConsole* c = g_system_console;
        c->set_font(font);
        // Without a valid font both sizes are 0, and so are the character width and line height
        // set below.
        const float font_width = font != nullptr && font->valid() ? float(font->width()) : 0.0f;
        const float font_height = font != nullptr && font->valid() ? float(font->height()) : 0.0f;
        // Narrows the spacing to 85 percent of the font width: a 20-pixel font advances 17.
        c->set_char_width(font_width * 0.85f);
        // A mode with 240 lines gets half the line height and a top margin of 25 instead of 50,
        // because its lines appear twice as tall. A null mode counts as not tall.
        const bool tall = p.render_mode != nullptr && p.render_mode->efbHeight >= 300;
        c->set_line_height(tall ? font_height : font_height * 0.5f);
        c->set_position(20, tall ? 50 : 25);
        c->set_visible_lines(25);
        c->set_visible(false);
        c->set_output_flags(3);
        if (consoles != nullptr) consoles->add(c);
        qsu_set_report_console(c);
        qsu_set_print_console(c);
    }
    if (QUTException::console() == nullptr) {
        void* buffer = qkr_heap_new(p.exception_console_size, 4, QKRHeap::system_heap);
        if (buffer != nullptr) QUTException::create_console(buffer, p.exception_console_size);
    }
}

extern "C" {

// The parameters must be written before engine_init reads them; earlier values in these five
// fields are lost.
void QW_InitSystem(void) {
    EngineSetupParams& p = engine_setup_params();
    const int32_t system_heap_size = 0x2000000;
    p.os_heap_count = 1;
    p.system_heap_size = system_heap_size;
    p.fifo_size = 0x10001;
    // The two sizes total 0xEB3780, which is under the console's 16 MB (0x1000000) of ARAM. Check
    // that sum when enlarging either.
    const int32_t sound = 0x810000, graph = 0x6A3780;
    OSReport("soundAramSize=%08x graphAramSize=%08x totalAramSize=%08x\n", static_cast<uint32_t>(sound),
             static_cast<uint32_t>(graph), static_cast<uint32_t>(sound + graph));
    p.aram_sound_size = sound;
    p.aram_graph_size = graph;
    engine_init();
    QKRHeap* system = QKRHeap::system_heap;
    // Group 1 applies while the display, projection and fader are made; the call at the end
    // switches to 2. Where a new creation is placed decides which group is in force.
    system->set_group(1);

    if (QUTConsole* console = g_system_console) {
        console->set_output_flags(3);
        console->set_position(32, 42);
    }
    g_display = QFWDisplay::create(p.render_mode, system, 2, true);
    if (ProcessBars* bars = ProcessBars::instance()) {
        bars->show_time_bars(false);
        bars->show_heap_bar(false);
    }
    if (g_ortho == nullptr) {
        void* memory = qkr_heap_new(sizeof(Q2DOrthoGraph), 4, nullptr);
        if (memory != nullptr) g_ortho = ::new (memory) Q2DOrthoGraph();
    }
    // Prefers the mode the video object really holds, so that the fader covers its whole frame
    // buffer, 640 by 480 with the default mode.
    const GXRenderMode* mode = QUTVideo::instance() != nullptr ? QUTVideo::instance()->render_mode() : p.render_mode;
    if (g_fader == nullptr) {
        void* memory = qkr_heap_new(sizeof(QUTFader), 4, nullptr);
        if (memory != nullptr)
            g_fader = ::new (memory) QUTFader(0.0f, 0.0f, mode->fbWidth, mode->efbHeight, GXColor{0, 0, 0, 0});
    }
    if (g_display != nullptr) {
        g_display->set_fader(g_fader);
        g_display->set_clear_color(GXColor{0, 0, 0, 0});
        g_display->set_frame_to_field(0);
    }
    QW_SetFrameRect(20, 6, 598, 464);
    // On a first start this flag changes from 0 to 1, so the mode is applied at once and the
    // rectangle just stored is replaced by 0, 0, 640, 480.
    QW_SetFullFrame(1);
    system->set_group(2);
}

// The display goes before the fader it was given. Pointers are cleared so that a later
// QW_InitSystem builds new objects.
void QW_Shutdown(void) {
    QW_ShutdownArchives();
    QFWDisplay::destroy();
    g_display = nullptr;
    qkr_delete_object(g_fader);
    g_fader = nullptr;
    if (g_ortho != nullptr) {
        // Placement new built this object in heap memory, so the destructor is called by hand
        // before the memory is returned.
        g_ortho->~Q2DOrthoGraph();
        qkr_heap_delete(g_ortho);
        g_ortho = nullptr;
    }
}

void QW_BeginFrame(void) {
    // Asks the begin hook repeatedly without pausing here, so any waiting has to happen inside the
    // hook.
    while (running()) {
        if (g_hooks.begin == nullptr || g_hooks.begin()) break;
    }
    // Asked again because the loop also ends when running turns false, and the begin hook may
    // itself have changed it. Callers can see from frame_active whether a frame was opened.
    g_screen.frame_active = running() ? 1 : 0;
    if (!g_screen.frame_active) return;
    vi_wait_for_retrace();
    QFWDisplay* display = QFWDisplay::instance();
    if (display == nullptr) return;
    // Completes the previous frame before rendering of the new one starts.
    display->finish_frame();
    display->start_render();
    if (g_ortho != nullptr) {
        // Read from the display on each frame, so one drawing unit stays one pixel after a change
        // of its size.
        g_ortho->set_ortho(Q2DBox{0.0f, 0.0f, float(display->width()), float(display->efb_height())}, -1.0f, 1.0f);
        g_ortho->apply_viewport();
    }
}

// Rendering is finished before the end hook runs, so the hook sees a completed frame.
void QW_EndFrame(void) {
    if (QFWDisplay* display = QFWDisplay::instance()) display->finish_render();
    if (g_hooks.end != nullptr) g_hooks.end();
    g_screen.frame_active = 0;
}

// The flag is stored before the mode is chosen from it. An unchanged flag skips the retrace wait
// and the mode switch.
void QW_SetLowResScreen(int32_t flag) {
    if (store_flag(g_screen.low_res, flag)) QW_ApplyVideoMode();
}
void QW_SetFieldScreen(int32_t flag) {
    if (store_flag(g_screen.field, flag)) QW_ApplyVideoMode();
}
void QW_SetRenderModeVariant(int32_t flag) {
    if (store_flag(g_screen.variant, flag)) QW_ApplyVideoMode();
}
// Affects the rectangle just outside low resolution; with low_res set, a change applies the same
// choice again.
void QW_SetFullFrame(int32_t flag) {
    if (store_flag(g_screen.full_frame, flag)) QW_ApplyVideoMode();
}

void QW_SetFrameRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Narrowing happens before comparing as well as storing, so equal stored values compare equal.
    // Values wrap: -1 becomes 65535.
    const auto u16 = [](int32_t v) { return static_cast<uint16_t>(v); };
    if (u16(x) == g_screen.x && u16(y) == g_screen.y && u16(width) == g_screen.width && u16(height) == g_screen.height)
        return;
    // This rectangle lasts until the next QW_ApplyVideoMode, which overwrites all four numbers.
    g_screen.x = u16(x);
    g_screen.y = u16(y);
    g_screen.width = u16(width);
    g_screen.height = u16(height);
    g_screen.rect_pending = 1;
}

void QW_ApplyVideoMode(void) {
    struct Choice {
        uint16_t x, y, width, height;
        const GXRenderMode* mode;
    };
    Choice c;
    const bool variant = g_screen.variant != 0;
    if (g_screen.low_res) {
        if (g_screen.field && !variant) {
            // Field without variant. The rectangle ends at the last of the 240 lines: 8 + 232. In
            // the two cases below, 16 + 464 reaches 480.
            c = {32, 8, 256, 232, &kRenderModeLowResField};
        } else if (g_screen.field || variant) {
            // Field without variant is already handled, so this case amounts to variant being set,
            // whatever field is.
            c = {32, 16, 256, 464, &kRenderModeLowResProgressive};
        } else {
            c = {32, 16, 256, 464, &kRenderModeLowResInterlaced};
        }
    } else {
        // The field flag plays no part at full resolution.
        const GXRenderMode* mode = variant ? &kRenderModeFullProgressive : &kRenderModeFullInterlaced;
        c = g_screen.full_frame ? Choice{0, 0, 640, 480, mode} : Choice{20, 6, 598, 464, mode};
    }
    g_screen.x = c.x;
    g_screen.y = c.y;
    g_screen.width = c.width;
    g_screen.height = c.height;
    g_screen.mode = c.mode;
    // Waits for the vertical blank so that the mode does not switch in the middle of a displayed
    // picture.
    vi_wait_for_retrace();
    if (QUTVideo* video = QUTVideo::instance()) video->set_render_mode(c.mode);
    // The VI pan call that would take the pending rectangle has no effect on this system.
}

void QW_ReadPadsThrottled(void) {
    const int64_t t = now();
    // With a last read at 1000000, time 1648000 is still too early and 1648001 reads. The second
    // test covers a clock that jumped back, for instance after qw_set_clock; without it, reads
    // would stop until the clock caught up.
    if (t > g_last_pad_read + kPadReadInterval || t < g_last_pad_read) {
        g_last_pad_read = t;
        QUTGamePad::read_all();
    }
}

} // extern "C"
