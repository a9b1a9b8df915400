// The event-window visitor (profile 231): a visitor who wanders within 60 units of where it was
// made and talks only when spoken to; its one conversation depends on whether the current player
// has met it and on whether today lies in the special-event window.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kEventWindowVisitorProfile = 231;
inline constexpr uint16_t kEventWindowVisitorId = 0xD07F;
inline constexpr float kEventWindowWanderRadius = 60.0f;
// The per-player event flag of a player who has met the visitor.
inline constexpr int32_t kEventWindowMetFlag = 32;

struct event_window_visitor;
using WindowVisitorProc = void (*)(event_window_visitor* v, PlayState* play);

struct event_window_visitor {
    npc_actor npc;
    WindowVisitorProc think_step;
    uint8_t think_state;
    uint8_t next_state;
    uint8_t talk_index; // always 0
    uint8_t skip;       // set when a state starts: the offer skips that frame
};

inline event_window_visitor* event_window_visitor_of(Actor* actor) {
    return reinterpret_cast<event_window_visitor*>(actor);
}

extern const ActorProfile event_window_visitor_profile;

// Sets think state n (the visitor has one, state 0) and runs its start.
void event_window_visitor_set_state(event_window_visitor* v, PlayState* play, int32_t n);
void event_window_visitor_greeting(Actor* actor, PlayState* play);
int32_t event_window_visitor_talk_ready(Actor* actor, PlayState* play);
int32_t event_window_visitor_talk_end(Actor* actor);

void install_event_window_visitor(void);
