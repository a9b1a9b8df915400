// The pack seller (profile 62, name id 0xD007), the visitor of town event 69: he sells turnips in
// packs of 10, 50 and 100 at the week's base turnip price and offers another pack after a sale.
// He greets a player he has already spoken to during the event differently.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

inline constexpr int16_t kPackSellerProfile = 62;
inline constexpr uint16_t kPackSellerId = 0xD007;
inline constexpr int32_t kPackSellerEvent = 69;
extern const ActorProfile pack_seller_profile;

// The packs by choice: item and turnip count.
struct turnip_pack {
    uint16_t item;
    int32_t count;
};
inline constexpr turnip_pack kTurnipPacks[3] = {{0x2F00, 10}, {0x2F01, 50}, {0x2F02, 100}};

// The price of one turnip: the week's base price.
int32_t pack_seller_unit_price(void);
// The met list's entry of a player number (0-4) in the common block's event data area.
uint8_t* pack_seller_met_entry(int32_t player);

struct pack_seller;
using PackTalkProc = void (*)(pack_seller* s, PlayState* play);

struct pack_seller {
    npc_actor npc;
    int32_t pack;    // the chosen pack, 0-2
    int32_t process; // the talk process running
    PackTalkProc talk_proc;
    void (*set_talk_proc)(pack_seller* s, PlayState* play, int32_t n);
};
static_assert(sizeof(pack_seller) <= kNpcSlotSize, "the seller must fit a villager instance slot");

inline pack_seller* pack_seller_of(Actor* actor) { return reinterpret_cast<pack_seller*>(actor); }

enum : int32_t {
    kPackIdle = 0,
    kPackPriceList = 1,
    kPackFirstSale = 2,
    kPackAnother = 3,
    kPackFurtherSale = 4,
    kPackPayBag = 5,
    kPackPaid = 6,
    kPackHandOver = 7,
};

void install_pack_seller(void);
