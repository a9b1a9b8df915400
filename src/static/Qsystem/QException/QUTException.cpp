/*
 * Carries a processor error from a handler to a dedicated thread and turns it into an on-screen
 * report. The handler fills one static message and sends its address; the thread finds a frame
 * buffer, runs the user callback, turns interrupts off and writes the text. The console, callbacks
 * and map names are file-level state shared by the static methods. Callbacks must be set after
 * create(), because the constructor clears them, and create_console() must have succeeded before
 * an error, because report() returns at once without a console. Map lookup is separate and works
 * without the thread.
 */
#include "static/Qsystem/QException/QUTException.h"

#include <cstring>
#include <new>

#include "console/gx/gx_render_mode.h"
#include "console/os/memory.h"
#include "console/os/system_calls.h"
#include "console/os/time_base.h"
#include "static/Qsystem/QDraw/DirectPrint.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "static/Qsystem/QException/MapFileReader.h"
#include "static/Qsystem/QPad/QUTGamePad.h"

extern "C" void vi_configure(const GXRenderMode* mode);

namespace {

// A node in the list of map names, kept in order of registration. It holds the pointer it was
// given, so the text must live as long as the list.
struct MapName {
    MapName* next;
    const char* name;
};

QUTException* g_exception = nullptr;
QUTConsole* g_console = nullptr;
QUTExceptionCallback g_user_callback = nullptr, g_report_callback = nullptr;
MapName* g_maps = nullptr;
uint32_t g_msr = 0, g_fpscr = 0;

struct ErrorMessage {
    QUTExceptionCallback callback;
    uint16_t kind;
    void* context;
    uint32_t dsisr, dar;
};
// The handler passes this address to the thread, so the message has to outlive the handler's call.
// A second error overwrites the same slot.
ErrorMessage g_message;
// Per pad, the OS time since which its reset combination is held (0: not held).
int64_t g_reset_since[4] = {};

// The exception's own render mode: NTSC interlaced 640 x 480.
const GXRenderMode kExceptionMode = {
    0,
    640,
    480,
    480,
    40,
    0,
    640,
    480,
    1,
    0,
    0,
    {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
    {0, 0, 21, 22, 21, 0, 0},
};
// The record below the fallback frame buffer.
struct FallbackFrame {
    uint32_t address;
    uint16_t width, height;
    uint32_t size;
    uint8_t spare[20];
};
static_assert(sizeof(FallbackFrame) == 32);

constexpr const char* kKindNames[16] = {
    "SYSTEM RESET",
    "MACHINE CHECK",
    "DSI",
    "ISI",
    "EXTERNAL INTERRUPT",
    "ALIGNMENT",
    "PROGRAM",
    "FLOATING POINT",
    "DECREMENTER",
    "SYSTEM CALL",
    "TRACE",
    "PERFORMACE MONITOR",
    "BREAK POINT",
    "SYSTEM INTERRUPT",
    "THERMAL INTERRUPT",
    "PROTECTION",
};
constexpr uint16_t kHandledKinds[5] = {2, 3, 6, 5, 15};

void error_handler(uint16_t kind, void* context, uint32_t dsisr, uint32_t dar) {
    g_msr = g_fpscr = 0;
    // The handler for this kind is removed first, so a repeat of the same error while the report
    // runs does not come back here.
    os_set_error_handler(kind, nullptr);
    if (kind == 15)
        for (uint32_t channel = 0; channel < 4; ++channel) os_protect_range(channel, nullptr, 0, 0);
    g_message = {g_user_callback, kind, context, dsisr, dar};
    if (g_exception != nullptr) g_exception->send_message(&g_message, 1);
}

} // namespace

QUTException* QUTException::create(DirectPrint* direct) {
    if (g_exception == nullptr) {
        void* memory = qkr_heap_new(sizeof(QUTException), 8, QKRHeap::system_heap);
        if (memory == nullptr) return nullptr;
        // A later create() returns this object and ignores its own direct argument. The pointer is
        // set before the thread resumes, because error_handler() sends through it.
        g_exception = new (memory) QUTException(direct);
        g_exception->resume();
    }
    return g_exception;
}

QUTException* QUTException::instance() { return g_exception; }

void QUTException::destroy() {
    if (g_exception == nullptr) return;
    QUTException* e = g_exception;
    e->~QUTException();
    qkr_heap_delete(e);
}

QUTException::QUTException(DirectPrint* direct) : QKRThread(16384, 16, 0), direct_(direct) {
    for (uint16_t kind : kHandledKinds) os_set_error_handler(kind, error_handler);
    g_user_callback = g_report_callback = nullptr;
}

QUTException::~QUTException() {
    stop();
    for (uint16_t kind : kHandledKinds) os_set_error_handler(kind, nullptr);
    if (g_exception == this) g_exception = nullptr;
}

QUTConsole* QUTException::create_console(void* memory, uint32_t size) {
    // The console is built inside the caller's memory, which has to stay valid while g_console
    // points to it. On failure g_console keeps its earlier value.
    if (memory == nullptr || size == 0 || size < QUTConsole::header_size() + 52) return nullptr;
    QUTConsole* c = QUTConsole::create_in_place(50, memory, size);
    if (c == nullptr) return nullptr;
    if (ConsoleManager* m = ConsoleManager::instance()) m->set_direct_console(c);
    c->set_char_width(10.0f);
    c->set_line_height(6.0f);
    c->set_position(15, 26);
    c->set_visible_lines(23);
    c->set_visible(true);
    c->set_output_flags(3);
    g_console = c;
    return c;
}

QUTConsole* QUTException::console() { return g_console; }

void QUTException::set_map_file(const char* name) {
    if (name == nullptr) return;
    for (MapName* m = g_maps; m != nullptr; m = m->next)
        if (std::strcmp(m->name, name) == 0) return;
    void* memory = qkr_heap_new(sizeof(MapName), 4, nullptr);
    if (memory == nullptr) return;
    // The new node goes in through the last next pointer, or through g_maps itself when the list
    // is empty. The order matters, because query_map_address() reads only the first name.
    MapName** link = &g_maps;
    while (*link != nullptr) link = &(*link)->next;
    *link = new (memory) MapName{nullptr, name};
}

uint32_t QUTException::map_file_count() {
    uint32_t n = 0;
    for (MapName* m = g_maps; m != nullptr; m = m->next) ++n;
    return n;
}

QUTExceptionCallback QUTException::set_user_callback(QUTExceptionCallback callback) {
    QUTExceptionCallback old = g_user_callback;
    g_user_callback = callback;
    return old;
}

QUTExceptionCallback QUTException::set_report_callback(QUTExceptionCallback callback) {
    QUTExceptionCallback old = g_report_callback;
    g_report_callback = callback;
    return old;
}

const char* QUTException::kind_name(uint16_t kind) { return kind < 16 ? kKindNames[kind] : "UNKNOWN"; }

void QUTException::wait(int32_t ms) {
    if (ms <= 0) return;
    const int64_t start = os_get_time();
    // A millisecond is 40500 ticks, so 10 ms last until 405000 ticks have passed. Polling the
    // clock needs no interrupt, which matters because report() waits here with interrupts
    // disabled.
    while ((os_get_time() - start) / 40500 < ms) {}
}

void* QUTException::thread_body() {
    OSMessage message;
    while (receive_message(&message, 1)) {
        auto* m = static_cast<ErrorMessage*>(message);
        if (direct_ != nullptr) frame_memory_ = uint32_t(reinterpret_cast<uintptr_t>(direct_->buffer()));
        // The fallback comes before the callback and the report, since report() gives up without a
        // buffer. On success it also replaces the address just stored in frame_memory_.
        if (direct_ != nullptr && direct_->buffer() == nullptr) make_fallback_frame_buffer();
        if (m->callback != nullptr) m->callback(m->kind, m->context, m->dsisr, m->dar);
        os_disable_interrupts();
        report(m->kind, m->context, m->dsisr, m->dar);
    }
    return nullptr;
}

bool QUTException::make_fallback_frame_buffer() {
    if (direct_ == nullptr) return false;
    const GXRenderMode& mode = kExceptionMode;
    // The width is rounded up to a multiple of 16 and each pixel takes 2 bytes: 640 * 480 * 2
    // gives 614400 bytes.
    const uintptr_t size = uintptr_t((mode.fbWidth + 15) & ~15) * mode.xfbHeight * 2;
    const auto lo = reinterpret_cast<uintptr_t>(os_get_arena_lo());
    const auto hi = reinterpret_cast<uintptr_t>(os_get_arena_hi());
    // Besides the picture this asks for 32 bytes for the record and 32 to cover the rounding down,
    // 614464 in all. The hi < lo test comes first because the unsigned difference would otherwise
    // wrap to a huge size.
    if (lo == 0 || hi < lo || hi - lo < size + sizeof(FallbackFrame) + 32) return false;
    // With hi at 0x81700010 the buffer starts at 0x8166A000 and the record at 0x81669FE0.
    const uintptr_t start = (hi - size) & ~uintptr_t(31);
    auto* record = reinterpret_cast<FallbackFrame*>(start - sizeof(FallbackFrame));
    *record = FallbackFrame{uint32_t(start), mode.fbWidth, mode.xfbHeight, uint32_t(size), {}};
    // Direct print draws into the buffer itself, so that the record stays intact.
    direct_->set_buffer(reinterpret_cast<void*>(start), mode.fbWidth, mode.efbHeight);
    vi_configure(&mode);
    frame_memory_ = uint32_t(start);
    return true;
}

std::string QUTException::module_map_file(const char* module_path) {
    if (module_path == nullptr) return {};
    const char* base = std::strrchr(module_path, '\\');
    base = base != nullptr ? base + 1 : module_path;
    std::string name;
    for (const char* c = base; *c != '\0' && *c != '.' && name.size() < 32; ++c) name += *c;
    return name + ".map";
}

bool QUTException::query_map_address(uint32_t address, bool newline) {
    if (address < 0x80000000u || address >= 0x83000000u) return false;
    std::string text;
    bool found;
    OSModuleMatch module{};
    if (os_search_module(address, &module)) {
        // The module's own section number limits this search; the fallback below passes -1, which
        // accepts symbols of any section.
        found = map_file_lookup(module_map_file(module.path).c_str(), address, int32_t(module.section), newline, &text);
    } else {
        if (g_maps == nullptr) return false;
        found = map_file_lookup(g_maps->name, address, -1, newline, &text);
    }
    if (!text.empty()) {
        if (g_console != nullptr)
            g_console->print(text.c_str());
        else
            OSReport("%s", text.c_str());
    }
    return found;
}

void QUTException::draw() {
    if (ConsoleManager* m = ConsoleManager::instance()) m->direct_draw(true);
}

// Needs a console, which report() has checked. Each block is drawn and followed by a wait, so the
// blocks appear one after another. The default sections_ value of 255 has all four section bits
// set.
void QUTException::write_sections(uint16_t kind, void* context, uint32_t dsisr, uint32_t dar) {
    QUTConsole* c = g_console;
    c->printf("CONTEXT:%08XH  (%s EXCEPTION)\n", uint32_t(reinterpret_cast<uintptr_t>(context)), kind_name(kind));
    c->print("Native host CPU status registers unavailable.\n");
    c->printf("DSISR:  %08XH   DAR: %08XH\n", dsisr, dar);
    draw();
    wait(first_wait_);
    if (sections_ & kGpr) {
        c->print("-------------------------------- GPR\n");
        c->print("Native host register context unavailable.\n");
        draw();
        wait(first_wait_);
    }
    if (sections_ & kGprMap) {
        c->print("-------------------------------- GPRMAP\n");
        c->print("Native host register map unavailable.\n");
        draw();
        wait(first_wait_);
    }
    if (sections_ & kFpr) {
        c->print("-------------------------------- FPR\n");
        c->print("Native host register context unavailable.\n");
        c->printf(" MSR:%08XH\t FPSCR:%08XH\n", g_msr, g_fpscr);
        draw();
        wait(first_wait_);
    }
    if (sections_ & kTrace) {
        c->print("-------------------------------- TRACE\n");
        c->print("Native host stack context unavailable.\n");
        draw();
        wait(second_wait_);
    }
    c->print("--------------------------------\n");
    draw();
}

void QUTException::report(uint16_t kind, void* context, uint32_t dsisr, uint32_t dar) {
    // Taken once, before the passes: with a pad there is one pass and then scrolling by hand,
    // while without one the loop below goes on for ever.
    const bool pad = pad_configured();
    if (direct_ == nullptr || direct_->buffer() == nullptr || g_console == nullptr) return;
    g_console->printf("******** EXCEPTION OCCURRED! ********\nFrameMemory:%XH\n", frame_memory_);
    bool first = true;
    for (;;) {
        write_sections(kind, context, dsisr, dar);
        if (first && g_report_callback != nullptr) {
            // thread_body() turned interrupts off; the callback gets them back while it runs, and
            // is called on the first pass only.
            const int32_t level = os_enable_interrupts();
            g_report_callback(kind, context, dsisr, dar);
            os_restore_interrupts(level);
        }
        first = false;
        if (pad) break;
        if (scroll_mode_ == 0) {
            for (;;) {
                g_console->scroll_to_top();
                draw();
                wait(2000);
                while (g_console->view_top() != g_console->current_line() &&
                       (g_console->current_line() - g_console->view_top() + int32_t(g_console->lines())) %
                               int32_t(g_console->lines()) >=
                           g_console->visible_lines()) {
                    g_console->scroll(1);
                    draw();
                    wait(20);
                }
                wait(3000);
            }
        }
        g_console->set_output_flags(g_console->output_flags() & 1);
    }
    os_enable_interrupts();
    int32_t run = 0;
    for (;;) {
        wait(30);
        uint32_t pressed = 0, held = 0;
        if (!read_pad(&pressed, &held)) continue;
        int32_t step = 0;
        if (pressed == 0x0100)
            step = int32_t(g_console->lines());
        else if (pressed == 0x0200)
            step = -int32_t(g_console->lines());
        else if (held == 0x0008 || held == 0x0004) {
            ++run;
            // run counts the polls with a scroll button held, so the amounts go 1, 1, 1, 2, 2, 4,
            // 4 and then 8 until the button is let go.
            const int32_t amount = run <= 3 ? 1 : run <= 5 ? 2 : run <= 7 ? 4 : 8;
            step = held == 0x0008 ? -amount : amount;
        } else {
            run = 0;
        }
        if (step != 0) {
            g_console->scroll(step);
            draw();
        }
    }
}

bool QUTException::read_pad(uint32_t* pressed, uint32_t* held) {
    if (!pad_configured()) return false;
    const int64_t start = os_get_time();
    // At 40500 ticks a millisecond this is a 50 ms pause before each read, on top of the caller's
    // own wait.
    while (os_get_time() - start < 2025000) {}
    *pressed = *held = 0;
    if (pad_ == reinterpret_cast<QUTGamePad*>(intptr_t(-1))) {
        QUTGamePad pads[4] = {QUTGamePad(0), QUTGamePad(1), QUTGamePad(2), QUTGamePad(3)};
        // These pads are new on every call, so the time since which a reset combination is held is
        // put in before the read and saved after it. Without this the hold would start again each
        // time.
        for (int p = 0; p < 4; ++p) pads[p].set_reset_held_since(g_reset_since[p]);
        QUTGamePad::read_all();
        for (int p = 0; p < 4; ++p) {
            g_reset_since[p] = pads[p].port() >= 0 ? pads[p].reset_held_since() : 0;
            *pressed |= pads[p].buttons().pressed;
            *held |= pads[p].buttons().held;
        }
    } else if (pad_ != nullptr && port_ < 0) {
        QUTGamePad::read_all();
        *pressed = pad_->buttons().pressed;
        *held = pad_->buttons().held;
    } else {
        QUTGamePad pad{int16_t(port_)};
        const int32_t slot = port_ & 3;
        pad.set_reset_held_since(g_reset_since[slot]);
        QUTGamePad::read_all();
        g_reset_since[slot] = pad.port() >= 0 ? pad.reset_held_since() : 0;
        *pressed = pad.buttons().pressed;
        *held = pad.buttons().held;
    }
    return true;
}
