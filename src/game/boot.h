// The game's start: the boot procedure the port's main calls once, the chain main2 -> entry ->
// mainproc into the frame loop, the crash-report clients, the boot data fix-ups, the interrupt
// manager and the loaders of the boot-screen assets.
#pragma once

#include <cstdint>

#include "console/os/os_types.h"

using HotStartProc = void* (*)();

// The 16-word application buffer that survives a hot reset; word 15 holds the boot flags.
extern uint32_t os_app_nmi_buffer[16];
inline uint32_t boot_flags() { return os_app_nmi_buffer[15]; }

enum : uint32_t {
    kBootDebugDisplay = 0x01,
    kBootLectureExempt = 0x02,
    kBootRan = 0x04,
    kBootDevDisc = 0x08,
    kBootDevMode = 0x10,
    kBootProcessBars = 0x20,
    kBootDevDiscOverlay = 0x40,
    kBootForceReset = 0x200,
};

extern HotStartProc hot_start_next;
// The game screen's size, read by the view.
extern int32_t screen_width;
extern int32_t screen_height;
extern void* copydate_text;     // "/COPYDATE", or null
extern void* boot_string_table; // "/static.str" while the boot runs

extern "C" {
void main2(void);
int32_t boot_main(int32_t argc, char** argv);
}
void* entry(void);
void mainproc(void);
void sound_initial(void);
void sound_initial2(void);
void audioFatalCallback(void);
void boot_string_table_load(const char* path);
void boot_arena_report(void);
void boot_restart(void);

// The boot's data fix-ups on the catalogue's unconverted tables.
void boot_widen_records(uint8_t* table, uint32_t count);
void boot_data_fixups(void);

// The boot-screen asset loaders, in the catalogue's order.
void bootscreen_load_window1(void);
void bootscreen_load_window2(void);
void bootscreen_load_window3(void);
void bootscreen_load_logo(void);

// The interrupt manager.
struct IrqClient {
    IrqClient* next;
    OSMessageQueueObject* queue;
};
struct IrqMessage {
    int16_t kind; // 1 retrace, 4 pre-reset, 3 reset
};
void CreateIRQManager(void* stack, uint32_t stack_size, int32_t priority, int32_t retrace_count);
void irq_add_client(IrqClient* client, OSMessageQueueObject* queue);
// The manager's handling of one message (666 retrace, 669 pre-reset, 671, 672).
void irq_handle_message(int32_t message);
int32_t irq_reset_phase(void);

// The crash report's clients, registered by the boot.
void fault_loan_version(const char* user, uint32_t mask);
void fault_reveal_wait(const char* user, uint32_t mask);
void fault_great(const char* user, uint32_t mask);
void fault_scroll_help(const char* user, uint32_t mask);
void fault_console_scroller(const char* user, uint32_t mask);
void fault_empty(const char* user, uint32_t mask);
extern const char fault_reveal_prompt[];
inline constexpr uint32_t kFaultRevealMask = 0x9E161000u;

// Back to the state before the first boot (tests).
void boot_reset(void);
