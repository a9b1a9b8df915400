// Fault clients run by the crash report, the routines that print to the engine's debug console
// and wait, the hang report, the main-stick scaling and the boot voice's read.
#pragma once

#include <cstdint>

struct FaultClient;
using FaultClientProc = void (*)(const char* argument1, uint32_t argument2);
struct FaultClient {
    FaultClient* next;
    FaultClientProc callback;
    const char* argument1;
    uint32_t argument2;
    uint8_t priority;
    uint8_t flags; // bit 0 page 0, bit 1 page 1, bit 2 no separator, bit 3 no heading
};
struct FaultClientList {
    uint8_t count;
    FaultClient* head;
};
const FaultClientList* fault_client_list();

void debug_callbacks_init(void);
void fault_AddClient(FaultClient* client, FaultClientProc callback, const char* argument1, uint32_t argument2,
                     uint8_t priority, uint8_t flags);
void debug_callback_add_default(FaultClient* client, FaultClientProc callback, const char* argument1,
                                uint32_t argument2);
void debug_callback_dump(int32_t page);

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void debug_console_printf(const char* format, ...);
void debug_console_flush(void);
int32_t debug_read_exception_pad(uint32_t* pressed, uint32_t* held);
void debug_wait_ms(uint32_t milliseconds);
void thread_hang_report(const char* path, int32_t line);

// The main stick of a game pad record (the game core's 24-byte pad: now, last, on, off samples
// of buttons, stick x and y, error and a spare byte); the adjusted stick goes to the fourth.
struct GamePad;
int32_t gamepad_stick_x(const GamePad* pad);
int32_t gamepad_stick_y(const GamePad* pad);
void pad_set_adjusted_stick(GamePad* pad, int32_t x, int32_t y);
void pad_adjust_stick(GamePad* pad);

// The boot voice sample read from the main program image; the sound start-up plays and clears it.
inline constexpr uint32_t kBootVoiceBytes = 39168;
uint8_t* boot_voice_buffer();
void boot_voice_load(void);
