// The shirt watcher (profile 75, name id 0xD00F, event 61's visitor): the first player through
// his four-talk introduction becomes his partner and gets a gift by the answers given; the
// partner then gets a gift for each new shirt shown at two talks in a row, up to ten shirts.
// Other players hear that he already has a partner.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kShirtWatcherProfile = 75;
inline constexpr uint16_t kShirtWatcherId = 0xD00F;
inline constexpr int32_t kShirtWatcherEvent = 61;
inline constexpr int32_t kShirtsSeenMax = 10;

// The partner slot (first-set event slot 61, kind 0), as its bytes lie.
struct shirt_partner_slot {
    uint8_t partner[20];
    uint8_t count; // shirts seen, 0-10
    uint8_t reserved;
    uint16_t seen[kShirtsSeenMax];
};
static_assert(sizeof(shirt_partner_slot) == 42);

// The talk slot (second-set event slot 61, kind 0).
struct shirt_talk_slot {
    uint8_t answers; // 0-3
    uint8_t stage;
    uint8_t block_x, block_z; // his block at the last counted talk
    int16_t last_shirt;
};

struct shirt_line {
    int32_t message;
    int32_t process;
};
inline constexpr int32_t kShirtLines = 24;
extern const shirt_line shirt_lines[kShirtLines];

struct shirt_watcher;
using ShirtProc = void (*)(shirt_watcher* w, PlayState* play);

struct shirt_watcher {
    npc_actor npc;
    int32_t process;
    ShirtProc talk_proc;
    void (*set_process)(shirt_watcher* w, int32_t n);
    uint16_t gift;
    const shirt_line* line;
    shirt_partner_slot* partner;
    shirt_talk_slot* talk;
};
static_assert(sizeof(shirt_watcher) <= kNpcSlotSize);

inline shirt_watcher* shirt_watcher_of(Actor* actor) { return reinterpret_cast<shirt_watcher*>(actor); }

extern const ActorProfile shirt_watcher_profile;

// Sets talk process n (0-6) and runs its start.
void shirt_watcher_set_process(shirt_watcher* w, int32_t n);
// The line of this talk (an index into shirt_lines), with its effects on the slots and pockets.
int32_t shirt_watcher_choose_line(shirt_watcher* w);
// The talk's start: the line chosen, the event marked, its message shown.
void shirt_watcher_talk_start(Actor* actor, PlayState* play);

void install_shirt_watcher(void);
