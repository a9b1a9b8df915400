// The carpet exchanger (profile 61, name id 0xD006), the visitor of town event 79: he offers a
// carpet of the shop's list for one of the player's carpets and a fee. The fee starts at 3,000
// and doubles with each exchange of the event, up to four doublings. A handed item that is not a
// carpet comes back and the pocket menu is offered again.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

inline constexpr int16_t kCarpetExchangerProfile = 61;
inline constexpr uint16_t kCarpetExchangerId = 0xD006;
inline constexpr int32_t kCarpetExchangeEvent = 79;
extern const ActorProfile carpet_exchanger_profile;

// The exchanges of the event (0-4), kept in the common block's event data area.
int32_t carpet_exchange_count(void);
void carpet_exchange_set_count(int32_t count);
// The fee of the next exchange: 3,000 doubled once per exchange made.
int32_t carpet_exchange_fee(void);
// A pocket carpet: codes 0x2600-0x26FF.
bool carpet_item(uint16_t item);

struct carpet_exchanger;
using CarpetTalkProc = void (*)(carpet_exchanger* c, PlayState* play);

struct carpet_exchanger {
    npc_actor npc;
    CarpetTalkProc talk_proc;
    void (*set_talk_proc)(carpet_exchanger* c, PlayState* play, int32_t n);
    int32_t fee;
    uint16_t offered;
    uint16_t returned;
    uint8_t after_wait;
    uint8_t process; // the talk process running
    // The pocket menu's choice: whether the menu was seen open, the item and its slot.
    uint8_t menu_seen;
    uint16_t chosen;
    int8_t chosen_slot;
};
static_assert(sizeof(carpet_exchanger) <= kNpcSlotSize, "the exchanger must fit a villager instance slot");

inline carpet_exchanger* carpet_exchanger_of(Actor* actor) { return reinterpret_cast<carpet_exchanger*>(actor); }

enum : int32_t {
    kCarpetIdle = 0,
    kCarpetResume = 1,
    kCarpetHandOverReady = 2,
    kCarpetOffer = 3,
    kCarpetChoose = 4,
    kCarpetAdvance = 5,
    kCarpetHide = 6,
    kCarpetPockets = 7,
    kCarpetExchange = 8,
    kCarpetTaken = 9,
    kCarpetGive = 10,
    kCarpetGiving = 11,
    kCarpetGiven = 12,
    kCarpetGiveBack = 13,
    kCarpetGivenBack = 14,
};

void install_carpet_exchanger(void);
