// The station attendant (profile 74, name id 0xD00E): greets a player arriving by train, answers
// at the platform, and when the player travels waits for the train, walks the player to the car
// door and sees the train off. His talks run the station's talk processes through the station's
// service table; he owns two pieces of station music.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_think.h"
#include "actor/structure/ac_station.h"

inline constexpr int16_t kStationAttendantProfile = 74;
inline constexpr uint16_t kStationAttendantId = 0xD00E;
inline constexpr int32_t kAttendantRows = 22;
extern const ActorProfile station_attendant_profile;

struct StationAttendant {
    npc_actor npc;
    special_think think; // state, step, param {talk index, next state}
    // The station's talk fields: talk procedure, the train car, the next state (end mode), the
    // station song and the second song, the travel byte.
    StationTalk talk;
    float side_offset;
    uint8_t talk_offer; // 7 player-started, 8 character-started, 0 none
    int16_t saved_melody;
    uint8_t countdown;
    float step_clock;
    float door_x, door_z;
};
static_assert(sizeof(StationAttendant) <= kNpcSlotSize, "the attendant must fit a villager instance slot");

inline StationAttendant* station_attendant_of(Actor* actor) { return reinterpret_cast<StationAttendant*>(actor); }

void station_attendant_set_row(Actor* actor, PlayState* play, int32_t n);
// The first row: 0 for a player arriving by train (or while a train arrival director runs), 5
// after the greeting, else 8 (9 for a visitor, player number 4 or more).
int32_t station_attendant_first_row(PlayState* play);
// The station music: a category-3 song kept in the station song.
void station_attendant_music(StationAttendant* attendant, int16_t song);
