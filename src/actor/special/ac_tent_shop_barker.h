// The tent-shop barker (profile 45, name id 0xD001): stands beside the travelling sale's stall
// facing south and talks passers-by into it; after a talk he turns about, walks into the stall
// and the player follows him in. Hidden after the player comes back out; gone with the stall.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

inline constexpr int16_t kBarkerProfile = 45;
inline constexpr uint16_t kBarkerId = 0xD001;

enum : int32_t { kBarkerFaceSouth, kBarkerTurnAbout, kBarkerWalkIn, kBarkerIdle, kBarkerModes };

struct tent_shop_barker {
    npc_actor npc;
    int32_t mode;
    int32_t done; // 255 once the mode has finished
    void (*step)(tent_shop_barker* barker, PlayState* play);
    Actor* stall;
    int32_t next_mode;
    uint8_t held;
};
inline tent_shop_barker* barker_of(Actor* actor) { return reinterpret_cast<tent_shop_barker*>(actor); }

extern const ActorProfile barker_profile;
void install_barker(void);

void barker_set_mode(tent_shop_barker* barker, int32_t mode);
// One think step (after the action's phases): the next action after a talk or a finished mode.
void barker_think_step(tent_shop_barker* barker, PlayState* play);
// The talk's start: 1930 for a buyer (the later buyer entry's item), 1929 for the room's last
// visitor, else 1928.
void barker_talk_start(Actor* actor, PlayState* play);
void barker_set_held(tent_shop_barker* barker, PlayState* play, uint8_t value);
