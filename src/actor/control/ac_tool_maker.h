// The tool maker: publishes tool_service_table, reserves one object-bank slot of the scene for
// the player's tools and spawns a held tool by tool index as a child of its holder.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/service_tables.h"

inline constexpr int16_t kToolMakerProfile = 68;
inline constexpr int32_t kToolIndices = 68;
// Tools of the player up to this index share the reserved bank slot.
inline constexpr int32_t kPlayerToolSharedMax = 31;

// The fields of a held tool the maker writes (the held tool's own record begins with them).
struct tool_actor_head {
    Actor actor;
    int32_t tool_index;
    int32_t tool_state;
};

extern const ActorProfile tool_maker_profile;
extern const uint16_t tool_profile_table[kToolIndices];

// The player's calls (each does nothing, or answers 0 / null, without a tool maker).
int32_t tool_maker_present(void);
Actor* tool_maker_make(int32_t index, int32_t state, Actor* holder, PlayState* play, int32_t argument, int32_t* out);
void tool_maker_set_state(Actor* caller, Actor* tool, int32_t state);
