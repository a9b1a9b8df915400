// The structure control (profile 69): publishes the structure table while it lives and, in the
// town, tells the building the player came out of to play its coming-out sequence.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

inline constexpr int16_t kStructureControlProfile = 69;

struct StructureControl {
    Actor actor;
    // The door data of the scene change that brought the player here: the structure the player
    // left (0 when nothing is pending) and the exit kind.
    uint16_t door_name;
    uint8_t exit_kind;
};
inline constexpr uint32_t kStructureControlBytes = 440;
static_assert(sizeof(StructureControl) <= kStructureControlBytes);

extern const ActorProfile structure_control_profile;

void structure_control_ct(Actor* actor, PlayState* play);
void structure_control_dt(Actor* actor, PlayState* play);
void structure_control_move(Actor* actor, PlayState* play);
void structure_control_deliver_door_request(StructureControl* control, PlayState* play);
