// The tool maker: publishes tool_service_table, reserves one object-bank slot of the scene for
// the player's tools and spawns a held tool by tool index as a child of its holder.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/service_tables.h"

inline constexpr int16_t kToolMakerProfile = 68;
inline constexpr int32_t kToolKinds = 68;
// Tools of the player up to this index share the reserved bank slot.
inline constexpr int32_t kPlayerToolSharedMax = 31;

// The common head of every held tool: the maker writes the index and the requested state; the
// holder writes its hand matrix during its own draw and raises matrix_written, which the tool's
// draw lowers when it uses the matrix.
struct tool_actor_head {
    Actor actor;
    int32_t tool_index;
    Matrix4f hand_matrix;
    int32_t matrix_written;
    int32_t drawn_once;
    int32_t tool_state; // the requested state
};

extern const ActorProfile tool_maker_profile;
extern const uint16_t tool_profile_table[kToolKinds];

// The player's calls (each does nothing, or answers 0 / null, without a tool maker).
int32_t tool_maker_present(void);
Actor* tool_maker_make(int32_t index, int32_t state, Actor* holder, PlayState* play, int32_t argument, int32_t* out);
void tool_maker_set_state(Actor* caller, Actor* tool, int32_t state);
// The holder's hand matrix handed to its held tool (nothing without a tool).
void tool_take_hand_matrix(Actor* tool, const Matrix4f* matrix);
