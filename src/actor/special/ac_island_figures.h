// Two of the smallest characters: the floating figure (profile 228), who bobs up and down at one
// fixed place of the town playing one animation and cannot be spoken to, and marks the events'
// flag byte as the island visitor's while it lives; and the one-line speaker (profile 179, name
// id 0xD06C), who answers every talk with one line.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

inline constexpr int16_t kFloatingFigureProfile = 228;
inline constexpr int16_t kOneLineSpeakerProfile = 179;
inline constexpr uint16_t kOneLineSpeakerId = 0xD06C;
inline constexpr int32_t kFloatingFigureAnimation = 116;
inline constexpr int32_t kOneLineMessage = 12614;
// The floating figure's place and facing.
inline constexpr float kFloatingFigureX = 3580.0f, kFloatingFigureZ = 4670.0f;
inline constexpr int16_t kFloatingFigureFacing = 0x3060;

struct FloatingFigure {
    npc_actor npc;
    int16_t bob_phase; // a 16-bit angle, 512 a frame: one bob every 128 frames
};
static_assert(sizeof(FloatingFigure) <= kNpcSlotSize, "the floating figure must fit a villager instance slot");

inline FloatingFigure* floating_figure_of(Actor* actor) { return reinterpret_cast<FloatingFigure*>(actor); }

extern const ActorProfile floating_figure_profile, one_line_speaker_profile;

// The floating figure's step before the standard one: the vertical velocity that brings it to
// home y + 4 + 4 sin(bob phase) this frame.
void floating_figure_bob(FloatingFigure* figure);

void install_island_figures(void);
