// The plaza group (profile 146): five members 0xD049-0xD04D who stand together at the pool
// block, each holding a tool and facing by the block's layout variant, looping one animation at
// a speed by villager kind; spoken to, a member says one of three lines that name the members
// present, which the file keeps in a five-entry table.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kPlazaGroupProfile = 146;
inline constexpr uint16_t kPlazaFirstMemberId = 0xD049;
inline constexpr int32_t kPlazaMembers = 5;
inline constexpr int32_t kPlazaAnimation = 121;
inline constexpr int32_t kPlazaTool = 47;

struct plaza_member;
using PlazaProc = void (*)(plaza_member* p, PlayState* play);

struct plaza_member {
    npc_actor npc;
    PlazaProc step; // the current action's step
    int32_t action; // always 0
};

inline plaza_member* plaza_member_of(Actor* actor) { return reinterpret_cast<plaza_member*>(actor); }

// The members present, by member number, and how many live.
struct plaza_group_members {
    Actor* member[kPlazaMembers];
    int32_t live;
};
plaza_group_members& plaza_group(void);

extern const ActorProfile plaza_group_profile;

// The facing of member m (0-4) at layout variant v (0-6); false outside the table (no pool block
// gives v -1), the spawn facing then kept.
bool plaza_member_facing(int32_t m, int32_t v, int16_t* facing);
// Action 0: the looping animation at the kind's speed with a loop counter of 1 or 2.
void plaza_member_start_action(plaza_member* p);
void plaza_member_start(Actor* actor, PlayState* play);
int32_t plaza_member_talk_ready(Actor* actor, PlayState* play);
int32_t plaza_member_talk_end(Actor* actor);

void install_plaza_group(void);
