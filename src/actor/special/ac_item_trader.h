// The item trader (profile 44, name id 0xD000), the visitor of town event 74: he asks for an
// item from the pockets, pays for a fish with an item of shop list 4, hands back goods of kind
// 2 and keeps everything else. He trades with three players in all, each town player once; the
// event ends when he is removed after the third trade.
#pragma once

#include <cstddef>
#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "game/m_event_links.h"

inline constexpr int16_t kItemTraderProfile = 44;
inline constexpr uint16_t kItemTraderId = 0xD000;
inline constexpr int32_t kItemTraderEvent = 74;
extern const ActorProfile item_trader_profile;

// The trades of the event, the tail of the special day's notice in the common block's event data
// area (after its date and kind).
struct item_trade_record {
    uint8_t trader[2][20];
    int32_t count; // 0-3
    uint16_t reward[3];
};
// Where the save layer converts the trader's tail (kind 3).
static_assert(kEventNoticeTail + offsetof(item_trade_record, trader) + sizeof(item_trade_record::trader[0]) == 0x20);
static_assert(kEventNoticeTail + offsetof(item_trade_record, count) == 0x34);
static_assert(kEventNoticeTail + offsetof(item_trade_record, reward) == 0x38);
static_assert(kEventNoticeTail + sizeof(item_trade_record) <= 0xB8);

item_trade_record item_trade_load(void);
void item_trade_store(const item_trade_record& r);
// Whether the current player may trade no more: three trades made, or one of the recorded.
bool item_trader_has_traded(void);

struct item_trader;
using TraderTalkProc = void (*)(item_trader* t, PlayState* play);

struct item_trader {
    npc_actor npc;
    TraderTalkProc talk_proc;
    void (*set_talk_proc)(item_trader* t, PlayState* play, int32_t n);
    int16_t reward;
    int16_t taken;
    int8_t taken_slot;
    uint8_t menu_seen;
};
static_assert(sizeof(item_trader) <= kNpcSlotSize, "the trader must fit a villager instance slot");

inline item_trader* item_trader_of(Actor* actor) { return reinterpret_cast<item_trader*>(actor); }

enum : int32_t {
    kTraderAsk = 0,
    kTraderIdle = 1,
    kTraderHide = 2,
    kTraderPockets = 3,
    kTraderOffered = 4,
    kTraderReward = 5,
    kTraderGiveBack = 6,
    kTraderWaitHandOver = 7,
};

void install_item_trader(void);
