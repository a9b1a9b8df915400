// Entry points of game modules that the frame loop and the boot call but that are built by
// later parts of the game: each is empty (or its least form) until its module lands.
#pragma once

#include <cstdint>

struct GameState;
struct GamePad;

// Pad manager and rumble.
void padmgr_init(void);
void padmgr_Create(void* queue, int32_t a, int32_t b, void* stack);
void padmgr_read(GamePad* pads, int32_t mode);
void padmgr_no_input(GamePad* pads);
void rumble_record_clear(void);
void rumble_state_start(void);
void rumble_state_end(void);
void rumble_stop_all(void);

// Game clock, music selection and the music request list.
void bgm_boot(void);
void bgm_state_start(void);
void bgm_state_end(void);
void bgm_main(void);
void bgm_reset(void);

// Sound wrappers: one sound step runs one sound frame; clearing the scene clears the interface's.
void sound_step(void);
void sound_scene_clear(void);

// Town record.
void mLd_StartFlagOn(void);

// Field step and turnip prices: the field's placement flag and the turnip week's update.
extern uint8_t field_place_flag;
void turnip_week_update(void);
