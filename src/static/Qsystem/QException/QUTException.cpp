#include "static/Qsystem/QException/QUTException.h"

#include <cstring>
#include <new>

#include "console/os/system_calls.h"
#include "console/os/time_base.h"
#include "static/Qsystem/QDraw/DirectPrint.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "static/Qsystem/QPad/QUTGamePad.h"

namespace {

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
ErrorMessage g_message;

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
    os_set_error_handler(kind, nullptr);
    g_message = {g_user_callback, kind, context, dsisr, dar};
    if (g_exception != nullptr) g_exception->send_message(&g_message, 1);
}

} // namespace

QUTException* QUTException::create(DirectPrint* direct) {
    if (g_exception == nullptr) {
        void* memory = qkr_heap_new(sizeof(QUTException), 8, QKRHeap::system_heap);
        if (memory == nullptr) return nullptr;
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
    while ((os_get_time() - start) / 40500 < ms) {}
}

void* QUTException::thread_body() {
    OSMessage message;
    while (receive_message(&message, 1)) {
        auto* m = static_cast<ErrorMessage*>(message);
        if (direct_ != nullptr) frame_memory_ = uint32_t(reinterpret_cast<uintptr_t>(direct_->buffer()));
        if (m->callback != nullptr) m->callback(m->kind, m->context, m->dsisr, m->dar);
        os_disable_interrupts();
        report(m->kind, m->context, m->dsisr, m->dar);
    }
    return nullptr;
}

void QUTException::draw() {
    if (ConsoleManager* m = ConsoleManager::instance()) m->direct_draw(true);
}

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
    const bool pad = pad_configured();
    if (direct_ == nullptr || direct_->buffer() == nullptr || g_console == nullptr) return;
    g_console->printf("******** EXCEPTION OCCURRED! ********\nFrameMemory:%XH\n", frame_memory_);
    bool first = true;
    for (;;) {
        write_sections(kind, context, dsisr, dar);
        if (first && g_report_callback != nullptr) {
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
    while (os_get_time() - start < 2025000) {}
    *pressed = *held = 0;
    if (pad_ == reinterpret_cast<QUTGamePad*>(intptr_t(-1))) {
        QUTGamePad pads[4] = {QUTGamePad(0), QUTGamePad(1), QUTGamePad(2), QUTGamePad(3)};
        QUTGamePad::read_all();
        for (const QUTGamePad& p : pads) {
            *pressed |= p.buttons().pressed;
            *held |= p.buttons().held;
        }
    } else if (pad_ != nullptr && port_ < 0) {
        QUTGamePad::read_all();
        *pressed = pad_->buttons().pressed;
        *held = pad_->buttons().held;
    } else {
        QUTGamePad pad{int16_t(port_)};
        QUTGamePad::read_all();
        *pressed = pad.buttons().pressed;
        *held = pad.buttons().held;
    }
    return true;
}
