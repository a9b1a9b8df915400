// The two train arrival directors: the move-in director (profile 91, kind 1), which brings a new
// player from the train to the house that becomes theirs, and the train arrival director (profile
// 23, kind 2), which plays only the arrival at the station. Both publish their director record
// through `director_12` while they live and step through a table of steps, each with an entry run
// once and a move run every frame.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/service_tables.h"

inline constexpr int16_t kMoveInDirectorProfile = 91;
inline constexpr int16_t kTrainArrivalDirectorProfile = 23;
inline constexpr uint16_t kStationCharacterId = 0xD00E;
inline constexpr int32_t kMoveInLoan = 17400;

struct ArrivalDirector;
using DirectorStepProc = void (*)(ArrivalDirector* director, PlayState* play);

struct ArrivalDirector {
    Actor actor;
    int32_t step;
    int32_t next_step; // the move-in director's step after step 6
    DirectorStepProc step_proc;
    Actor* train_car;
    Actor* station_character;
    // The move-in director's: the house character and what it and the player houses report.
    Actor* house_character;
    int32_t house_reached;
    int32_t picked_house_state; // 1 the picked house is empty, 2 it is owned
    int32_t house_number;
    int32_t arrived;
    uint8_t music_state; // 0 none, 1 waiting for the music to end, 2 the closing song
    int32_t talk_started;
    int32_t from_house;
    int32_t done;
};

extern const ActorProfile move_in_director_profile, train_arrival_director_profile;
// The house character by shop level, and per house number its spawn values and x offset.
extern const uint16_t move_in_house_character[4];
extern const uint8_t move_in_spawn_a[4], move_in_spawn_b[4];
extern const float move_in_offset_x[4];

// Step n: its move becomes the step procedure and its entry runs at once.
void arrival_director_set_step(ArrivalDirector* director, PlayState* play, int32_t n);
// The house hand-over of the move-in: the picked house to the current player, the four catalogue
// marks, the player moved in (the event flags and the narrowed block edges released), the loan and
// the shop's work waiting in the active errand.
void move_in_hand_over(ArrivalDirector* director, PlayState* play);

void move_in_director_ct(Actor* actor, PlayState* play);
void move_in_director_dt(Actor* actor, PlayState* play);
void train_arrival_director_ct(Actor* actor, PlayState* play);
void train_arrival_director_dt(Actor* actor, PlayState* play);
void arrival_director_move(Actor* actor, PlayState* play);
