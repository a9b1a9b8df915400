// The hourly train past the station: its record, the scheduled, called, player-arrival and
// title-demo set-ups, the per-frame step that moves it, drives its sound and places the engine
// and car structures near the player.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct PlayState;

struct TrainRecord {
    uint8_t request; // 0 none, 2 a passenger, 3 the player arrives by train, 4 refused
    uint8_t car_sound_byte;
    uint8_t hold;
    uint8_t hold_wanted;
    uint8_t standing;
    uint8_t day;
    uint8_t phase;
    uint8_t timer;
    uint32_t time;
    float speed;
    Vec3f pos;
    uint8_t signal;
};

inline constexpr uint16_t kTrainEngineName = 0x580A;
inline constexpr uint16_t kTrainCarName = 0x580B;

extern TrainRecord train_record;
extern uint8_t train_spawn_pending;
extern const uint32_t train_schedule[25];

void train_step(PlayState* play);
void train_day_step(void);
int32_t train_request_step(PlayState* play);
void train_move(PlayState* play, int32_t sound_event);
void train_place_actors(PlayState* play);
uint32_t train_next_arrival(void);
int32_t train_time_reached(void);
int32_t train_near_player_block(PlayState* play, const Vec3f* position);
void train_setup_scheduled(void);
void train_setup_called(void);
void train_setup_player_arrival(void);
void train_setup_demo(void);
