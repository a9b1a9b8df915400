// The bridge (profile 188, items 0x584B and 0x584C): spans a river diagonally over seven units,
// laying walkable heights over them and reserving the six outer ones, marks its place for the
// footsteps on wood, and sways while the player runs across its deck.
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kBridgeProfile = 188;
inline constexpr uint16_t kBridgeItem = 0x584B;
inline constexpr uint16_t kBridgeTurnedItem = 0x584C;
inline constexpr uint16_t kBridgeMarker = 0xF121;
inline constexpr int kBridgeUnits = 7;

struct BridgeActor {
    StructureActor structure;
    float amplitude;
    float blend; // 0 the joints at rest, 1 the animated sway
};
static_assert(sizeof(BridgeActor) <= kStructureSlotBytes);

inline BridgeActor* bridge_of(Actor* actor) { return reinterpret_cast<BridgeActor*>(actor); }

// One unit of an item's list: at x + 40 dx, z + 40 dz, with height record `record`.
struct BridgeUnit {
    int16_t dx, record, dz;
};
extern const BridgeUnit bridge_units[2][kBridgeUnits];
extern const StructureUnitHeights bridge_unit_heights[6];
// The rest angles of the joints the sway blends from.
int16_t bridge_rest_angle(int32_t joint);

extern const ActorProfile bridge_profile;

// Lays the heights of the seven units (a corner at the centre's ground height becomes deck) and
// reserves every unit but the centre.
void bridge_set_units(BridgeActor* bridge);
// One move's sway from the player's place and speed on the deck.
void bridge_sway(BridgeActor* bridge, PlayState* play);
// A joint's z angle between its rest angle and its animated one by the blend.
int16_t bridge_blended_angle(int32_t joint, int16_t animated, float blend);

void bridge_ct(Actor* actor, PlayState* play);
void bridge_dt(Actor* actor, PlayState* play);
void bridge_move(Actor* actor, PlayState* play);
void bridge_draw(Actor* actor, PlayState* play);
