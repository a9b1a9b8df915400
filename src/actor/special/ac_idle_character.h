// The idle background character (profile 31): stays at its place, cannot be spoken to and plays
// one of two idle animations after another, chosen at random, through its own action.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kIdleCharacterProfile = 31;
inline constexpr uint16_t kIdleCharacterId = 0xD038;
inline constexpr uint8_t kIdleActionKind = 16;
inline constexpr uint32_t kIdleCharacterFlags = 959;

struct idle_character;
using IdleProc = void (*)(idle_character* c, PlayState* play);

struct idle_character {
    npc_actor npc;
    int32_t action; // 0 the looping idle, 1 the one-shot idle
    IdleProc step;
};

inline idle_character* idle_character_of(Actor* actor) { return reinterpret_cast<idle_character*>(actor); }

extern const ActorProfile idle_character_profile;

// Idle action n: its animation (68 looping, 69 once) with a loop counter of 2-4.
void idle_character_start_action(idle_character* c, int32_t n);
// The next idle action after one ended, drawn at random.
void idle_character_start_random(idle_character* c);

void install_idle_character(void);
