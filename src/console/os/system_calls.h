// The long tail of console OS calls: interrupts, error handlers, reports and panic, reset and
// boot queries, caches, the hand-held link, and the game's graphics and boot hooks.
#pragma once

#include <cstdint>

extern "C" {

typedef void (*OSErrorHandler)(uint16_t error, void* context, uint32_t dsisr, uint32_t dar);

// A loaded module holding an address: its path, the section and the offset in it.
struct OSModuleMatch {
    const char* path;
    uint32_t section;
    uint32_t offset;
};

int32_t os_disable_interrupts(void);
int32_t os_enable_interrupts(void);
int32_t os_restore_interrupts(int32_t level);
OSErrorHandler os_set_error_handler(uint16_t error, OSErrorHandler handler);

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void OSReport(const char* format, ...);
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void os_compat_report(const char* format, ...);
// The port's step-by-step progress lines (start-up, archive mounts): as OSReport, at debug level,
// so that a user's log at the default level holds none of them.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void os_trace_report(const char* format, ...);
[[noreturn]]
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
void OSPanic(const char* file, int32_t line, const char* format, ...);
void dvd_report_fatal_error(void);

void os_request_reset(int32_t kind);
void os_restart_system(int32_t kind, uint32_t code, int32_t force_menu);
uint32_t os_get_reset_switch_state(void);
uint32_t os_get_reset_code(void);
void os_get_save_region(void** start, void** end);
uint32_t os_get_console_type(void);
uint16_t os_get_font_encode(void);
void os_change_boot_mode(uint32_t mode);
int32_t os_link_module(void* module, void* bss);
int32_t os_unlink_module(void* module);
// Non-zero with `match` filled when a loaded module holds `address`; no module is ever loaded here.
int32_t os_search_module(uint32_t address, OSModuleMatch* match);
void os_set_string_table(void* table);
uint32_t os_get_sound_mode(void);
void os_set_sound_mode(uint32_t mode);
uint32_t os_get_progressive_mode(void);
void os_set_progressive_mode(uint32_t mode);
void os_delay_ms(uint32_t milliseconds);

void os_dcache_flush_range(void* address, uint32_t length);
void os_dcache_store_range(void* address, uint32_t length);
void os_dcache_invalidate_range(void* address, uint32_t length);
void os_dcache_flush_range_no_sync(void* address, uint32_t length);
void os_dcache_store_range_no_sync(void* address, uint32_t length);
void os_dcache_range_noop(void* address, uint32_t length);
void os_compat_writeback_dcache(void* address, uint32_t length);
void os_dcache_zero_range(void* address, uint32_t length);
void os_sync(void);
uint32_t ppc_read_msr(void);
void ppc_write_msr(uint32_t value);
void os_fill_fpu_context(void* context);
int32_t os_enable_scheduler(void);
void os_yield_thread(void);
void os_protect_range(uint32_t channel, void* address, uint32_t length, uint32_t control);

int32_t xlk_probe(int32_t port, uint32_t* out);
int32_t xlk_get_status(int32_t port, uint8_t* status);
int32_t xlk_boot(int32_t port, int32_t palette_color, int32_t palette_speed, const uint8_t* program, int32_t length,
                 uint8_t* status);
int32_t xlk_read(int32_t port, uint8_t* buffer, uint8_t* status);
int32_t xlk_reset(int32_t port, uint8_t* status);
int32_t xlk_write(int32_t port, const uint8_t* buffer, uint8_t* status);

void gx_read_xf_ras_metrics(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d);
void gx_reset_after_hang(void);
uint32_t ar_audio_base(void);
void boot_callback_noop(void);
void boot_start_hook(void);
void boot_after_os_init_hook(void);
void game_start_hook(void);
void debug_hook_a(void);
void debug_hook_b(void);
float float_passthrough(float value);

} // extern "C"
