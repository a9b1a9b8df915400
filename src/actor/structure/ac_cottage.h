// The two island cottages (profiles 202 and 203, items 0x5850 and 0x5851): door buildings the
// player enters by a door demo. Cottage 202's door is on a corner and its lights follow room
// light 8; cottage 203 belongs to the island resident: while the resident is at home its door
// gives the resident's talk instead, and its window is lit at night while the resident is in.
#pragma once

#include <cstdint>

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kCottageProfile = 202;
inline constexpr int16_t kResidentCottageProfile = 203;
inline constexpr uint16_t kCottageItem = 0x5850;
inline constexpr uint16_t kResidentCottageItem = 0x5851;

extern const ActorProfile cottage_profile, resident_cottage_profile;

// Non-zero while the island resident is at home: the resident record's actor flag, which the
// villager framework keeps.
int32_t island_resident_at_home(void);

// The cottage kind (0 for 202, 1 for 203) and the last door-check result kept in the work word.
int32_t cottage_kind(const StructureActor* cottage);
int32_t cottage_last_check(const StructureActor* cottage);
// The door check: 5 the resident's talk, 1 the player goes in (door state 3), 3 the door opens
// for someone coming, 4 and 2 the door plays its coming-out half, 0 nothing.
int32_t cottage_door_check(StructureActor* cottage, PlayState* play);
// The light level the cottage's lights aim at now (1.0 or 0).
float cottage_lights_on_value(const StructureActor* cottage);
// The unit heights of kind 0 (16 units, i and j from -1 to 2, listed by j then i) and kind 1
// (9 units from x - 40 to x + 40, rows z + 40 to z - 40).
struct CottageUnit {
    float x, z;
    uint8_t heights[7]; // attribute (100 keeps the unit's), five corners, the flag
};
extern const CottageUnit cottage_units_0[16];
extern const CottageUnit cottage_units_1[9];

enum : int32_t {
    kCottageIdle = 0,
    kCottageWaitEntry = 1,
    kCottageWaitExit = 2,
    kCottageOpening = 3,
    kCottagePlayOut = 4,
    kCottageEmpty = 5,
};
