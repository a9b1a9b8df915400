// What the creature actors share: an effect request through the effects' table (nothing while it
// is absent), the direction upstream of the water under an actor, and the distances they measure.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

// Requests effect `type` at a position with the variant as its second argument.
void creature_effect(int32_t type, const Vec3f* position, uint16_t angle, PlayState* play, int32_t variant);
// The direction opposite to the flow of the ground attribute in an actor's background result.
int16_t creature_upstream(const Actor* actor);
// The ground attribute of an actor's background result (bits 15 to 20).
inline uint32_t creature_ground_attr(const Actor* actor) { return (actor->bg.flags >> 15) & 0x3Fu; }
// The player when it is the real player with its service table (null otherwise).
struct PlayerActor;
PlayerActor* creature_player(PlayState* play);
// Its current action (-1 without a player).
int32_t creature_player_action(PlayState* play);
// The player's action tests: the ground target of the tool actions, the net's swing position and
// the hit point of the work actions.
bool creature_player_ground_target(PlayState* play);
bool creature_player_net_swing(PlayState* play);
bool creature_player_work_hit(PlayState* play);
float creature_distance_xz(const Vec3f& a, const Vec3f& b);
