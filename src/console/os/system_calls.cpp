/*
 * Answers a wide range of console system calls on the host. Reports are formatted once and passed
 * to the log as single records, while a panic logs and then aborts. Interrupt, sound and
 * progressive settings are remembered and handed back, and reset calls only set globals that other
 * code has to act on. Many remaining calls do nothing or return a fixed answer, because the host
 * has no counterpart for them.
 */
#include "console/os/system_calls.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "console/os/port_globals.h"
#include "framework/log/entry.h"
#include "framework/log/log.h"

namespace {

// Framework levels of the game's reports.
constexpr int32_t kDebug = 1;
constexpr int32_t kInfo = 2;
constexpr int32_t kError = 4;
constexpr int32_t kFatal = 5;
constexpr const char* kGame = "game";

// Holds only the state the game asked for; changing it stops no thread and gives no mutual
// exclusion.
std::atomic<bool> g_interrupts{true};
OSErrorHandler g_error_handlers[16] = {};
std::atomic<uint32_t> g_sound_mode{0};
std::atomic<uint32_t> g_progressive_mode{0};

// One game report as one record of `level`: the game ends its lines with a line feed, and the
// log ends every record itself, so the one at the end is dropped.
void report(int32_t level, const char* format, va_list args) {
    // A null format must not reach vsnprintf, where it would be undefined behaviour, so the logger
    // receives it directly.
    if (format == nullptr) {
        nimbrel::log::vlogf(level, kGame, format, args);
        return;
    }
    // Tested before formatting, so a disabled level costs neither the measuring pass nor the
    // allocation.
    if (!nimbrel::log::enabled(static_cast<nimbrel::log::Level>(level), kGame)) return;
    va_list measure;
    // vsnprintf uses up the argument list it is given. Measuring on a copy leaves `args` intact
    // for the real pass or for the failure path.
    va_copy(measure, args);
    const int count = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (count < 0) {
        nimbrel::log::vlogf(level, kGame, format, args); // reports the formatting failure
        return;
    }
    // The count leaves out the terminator, so one byte is added for it and trimmed off afterwards:
    // "abc\n" measures 4, needs a buffer of 5, and ends as the 3 characters "abc".
    std::string text(static_cast<std::size_t>(count) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(count));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Runs after the line feed is gone, so "ok\r\n" becomes "ok"; only one line ending is removed
    // and earlier blank lines stay.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    nimbrel::log::write_c(static_cast<nimbrel::log::Level>(level), kGame, text);
}

} // namespace

extern "C" {

// These three return the previous state as 1 or 0, which lets callers nest. An outer disable
// returns 1 and an inner one 0; restoring 0 keeps interrupts off, and restoring 1 turns them on
// again.
int32_t os_disable_interrupts(void) { return g_interrupts.exchange(false) ? 1 : 0; }
int32_t os_enable_interrupts(void) { return g_interrupts.exchange(true) ? 1 : 0; }
int32_t os_restore_interrupts(int32_t level) { return g_interrupts.exchange(level != 0) ? 1 : 0; }

OSErrorHandler os_set_error_handler(uint16_t error, OSErrorHandler handler) {
    // The table has 16 entries, so larger error numbers are ignored and get null, the same answer
    // as for an entry never set.
    if (error >= 16) return nullptr;
    OSErrorHandler previous = g_error_handlers[error];
    g_error_handlers[error] = handler;
    return previous;
}

void OSReport(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(kInfo, format, args);
    va_end(args);
}

void os_compat_report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(kInfo, format, args);
    va_end(args);
}

void os_trace_report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(kDebug, format, args);
    va_end(args);
}

void OSPanic(const char* file, int32_t line, const char* format, ...) {
    // The location is logged ahead of the message, so it is kept even if formatting the caller's
    // text fails. A null file becomes an empty string because %s needs a valid pointer.
    nimbrel::log::logf(kError, kGame, "Hollowmere panic at %s:%d", file != nullptr ? file : "", line);
    va_list args;
    va_start(args, format);
    nimbrel::log::vlogf(kError, kGame, format, args);
    va_end(args);
    nimbrel::log::logf(kFatal, kGame, "Aborting after OSPanic");
    // Ends the process here, as the [[noreturn]] declaration requires.
    std::abort();
}

