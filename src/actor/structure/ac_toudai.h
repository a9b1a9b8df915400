// The lighthouse (profile 175, item 0x5844): its lamp head turns and throws a beam on the nights
// it is lit, and during the lighthouse week the player may walk in to light it.
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kLighthouseProfile = 175;
inline constexpr uint16_t kLighthouseItem = 0x5844;
inline constexpr uint16_t kLighthouseMarker = 0xF11E;
inline constexpr int16_t kLighthousePalette = 90;
inline constexpr int32_t kLighthouseInteriorScene = 50;
inline constexpr int32_t kLighthouseStart = 0, kLighthouseDark = 1, kLighthouseLit = 2, kLighthouseGoingDark = 3;
// The frame the lamp head rests on while dark.
inline constexpr float kLighthouseRestFrame = 51.0f;

struct LighthouseActor {
    StructureActor structure;
    int32_t lamp; // 1 while the lamp is lit
    float beam_blue;
    float beam_alpha;
    float beam_level;
};
inline constexpr uint32_t kLighthouseInstanceBytes = 832;
static_assert(sizeof(LighthouseActor) <= kLighthouseInstanceBytes);

extern const ActorProfile lighthouse_profile;

// The player stands at the door: within 20 of the drawn x, strictly between 65 and 0 south of the
// drawn z, facing within 8,191 of north-south 0.
bool lighthouse_door_test(const StructureActor* lighthouse, PlayState* play);
// One step of the beam's colour, alpha and level after the action (frame factor applied).
void lighthouse_beam_update(LighthouseActor* lighthouse);
// A beam value as the colour byte: 0 at or below 0, 255 at or above 255, else truncated.
uint8_t lighthouse_beam_byte(float value);

void lighthouse_ct(Actor* actor, PlayState* play);
void lighthouse_dt(Actor* actor, PlayState* play);
void lighthouse_first_move(Actor* actor, PlayState* play);
void lighthouse_move(Actor* actor, PlayState* play);
void lighthouse_draw(Actor* actor, PlayState* play);
