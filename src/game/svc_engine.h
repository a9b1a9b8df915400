// What the game core uses of the engine library and game runtime support through a table of
// procedures behind the plain names called (tests install recording fakes over it). Other
// engine calls (arenas, random numbers, matrices, the archives) are called directly.
#pragma once

#include <cstdint>

#include "static/debug/debug_callbacks.h"
#include "static/debug/gfxprint.h"
#include "static/libbrakon/gfxemu/gfxemu.h"

struct GfxCommand;
struct TwoEndArena;

// One entry of the interpreter's microcode table.
using UcodeEntry = GfxEmuUcode;

struct EngineServices {
    void (*QW_InitSystem)();
    void (*QW_Shutdown)();
    void (*QW_BeginFrame)();
    void (*QW_EndFrame)();
    void (*QW_SetLowResScreen)(int32_t flag);
    void (*QW_SetFieldScreen)(int32_t flag);
    void (*QW_Init2)();
    void (*QW_Init3)();
    void* (*QC_QKRDvdRipper_loadToMain)(const char* path, void* destination, int32_t flag);
    void (*QC_QKRHeap_freeSystem)(void* block);
    void (*QC_QKRHeap_setSystemGroup)(int32_t group);
    // The root heap's blocks written to the log; its free total.
    uint32_t (*QC_QKRHeap_dumpRoot)();
    void (*QC_QKRAramHeap_dump)();
    void (*QC_QUTException_setMapFile)(const char* path);
    void (*QC_QUTException_clearPad)();
    int32_t (*QC_QUTException_padConfigured)();
    void (*debug_callbacks_init)();
    void (*debug_callback_add)(FaultClient* client, FaultClientProc proc, const char* user, uint32_t mask,
                               int32_t priority, uint32_t flags);
    int32_t (*debug_read_exception_pad)(uint32_t* pressed, uint32_t* held);
    void (*debug_console_write)(const char* text);
    void (*debug_wait_ms)(uint32_t milliseconds);
    void (*QC_QUTConsole_scroll)(int32_t lines);
    void (*QC_QUTConsole_scrollUpPage)();
    void (*QC_QUTConsole_scrollDownPage)();
    int32_t (*QC_QUTConsole_lineOffset)();
    int32_t (*QC_QUTConsole_isVisible)();
    void (*QC_QUTConsole_setVisible)(int32_t flag);
    void (*QC_QUTConsole_clear)();
    void (*QC_QUTConsole_outputLines)(int32_t n);
    void (*QC_QUTConsole_setOutput)(uint32_t flags);
    void (*QC_drawConsoles)(int32_t wait_tick);
    void (*QC_processBars_showTime)(int32_t flag);
    void (*QC_processBars_showHeap)(int32_t flag);
    void (*QC_overlayPrinter_setVisible)(int32_t flag);
    void (*QC_QFWDisplay_setFrameRate)(int32_t divisor);
    void (*thread_hang_report)(const char* path, int32_t line);
    void (*initial_menu_init)();
    void (*dvderr_init)();
    void (*bootscreen_end)();
    int32_t (*bootscreen_frame)();
    void (*bootflags_check_disc_version)();
    // The console pads: a throttled read, the four 16-byte status records and the engine's
    // per-pad repeat mask.
    void (*QW_ReadPadsThrottled)();
    void (*QC_QUTGamePad_copyAllStatus)(uint8_t out[4][16]);
    uint16_t (*pad_repeat_mask)(int32_t pad);
    void (*reset_watch_init)();
    void (*reset_watch_start)(void* argument, void* pad_manager, void* messages);
    void (*reset_watch_set_mode)(int32_t mode);
    // The older pad layer at the pad manager's creation: initialised once, then its port count.
    void (*pad_compat_init)();
    void (*pad_compat_set_port_count)(uint8_t count);
    // The soft-reset watcher's request state: 0 none, 1 plain reset, 2 to 5 by button combination.
    int32_t (*reset_watch_request)();
    // A 640 by 480 frame at the origin instead of the inset one.
    void (*QW_SetFullFrame)(int32_t flag);
    // Appends the maker's logo at a brightness of 0 to 255.
    void (*bootscreen_logo_draw)(TwoEndArena* list, int32_t level);
    void (*zazivuve_init)();
    void (*zazivuve_cleanup)();
    void (*gfxemu_texture_cache_reset)();
    void (*gfxemu_begin_frame)();
    void (*gfxemu_set_ucode_table)(int32_t count, const UcodeEntry* entries);
    void (*gfxemu_select_ucode)(const void* ucode);
    void (*gfxemu_process_list)(const GfxCommand* list);
    void (*gfxemu_reset_gx_state)();
    const void* (*ucode_3d_text)();
    const void* (*ucode_2d_text)();
    // Prints a formatted line at a screen position through the direct-print overlay.
    void (*debug_print_at)(int32_t x, int32_t y, const char* text);
    void (*timer_post_message)(void* timer, int64_t countdown, int64_t interval, void* queue, void* message);
    // The two microcodes' data identifiers; the display's clear colour (1 when it changed).
    const void* (*ucode_3d_data)();
    const void* (*ucode_2d_data)();
    int32_t (*QC_QFWDisplay_setClearColor)(uint8_t red, uint8_t green, uint8_t blue);
    // The data resources in ARAM: address and size of resource n (0 when missing), and the copy
    // of length bytes from an ARAM address into main memory.
    uint32_t (*data_resource_aram)(int32_t n);
    uint32_t (*data_resource_size)(int32_t n);
    void (*QC_QKRAram_copyToMain)(uint32_t address, void* destination, uint32_t length);
};

EngineServices& engine_services();
// The program's table: the engine library's calls.
EngineServices engine_program_table();
void install_engine_services(const EngineServices& table);

// The debug display level 0, 1 or 2 (the engine's debug mode).
extern int32_t zazivuve_flag;

void QC_QUTException_clearPad(void);
void debug_callback_add(FaultClient* client, FaultClientProc proc, const char* user, uint32_t mask, int32_t priority,
                        uint32_t flags);
// Formats a line for the crash report's console (through the table's console write).
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void engine_console_printf(const char* format, ...);
void bootscreen_end(void);
int32_t bootscreen_frame(void);
int32_t reset_watch_request(void);
void bootscreen_logo_draw(TwoEndArena* list, int32_t level);
uint16_t pad_repeat_mask(int32_t pad);
void gfxemu_texture_cache_reset(void);
// Formats a line for the direct-print overlay at a screen position (through the table).
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
void engine_print_at(int32_t x, int32_t y, const char* format, ...);
uint32_t data_resource_aram(int32_t n);
uint32_t data_resource_size(int32_t n);
