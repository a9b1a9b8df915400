// The pool-side watchers: characters that stand at the town's pool block holding one pose, facing
// by the pool block's type, and answer the player, their lines changing while the pool event
// runs. Profile 142 serves the five members 0xD03F-0xD043; profile 141 a single watcher on the
// pool's edge, shifted from its spawn point, who speaks the first member's lines.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kPoolEdgeWatcherProfile = 141;
inline constexpr int16_t kPoolWatcherProfile = 142;
inline constexpr uint16_t kPoolFirstMemberId = 0xD03F;
inline constexpr uint16_t kPoolLastMemberId = 0xD043;
inline constexpr int32_t kPoolEvent = 37;

struct pool_edge_watcher {
    npc_actor npc;
};

struct pool_watcher {
    npc_actor npc;
    int32_t member; // name id - 0xD03F
};

inline pool_watcher* pool_watcher_of(Actor* actor) { return reinterpret_cast<pool_watcher*>(actor); }

extern const ActorProfile pool_edge_watcher_profile;
extern const ActorProfile pool_watcher_profile;

// The facing of the edge watcher and of a member (0-4) at pool type k (0-6); false outside the
// tables (no pool block gives k -1), the spawn facing then kept.
bool pool_edge_facing(int32_t k, int16_t* facing);
bool pool_member_facing(int32_t member, int32_t k, int16_t* facing);
// The first line of a villager kind (0-5), from the pool event's set while it runs.
int32_t pool_watcher_message_base(int32_t kind, bool event_running);

// The greetings: the edge watcher's and a member's (0xD043 its own lines without names).
void pool_edge_greeting(Actor* actor, PlayState* play);
void pool_member_greeting(Actor* actor, PlayState* play);
void pool_last_member_greeting(Actor* actor, PlayState* play);
int32_t pool_watcher_talk_ready(Actor* actor, PlayState* play);
int32_t pool_watcher_talk_end(Actor* actor);

void install_pool_watchers(void);
