// The pad manager: the console pads' status as the game's button words in the game state's four
// pads, the pad-0 helpers locked during title demos, and the play state's stick record.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "console/os/os_types.h"

namespace hmts {
struct GamePointerState;
}

struct GamePad;

// Game button bits.
enum : uint16_t {
    kPadA = 0x8000,
    kPadB = 0x4000,
    kPadZ = 0x2000,
    kPadStart = 0x1000,
    kPadUp = 0x0800,
    kPadDown = 0x0400,
    kPadLeft = 0x0200,
    kPadRight = 0x0100,
    kPadY = 0x0080,
    kPadX = 0x0040,
    kPadL = 0x0020,
    kPadR = 0x0010,
    kPadCUp = 0x0008,
    kPadCDown = 0x0004,
    kPadCLeft = 0x0002,
    kPadCRight = 0x0001,
};

struct PadSample;

struct PadManager {
    uint32_t connected_mask;
    struct {
        void (*proc)(void* argument);
        void* argument;
    } callbacks[2];
    GamePad* pads_unused;
    uint8_t records[4][24]; // GamePad-shaped
    struct {
        uint16_t buttons;
        int8_t x, y;
        uint8_t error, spare;
    } converted[4];
    uint8_t connected[4];
    uint8_t second_flag[4];
    uint8_t motor[4];
    uint32_t rumble_command;
    uint8_t motor_hold_off;
    int32_t pad_count;
    uint32_t last_retrace;
    // The read lock, the serial queue and the third queue of the manager's creation.
    OSMessageQueueObject read_lock, serial, third;
    OSMessage read_slot, serial_slot, third_slots[8];
};
extern PadManager padmgr;

void padmgr_init(void);
void padmgr_read(GamePad* pads, int32_t mode);
void padmgr_reset_game_pads(GamePad* pads);
void padmgr_poll(void);
void padmgr_update_status(void);
void padmgr_convert_to_game(GamePad* pads, int32_t mode);
int32_t padmgr_pad_connected(int32_t n);
void padmgr_set_motor(int32_t n, int32_t state);
void padmgr_rumble_stop(void);
void padmgr_rumble_start(void);
// The console's six status bytes as the game's word (buttons and the second stick).
uint16_t padmgr_game_buttons(uint16_t console_buttons, int8_t second_x, int8_t second_y);

uint16_t pad_held_buttons(void);
uint16_t pad_pressed_buttons(void);
int32_t pad_is_held(uint16_t mask);
int32_t pad_is_pressed(uint16_t mask);
int32_t pad_stick_x(void);
int32_t pad_stick_y(void);

struct PlayStick {
    float x, y, strength;
    int16_t angle;
    float last_x, last_y, last_strength;
    int16_t last_angle;
    float x2, y2, strength2;
    float last_x2, last_y2, last_strength2;
};
void pad_stick_process(PlayStick* stick, float x, float y);

// Touch controls: the port's pointer as a touch surface (button bit 2 action, bit 0 move).
struct PlayState;
struct PadTouch {
    uint8_t tap, hold, long_hold, run, walking;
    float timer; // -1 stopped
};
extern PadTouch pad_touch;
// Where the pointer state is read (tests point it at their own record).
extern const hmts::GamePointerState* (*pad_pointer_source)(void);
int32_t pad_touch_active(void);
int32_t pad_touch_tap(void);
int32_t pad_touch_run(void);
void pad_touch_update(PlayState* play);
void pad_touch_to_stick(PlayState* play, int32_t* x, int32_t* y);
// The offset on the ground plane at the player's height from the player to the point under the
// pointer; 0 when the point lies behind the camera or the system is degenerate.
int32_t pad_pointer_ground_offset(PlayState* play, const Vec3f* player_pos, Vec3f* offset);
void padmgr_Create(void* queue, int32_t a, int32_t b, void* stack);
