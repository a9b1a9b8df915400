// The debug mode the game's modules test, its per-frame hook and the button-sequence
// recogniser; the reset watch; and the older library's pad layer over the engine's pad records.
#pragma once

#include <cstdint>

#include "console/os/os_types.h"
#include "console/pad/pad_types.h"

// Boot-flag bits of word 15 of the reset-preserved application buffer.
enum : uint32_t {
    kBootFlagDebug = 0x01,
    kBootFlagSecondLevel = 0x08,
    kBootFlagDevConsole = 0x10,
    kBootFlagDebugForced = 0x20,
    kBootFlagPort2Debug = 0x40,
    kBootFlagResetAllowed = 0x200,
};

// The debug level the game reads: 0 off, 1 on, 2 on at the second level.
extern int32_t zazivuve_flag;

struct ZuruEntry {
    uint8_t step; // 0 waiting, 1 to 10 partway, 11 complete, 12 the side step
    uint8_t latch;
    uint16_t last_held;
    uint8_t toggle;
};
ZuruEntry& zazivuve_entry();

void bootflags_check_disc_version(void);
void zazivuve_init(void);
void zazivuve_cleanup(void);
int32_t zazivuve_update(void);
int32_t zazivuve_frame_hook(void* pad_manager);
uint8_t zazivuve_entry_step(ZuruEntry* entry, uint16_t held);
void zazivuve_entry_reset(ZuruEntry* entry);

// The reset watch; the reset kind itself is the OS layer's game_reset_state (0 none, 1 by
// request or the switch, 2 to 5 by the button combination).
struct ResetWatch {
    uint64_t time;    // OS time the reset kind was last set
    uint8_t step;     // 0 idle, 1 timing, 2 fired
    uint32_t started; // 32-bit OS tick the timing began
    uint16_t buttons; // the button word being timed
    uint8_t switch_latch;
    uint8_t once;
    uint8_t running; // started: every engine pad read of the game steps the watch
    uint8_t mode;
};
ResetWatch& reset_watch();
void reset_watch_init(void);
// One step of the watch over the four engine pad status records: the reset delay, the console's
// reset switch and the button combination on port 1.
void reset_watch_step(const PADStatusRecord* status);
// Whether the combination is allowed by the boot flags and all of its buttons are in the word.
bool reset_combination_pressed(uint16_t buttons);
// Starts the watch on the game's pad reads (once); its mode (0 to 4); the reset kind it reports.
void reset_watch_start(void);
void reset_watch_set_mode(int32_t mode);
int32_t reset_watch_kind(void);
// After an engine pad read: one watch step over the engine's status records once started.
void reset_watch_poll(void);

// The older pad layer.
struct PadCompatStatus {
    uint16_t type;
    uint8_t status;
    uint8_t error;
};
struct PadCompatRecord {
    uint16_t buttons;
    int8_t stick_x, stick_y;
    uint8_t error;
    uint8_t unused;
    int8_t cstick_x, cstick_y;
    uint8_t trigger_r, trigger_l;
};
static_assert(sizeof(PadCompatStatus) == 4 && sizeof(PadCompatRecord) == 10);

int32_t pad_compat_init(OSMessageQueueObject* queue, uint8_t* pattern, PadCompatStatus* status);
void pad_compat_set_port_count(uint8_t n);
uint8_t pad_compat_port_count(void);
int32_t pad_compat_query_status(uint8_t* pattern, PadCompatStatus* status);
int32_t pad_compat_get_query(PadCompatStatus* status);
int32_t pad_compat_start_query(OSMessageQueueObject* queue);
int32_t pad_compat_start_read(OSMessageQueueObject* queue);
void pad_compat_read(PadCompatRecord* records);
void pad_compat_read_packed(uint8_t (*out)[6]);
// Converts one console pad button word and its C stick and triggers to the older layout.
uint16_t pad_compat_buttons(uint16_t buttons, int8_t cstick_x, int8_t cstick_y, uint8_t trigger_l, uint8_t trigger_r);

// The clock of the reset watch (OS ticks; null: the OS time base), and the query count (tests).
void debugmode_set_clock(int64_t (*clock)());
uint32_t pad_compat_query_count(void);
// Back to the start-up state (tests).
void debugmode_reset_for_testing(void);