void dvd_report_fatal_error(void) { std::fputs("Fatal DVD read error\n", stderr); }

// The argument is ignored and the pending state becomes 1. The atomic store lets a game loop on
// another thread read the plain global.
void os_request_reset(int32_t) { std::atomic_ref<int32_t>(game_reset_state).store(1); }
// Returns to its caller: clearing the run flag only asks the program to stop.
void os_restart_system(int32_t, uint32_t, int32_t) { std::atomic_ref<int32_t>(hmts_run_flag).store(0); }
uint32_t os_get_reset_switch_state(void) { return 0; }
uint32_t os_get_reset_code(void) { return 0; }

void os_get_save_region(void** start, void** end) {
    // Both ends are reported as null, meaning no region; either output pointer may be omitted.
    if (start != nullptr) *start = nullptr;
    if (end != nullptr) *end = nullptr;
}

uint32_t os_get_console_type(void) { return 0x10000004; }
uint16_t os_get_font_encode(void) { return 0; }
void os_change_boot_mode(uint32_t) {}
// Linking and unlinking report success without touching the module, and a search returns 0 and
// leaves the match unfilled.
int32_t os_link_module(void*, void*) { return 1; }
int32_t os_unlink_module(void*) { return 1; }
int32_t os_search_module(uint32_t, OSModuleMatch*) { return 0; }
void os_set_string_table(void*) {}
uint32_t os_get_sound_mode(void) { return g_sound_mode.load(); }
void os_set_sound_mode(uint32_t mode) { g_sound_mode.store(mode); }
uint32_t os_get_progressive_mode(void) { return g_progressive_mode.load(); }
void os_set_progressive_mode(uint32_t mode) { g_progressive_mode.store(mode); }
void os_delay_ms(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Host memory is coherent: cache maintenance has nothing to do.
void os_dcache_flush_range(void*, uint32_t) {}
void os_dcache_store_range(void*, uint32_t) {}
void os_dcache_invalidate_range(void*, uint32_t) {}
void os_dcache_flush_range_no_sync(void*, uint32_t) {}
void os_dcache_store_range_no_sync(void*, uint32_t) {}
void os_dcache_range_noop(void*, uint32_t) {}
void os_compat_writeback_dcache(void*, uint32_t) {}
// Unlike the cache calls around it, this one changes memory contents, so the bytes really have to
// be cleared.
void os_dcache_zero_range(void* address, uint32_t length) {
    if (address != nullptr) std::memset(address, 0, length);
}
void os_sync(void) {}
uint32_t ppc_read_msr(void) { return 0; }
void ppc_write_msr(uint32_t) {}
void os_fill_fpu_context(void*) {}
int32_t os_enable_scheduler(void) { return 0; }
void os_yield_thread(void) { std::this_thread::yield(); }
void os_protect_range(uint32_t, void*, uint32_t, uint32_t) {}

// No hand-held link is ever attached.
int32_t xlk_probe(int32_t, uint32_t*) { return -1; }
// The link calls return -1 without writing their status or buffer outputs, so callers must check
// the result before reading those.
int32_t xlk_get_status(int32_t, uint8_t*) { return -1; }
int32_t xlk_boot(int32_t, int32_t, int32_t, const uint8_t*, int32_t, uint8_t*) { return -1; }
int32_t xlk_read(int32_t, uint8_t*, uint8_t*) { return -1; }
int32_t xlk_reset(int32_t, uint8_t*) { return -1; }
int32_t xlk_write(int32_t, const uint8_t*, uint8_t*) { return -1; }

void gx_read_xf_ras_metrics(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) {
    // Each output is optional; the ones supplied are set to 0, so the caller does not read stale
    // values.
    for (uint32_t* p : {a, b, c, d})
        if (p != nullptr) *p = 0;
}
void gx_reset_after_hang(void) {}
uint32_t ar_audio_base(void) { return 0; }
void boot_callback_noop(void) {}
void boot_start_hook(void) {}
void boot_after_os_init_hook(void) {}
void game_start_hook(void) {}
void debug_hook_a(void) {}
void debug_hook_b(void) {}
float float_passthrough(float value) { return value; }

} // extern "C"
