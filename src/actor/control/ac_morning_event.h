// The controls of two town events: the morning event (type 7), which counts down to 8:00, takes
// the player to the event's place, summons its character, plays its music and waits for the
// character's signals; and the event-14 control, which keeps one jittering value in its event's
// save slot for the event rope and two characters.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

inline constexpr int16_t kMorningEventProfile = 236;
inline constexpr int16_t kEvent14ControlProfile = 160;
inline constexpr uint16_t kMorningSummoned = 0xD081, kMorningHost = 0xD087;

// Published in service_table_pointers().morning_event.
struct MorningEventRecord {
    int32_t phase; // 0-5 by the time of day, 5 from 8:00
    Actor* summoned;
    Actor* host;
    int32_t scene_request; // 1 while the control asks the event manager for the scene change
};

struct MorningEventControl;
using MorningEventProc = void (*)(MorningEventControl* control, PlayState* play);

struct MorningEventControl {
    Actor actor;
    int32_t state; // 0-8
    MorningEventProc state_proc;
    int32_t signal; // written by the summoned character, cleared after every frame
    float timer;
    MorningEventRecord record;
    uint8_t* slot;
    int32_t summoned_active;
};

struct Event14Control {
    Actor actor;
    uint8_t* slot;
    int32_t state;
    float step_accumulator;
};

extern const ActorProfile morning_event_profile;
extern const ActorProfile event14_control_profile;

// The phase of a second of the day.
int32_t morning_event_phase(int32_t seconds);
// The summoned character's signal to the live control (1 and 2).
void morning_event_signal(int32_t value);
// One 60 Hz step of the event-14 value in a slot's data area, at a frame number.
void event14_step(uint8_t* slot, uint32_t frame);
