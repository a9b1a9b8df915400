// The event manager (profile 52): follows the event calendar each frame, runs the start and
// finish procedures of every active event type from event_type_table, places the events'
// characters and structures when the player enters their blocks and withdraws them again, runs
// the date-bound checks, and offers the scene rebuild around the player through
// event_manager_service_table.
#pragma once

#include <cstdint>

#include "actor/control/ac_event_place.h"
#include "game/m_actor.h"

inline constexpr int16_t kEventManagerProfile = 52;
inline constexpr uint32_t kEventManagerBytes = 688;
extern event_type_record event_type_table[kEventTypeRows];

extern const ActorProfile event_manager_profile;

void event_manager_ct(Actor* actor, PlayState* play);
void event_manager_dt(Actor* actor, PlayState* play);
void event_manager_move(Actor* actor, PlayState* play);
void event_manager_save(Actor* actor, PlayState* play);
void event_manager_init_state(EventManagerActor* m);
// In the town: decides whether to walk and runs the place/withdraw step over the active list.
void event_manager_walk(EventManagerActor* m, PlayState* play);
int32_t event_manager_goto_event_scene(Actor* manager, int32_t event_type, int32_t code, int32_t landmark_kind);

// The manager's landmark of a kind (null for other kinds or when the town has none).
const EventLandmark* event_manager_landmark(const EventManagerActor* m, uint32_t kind);
// The seed's step after a walk: 9 x ((second | 1) + (seed & 0xD5FE46CF)) + 2 x seed.
uint32_t event_seed_step(uint32_t seed, int32_t second);
// The seed at construction: minute x 16 + second x K[second & 7].
uint32_t event_seed_initial(int32_t minute, int32_t second);
