// The gift visitor (profile 168, name id 0xD064) of town event 68: stands facing north, mostly
// says a passing line; about one time in three he asks the player to wait, plays a long gesture,
// calls the player himself to tell his story and gives a present from the shop's first list. A
// player without a free pocket slot gets it at a later talk. Once it has been given, a visitor
// made afterwards removes itself at once.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

inline constexpr int16_t kGiftVisitorProfile = 168;
inline constexpr uint16_t kGiftVisitorId = 0xD064;
inline constexpr int32_t kGiftVisitorEvent = 68;
inline constexpr int32_t kGiftVisitorSlotKind = 13;
inline constexpr int32_t kGiftVisitorRows = 5;

// The visitor flags, the first u16 of the event slot's data.
enum : uint16_t {
    kGiftStoryTold = 1,
    kGiftPresentGiven = 2,
    kGiftPromised = 4,
};

struct GiftVisitor;
using GiftVisitorProc = void (*)(Actor* actor, PlayState* play);

struct GiftVisitor {
    npc_actor npc;
    GiftVisitorProc main_step;
    GiftVisitorProc talk_proc;
    int32_t wait;
    uint8_t row;
    uint8_t after_talk_row;
    uint8_t skip_offer;
    uint8_t saved_melody;
};
static_assert(sizeof(GiftVisitor) <= kNpcSlotSize, "the gift visitor must fit a villager instance slot");

inline GiftVisitor* gift_visitor_of(Actor* actor) { return reinterpret_cast<GiftVisitor*>(actor); }

extern const ActorProfile gift_visitor_profile;

// The visitor flags (0 without the event slot).
uint16_t gift_visitor_flags(void);
void gift_visitor_set_row(Actor* actor, PlayState* play, int32_t row);
// Which talk procedure runs: 0 none, 1 the wait request, 2 the story answer, 3 the present step.
int32_t gift_visitor_talk_proc(const GiftVisitor* visitor);

void install_gift_visitor(void);
