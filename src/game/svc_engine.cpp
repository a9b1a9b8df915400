#include "game/svc_engine.h"

#include "game/boot.h"
#include "game/gfx_list.h"
#include "game/svc_table.h"

#include <cstring>
#include "static/Qsystem/qw_archives.h"
#include "static/compat/compat.h"
#include "console/dvd/dvd.h"
#include "console/os/system_calls.h"

#include <cstdarg>
#include <cstdio>

int32_t zazivuve_flag = 0;

namespace {

// 0 when boot flag 0x01 is clear, 2 when 0x08 is set, else 1.
void standin_zazivuve_init() {
    const uint32_t flags = boot_flags();
    const int32_t level = (flags & kBootDebugDisplay) == 0 ? 0 : ((flags & kBootDevDisc) != 0 ? 2 : 1);
    if (level != zazivuve_flag) OSReport("zazivuve_flag が %d から %d に変更されました\n", zazivuve_flag, level);
    zazivuve_flag = level;
}

// Boot flag 8 on a development disc (version byte 0x90 or more).
void standin_check_disc_version() {
    const DVDDiscId* disc = dvd_get_disc_id();
    if (disc != nullptr && disc->game_version >= 0x90) os_app_nmi_buffer[15] |= kBootDevDisc;
}

void standin_hang_report(const char* path, int32_t line) {
    char text[256];
    std::snprintf(text, sizeof text, "*** HungUp in thread %d, [%s:%d] ***\n", 0, path, line);
}

} // namespace

