// The train passenger (profile 225, name id 0xD07A): walks through the train interior, in from the
// side through the train door to (140, 350) or the other way round, on a fixed path of ten
// states, and removes itself at the end. Its parent character makes it and keeps a pointer to it.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

inline constexpr int16_t kTrainPassengerProfile = 225;
inline constexpr uint16_t kTrainPassengerId = 0xD07A;
extern const ActorProfile train_passenger_profile;

struct TrainPassenger;
using PassengerStep = void (*)(TrainPassenger* passenger, PlayState* play);

struct TrainPassenger {
    npc_actor npc;
    int32_t state; // 0-9, -1 done
    int32_t next_state;
    PassengerStep step;
    Actor* door; // the train door, found at construction
};
static_assert(sizeof(TrainPassenger) <= kNpcSlotSize, "the passenger must fit a villager instance slot");

inline TrainPassenger* train_passenger_of(Actor* actor) { return reinterpret_cast<TrainPassenger*>(actor); }
void train_passenger_set_state(TrainPassenger* passenger, PlayState* play, int32_t n);
