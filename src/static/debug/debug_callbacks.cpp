/*
 * Keeps a priority-ordered list of fault clients and runs them when the exception handler calls
 * back, printing through the engine's debug console. debug_callbacks_init must come first: until
 * it sets the active list, adding a client or dumping does nothing. The list links the callers'
 * own FaultClient records without copying them, so a record must outlive its registration. The
 * remaining helpers flush the console before they wait or read the pad, so that pending text is
 * visible.
 */
#include "static/debug/debug_callbacks.h"

#include <cstdarg>
#include <cstdio>

#include "console/os/system_calls.h"
#include "static/Qsystem/QFrame/qc_interface.h"
#include "static/compat/compat.h"

namespace {

FaultClientList g_list;
FaultClientList* g_active = nullptr;

// Reports print addresses as eight hex digits, so a 64-bit pointer is cut to its low half; the
// result is for display and cannot be turned back into a pointer.
uint32_t low32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A fault can arrive before the engine has built its console and exception objects; the hooks then
// skip the dump.
bool report_ready() {
    return QC_QUTConsole_debugConsole() != nullptr && QC_consoleList() != nullptr &&
           QC_QUTException_instance() != nullptr;
}

// The user callback prints page 1, the clients with flag bit 1; the report callback below prints
// page 0, those with bit 0. A client with both bits set runs in both.
void on_fault(uint16_t, void*, uint32_t, uint32_t) {
    if (report_ready()) debug_callback_dump(1);
}
void after_registers(uint16_t, void*, uint32_t, uint32_t) {
    if (report_ready()) debug_callback_dump(0);
}

} // namespace

const FaultClientList* fault_client_list() { return g_active; }

void debug_callbacks_init(void) {
    g_active = &g_list;
    g_list.count = 0;
    g_list.head = nullptr;
    QC_QUTException_setUserCallback(&on_fault);
    QC_QUTException_setReportCallback(&after_registers);
}

void fault_AddClient(FaultClient* client, FaultClientProc callback, const char* argument1, uint32_t argument2,
                     uint8_t priority, uint8_t flags) {
    if (client == nullptr || callback == nullptr || g_active == nullptr) return;
    const int32_t level = os_disable_interrupts();
    FaultClient* after = nullptr;
    for (FaultClient* c = g_active->head; c != nullptr; c = c->next) {
        // Linking a record twice would overwrite its next pointer and could close the list into a
        // loop, so a duplicate is reported and left unchanged.
        if (c == client) {
            os_restore_interrupts(level);
            OSReport("\033[41;37mfault_AddClient: %08x は既にリスト中にある\033[m\n", low32(client));
            return;
        }
        // The list runs from high to low priority, and this keeps the last client that ranks at
        // least as high. Adding 3 to 5, 3, 1 puts the new client after the existing 3, so equals
        // stay in order of registration.
        if (c->priority >= priority) after = c;
    }
    client->callback = callback;
    client->argument1 = argument1;
    client->argument2 = argument2;
    client->priority = priority;
    client->flags = flags;
    if (after == nullptr) {
        client->next = g_active->head;
        g_active->head = client;
    } else {
        client->next = after->next;
        after->next = client;
    }
    g_active->count++;
    os_restore_interrupts(level);
}

void debug_callback_add_default(FaultClient* client, FaultClientProc callback, const char* argument1,
                                uint32_t argument2) {
    // Priority 0 puts the client at the tail, and flags 1 select page 0 with both separator and
    // heading.
    fault_AddClient(client, callback, argument1, argument2, 0, 1);
}

void debug_callback_dump(int32_t page) {
    if (g_active == nullptr) return;
    const uint8_t bit = page == 0 ? 0x01 : 0x02;
    int32_t headings = 0;
    for (FaultClient* c = g_active->head; c != nullptr; c = c->next) {
        if (c->callback == nullptr || (c->flags & bit) == 0) continue;
        if (!(c->flags & 0x04)) {
            debug_console_printf("---------------------------------------------\n");
            debug_console_flush();
        }
        if (!(c->flags & 0x08)) {
            // The first number counts headings printed in this dump from 0, while the second is
            // the size of the whole list: with three clients, two of them on this page, it prints
            // 0/3 and 1/3.
            debug_console_printf("CallBack (%d/%d) %08x %08x %08x\n", headings++, g_active->count, low32(c),
                                 low32(c->argument1), c->argument2);
            debug_console_flush();
        }
        c->callback(c->argument1, c->argument2);
        debug_console_flush();
    }
    debug_console_flush();
}

void debug_console_printf(const char* format, ...) {
    QUTConsole* console = QC_QUTConsole_debugConsole();
    if (console == nullptr) return;
    va_list args;
    va_start(args, format);
    QC_QUTConsole_vprint(console, format, args);
    va_end(args);
}

void debug_console_flush(void) {
    if (ConsoleManager* manager = QC_consoleList()) QC_drawConsoles(manager, 1);
}

int32_t debug_read_exception_pad(uint32_t* pressed, uint32_t* held) {
    debug_console_flush();
    QUTException* exception = QC_QUTException_instance();
    if (exception == nullptr) return -1;
    QC_QUTException_readPad(exception, pressed, held);
    return 0;
}

void debug_wait_ms(uint32_t milliseconds) {
    debug_console_flush();
    QC_waitMilliseconds(static_cast<int32_t>(milliseconds));
}

void thread_hang_report(const char* path, int32_t line) {
    char text[256];
    std::snprintf(text, sizeof text, "*** HungUp in thread %d, [%s:%d] ***", thread_get_id(nullptr),
                  path != nullptr ? path : "", line);
    OSReport("%s\n", text);
}