EngineServices engine_standins() {
    EngineServices s{};
    // The printer keeps its colour commands; glyphs are the engine's.
    s.gfxprint_open = [](GfxPrint* p, GfxCommand* at) { *p = {at, 0, 0, 0xFFFFFFFFu, 0}; };
    s.gfxprint_set_rgba = [](GfxPrint* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        p->rgba = (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | a;
        *p->cursor++ = {kGfxPipeSync, 0, 0};
        *p->cursor++ = {0xFA000000u, p->rgba, 0};
    };
    s.gfxprint_move_to_cell = [](GfxPrint* p, int32_t column, int32_t row) {
        p->column = column;
        p->row = row;
    };
    s.gfxprint_write = [](GfxPrint*, const char*) {};
    s.gfxprint_finish = [](GfxPrint* p) {
        *p->cursor++ = {kGfxPipeSync, 0, 0};
        return p->cursor;
    };
    s.QW_InitSystem = [] {};
    s.QW_Shutdown = [] { QW_ShutdownArchives(); };
    s.QW_BeginFrame = [] {};
    s.QW_EndFrame = [] {};
    s.QW_SetLowResScreen = [](int32_t) {};
    s.QW_SetFieldScreen = [](int32_t) {};
    s.QW_Init2 = [] { ::QW_Init2(); };
    s.QW_Init3 = [] { ::QW_Init3(); };
    s.QC_QKRDvdRipper_loadToMain = [](const char*, void*, int32_t) -> void* { return nullptr; };
    s.QC_QKRHeap_freeSystem = [](void*) {};
    s.QC_QKRHeap_setSystemGroup = [](int32_t) {};
    s.QC_QKRHeap_dumpRoot = [] { return uint32_t{0}; };
    s.QC_QKRAramHeap_dump = [] {};
    s.QC_QUTException_setMapFile = [](const char*) {};
    s.QC_QUTException_clearPad = [] {};
    s.QC_QUTException_padConfigured = [] { return int32_t{0}; };
    s.debug_callbacks_init = [] {};
    s.debug_callback_add = [](FaultClient*, FaultClientProc, const char*, uint32_t, int32_t, uint32_t) {};
    s.debug_read_exception_pad = [](uint32_t* pressed, uint32_t* held) {
        if (pressed) *pressed = 0;
        if (held) *held = 0;
        return int32_t{-1};
    };
    s.debug_console_write = [](const char*) {};
    s.debug_wait_ms = [](uint32_t) {};
    s.QC_QUTConsole_scroll = [](int32_t) {};
    s.QC_QUTConsole_scrollUpPage = [] {};
    s.QC_QUTConsole_scrollDownPage = [] {};
    s.QC_QUTConsole_lineOffset = [] { return int32_t{0}; };
    s.QC_QUTConsole_isVisible = [] { return int32_t{0}; };
    s.QC_QUTConsole_setVisible = [](int32_t) {};
    s.QC_QUTConsole_clear = [] {};
    s.QC_QUTConsole_outputLines = [](int32_t) {};
    s.QC_QUTConsole_setOutput = [](uint32_t) {};
    s.QC_drawConsoles = [](int32_t) {};
    s.QC_processBars_showTime = [](int32_t) {};
    s.QC_processBars_showHeap = [](int32_t) {};
    s.QC_overlayPrinter_setVisible = [](int32_t) {};
    s.QC_QFWDisplay_setFrameRate = [](int32_t) {};
    s.thread_hang_report = &standin_hang_report;
    s.initial_menu_init = [] {};
    s.dvderr_init = [] {};
    s.bootscreen_end = [] {};
    s.bootscreen_frame = [] { return int32_t{0}; };
    s.bootflags_check_disc_version = &standin_check_disc_version;
    s.reset_watch_init = [] {};
    s.reset_watch_request = []() -> int32_t { return 0; };
    s.QW_SetFullFrame = [](int32_t flag) {};
    s.bootscreen_logo_draw = [](TwoEndArena* list, int32_t level) {};
    s.QW_ReadPadsThrottled = [] {};
    s.QC_QUTGamePad_copyAllStatus = [](uint8_t out[4][16]) { std::memset(out, 0, 64); };
    s.pad_repeat_mask = [](int32_t) -> uint16_t { return 0; };
    s.zazivuve_init = &standin_zazivuve_init;
    s.zazivuve_cleanup = [] { zazivuve_flag = 0; };
    s.gfxemu_texture_cache_reset = [] {};
    s.gfxemu_begin_frame = [] {};
    s.gfxemu_set_ucode_table = [](int32_t, const UcodeEntry*) {};
    s.gfxemu_select_ucode = [](const void*) {};
    s.gfxemu_process_list = [](const GfxCommand*) {};
    s.gfxemu_reset_gx_state = [] {};
    s.ucode_3d_text = [] { return ucode_main_text(); };
    s.ucode_2d_text = [] { return ucode_2d_text(); };
    s.ucode_3d_data = [] { return ucode_main_data(); };
    s.ucode_2d_data = [] { return ucode_2d_data(); };
    s.QC_QFWDisplay_setClearColor = [](uint8_t, uint8_t, uint8_t) -> int32_t { return 0; };
    s.debug_print_at = [](int32_t, int32_t, const char*) {};
    s.timer_post_message = [](void*, int64_t, int64_t, void*, void*) {};
    return s;
}

EngineServices engine_defaults() {
    EngineServices s = engine_standins();
    s.gfxemu_texture_cache_reset = [] { gfxemu_clear_texture_cache(); };
    s.gfxemu_begin_frame = [] { gfxemu_begin_frame(); };
    s.gfxemu_set_ucode_table = [](int32_t count, const UcodeEntry* entries) { gfxemu_set_ucode_table(count, entries); };
    s.gfxemu_select_ucode = [](const void* ucode) { gfxemu_select_ucode(ucode); };
    s.gfxemu_process_list = [](const GfxCommand* list) { gfxemu_process_list(list); };
    s.gfxemu_reset_gx_state = [] { gfxemu_reset_gx_state(); };
    return s;
}

EngineServices& engine_services() { return service_table<EngineServices, engine_defaults>(); }
void install_engine_services(const EngineServices& table) { engine_services() = table; }

void QW_InitSystem(void) { engine_services().QW_InitSystem(); }
void QW_Shutdown(void) { engine_services().QW_Shutdown(); }
void QW_BeginFrame(void) { engine_services().QW_BeginFrame(); }
void QW_EndFrame(void) { engine_services().QW_EndFrame(); }
void QW_SetLowResScreen(int32_t flag) { engine_services().QW_SetLowResScreen(flag); }
void QW_SetFieldScreen(int32_t flag) { engine_services().QW_SetFieldScreen(flag); }
void* QC_QKRDvdRipper_loadToMain(const char* path, void* destination, int32_t flag) {
    return engine_services().QC_QKRDvdRipper_loadToMain(path, destination, flag);
}
void QC_QKRHeap_freeSystem(void* block) { engine_services().QC_QKRHeap_freeSystem(block); }
void QC_QKRAramHeap_dump(void) { engine_services().QC_QKRAramHeap_dump(); }
void QC_QUTException_setMapFile(const char* path) { engine_services().QC_QUTException_setMapFile(path); }
void QC_QUTException_clearPad(void) { engine_services().QC_QUTException_clearPad(); }
void debug_callbacks_init(void) { engine_services().debug_callbacks_init(); }
void debug_callback_add(FaultClient* client, FaultClientProc proc, const char* user, uint32_t mask, int32_t priority,
                        uint32_t flags) {
    engine_services().debug_callback_add(client, proc, user, mask, priority, flags);
}
void debug_callback_add_default(FaultClient* client, FaultClientProc proc, const char* user) {
    debug_callback_add(client, proc, user, 0, 0, 1);
}
int32_t debug_read_exception_pad(uint32_t* pressed, uint32_t* held) {
    return engine_services().debug_read_exception_pad(pressed, held);
}
void debug_console_printf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    engine_services().debug_console_write(text);
}
void debug_wait_ms(uint32_t milliseconds) { engine_services().debug_wait_ms(milliseconds); }
void thread_hang_report(const char* path, int32_t line) { engine_services().thread_hang_report(path, line); }
void initial_menu_init(void) { engine_services().initial_menu_init(); }
void dvderr_init(void) { engine_services().dvderr_init(); }
void bootscreen_end(void) { engine_services().bootscreen_end(); }
int32_t bootscreen_frame(void) { return engine_services().bootscreen_frame(); }
void bootflags_check_disc_version(void) { engine_services().bootflags_check_disc_version(); }
void reset_watch_init(void) { engine_services().reset_watch_init(); }
int32_t reset_watch_request(void) { return engine_services().reset_watch_request(); }
void QW_SetFullFrame(int32_t flag) { engine_services().QW_SetFullFrame(flag); }
void bootscreen_logo_draw(TwoEndArena* list, int32_t level) { engine_services().bootscreen_logo_draw(list, level); }
void QW_ReadPadsThrottled(void) { engine_services().QW_ReadPadsThrottled(); }
void QC_QUTGamePad_copyAllStatus(uint8_t out[4][16]) { engine_services().QC_QUTGamePad_copyAllStatus(out); }
uint16_t pad_repeat_mask(int32_t pad) { return engine_services().pad_repeat_mask(pad); }
void zazivuve_init(void) { engine_services().zazivuve_init(); }
void zazivuve_cleanup(void) { engine_services().zazivuve_cleanup(); }
void gfxemu_texture_cache_reset(void) { engine_services().gfxemu_texture_cache_reset(); }
void gfxprint_open(GfxPrint* printer, GfxCommand* position) { engine_services().gfxprint_open(printer, position); }
void gfxprint_set_rgba(GfxPrint* printer, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    engine_services().gfxprint_set_rgba(printer, r, g, b, a);
}
void gfxprint_move_to_cell(GfxPrint* printer, int32_t column, int32_t row) {
    engine_services().gfxprint_move_to_cell(printer, column, row);
}
void gfxprint_format(GfxPrint* printer, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    engine_services().gfxprint_write(printer, text);
}
GfxCommand* gfxprint_finish(GfxPrint* printer) { return engine_services().gfxprint_finish(printer); }
void debug_print_at(int32_t x, int32_t y, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    engine_services().debug_print_at(x, y, text);
}
