// The event rope: laid on the ground for event 14, it raises the three units it lies on and
// slides its middle part along x by the value the event-14 control keeps in the event's slot.
#pragma once

#include <cstdint>

#include "game/gfx_list.h"
#include "game/m_actor.h"

inline constexpr int16_t kEventRopeProfile = 167;
inline constexpr int32_t kEventRopeVertices = 60;

extern const ActorProfile event_rope_profile;

// Game data, null where not filled: the rope's 60 vertices, its display list (drawing the
// vertices of segment 8) and its shadow list.
struct EventRopeModel {
    const GfxVertex* vertices;
    const GfxCommand* list;
    const GfxCommand* shadow;
};
extern EventRopeModel event_rope_model;

// Whether a vertex slides with the event's value.
bool event_rope_vertex_moves(int32_t index);
// The slide of the marked vertices: the slot's value x 100, 0 without the slot.
int32_t event_rope_shift(void);
// The rope's vertices shifted into `out` (60 entries).
void event_rope_shifted(GfxVertex* out, const GfxVertex* vertices, int32_t shift);

// Declares the rope's model as a game data table.
void event_rope_data_tables(void);
