// The series seller (profile 121) of the fireworks event: for each event he stocks one of three
// series of eight items at one price a series and sells them one at a time from a choice window
// of three items a page; each item sells once. He holds a tool and goes back to a spot beside
// his place after each talk.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kSeriesSellerProfile = 121;
inline constexpr uint16_t kSeriesSellerId = 0xD02C;
inline constexpr int32_t kSeriesSellerEvent = 32;
inline constexpr int32_t kSeriesStock = 8;
inline constexpr int32_t kSeriesSellerTool = 41;

// The stock slot's layout: eight item codes (0 once sold), the count written at filling and the
// series.
inline constexpr uint32_t kSeriesCountAt = 16;
inline constexpr uint32_t kSeriesAt = 18;

struct SeriesRow {
    uint16_t first_item;
    int32_t greeting;
    int32_t price;
};
extern const SeriesRow series_rows[3];

struct series_seller;
using SeriesSellerProc = void (*)(series_seller* s, PlayState* play);

struct series_seller {
    npc_actor npc;
    SeriesSellerProc talk_proc;
    int32_t process;
    int32_t start_process; // 1 stock left, 4 sold out; after a sale 0 or 4
    uint16_t sold_item;
    int16_t page_start;
    int16_t next_page_start;
    int32_t price;
    int16_t home_x, home_z;
};

inline series_seller* series_seller_of(Actor* actor) { return reinterpret_cast<series_seller*>(actor); }

extern const ActorProfile series_seller_profile;

// The event's stock slot, opened and filled with a drawn series when missing.
uint8_t* series_seller_stock(void);
// Talk process n (0, 1, 3, 4 or 5; others ignored).
void series_seller_set_process(series_seller* s, int32_t n);
void series_seller_talk_start(Actor* actor, PlayState* play);

void install_series_seller(void);
