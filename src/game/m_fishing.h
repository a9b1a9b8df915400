// Fishing tournament records: the five latest catches of the tournament Sundays (June and
// November), the sizes of a simulated day of the villagers' fishing, the past tournament dates
// and the prize letter.
#pragma once

#include <cstdint>

#include "game/common_block.h"

struct FishingRecord {
    uint8_t holder[20];
    RtcDateTime caught_at;
    int32_t size; // 0: free
};
static_assert(sizeof(FishingRecord) == 32);
inline constexpr int32_t kFishingRecords = 5;
// The town name a villager record holder carries (its first five characters).
inline constexpr uint8_t kFishingVillagerTown[5] = {0x98, 0xA6, 0x8F, 0xA1, 0x20};

FishingRecord* fishing_records(void);
int32_t fish_size_random(int32_t kind);
int32_t fish_size_at_hour(int32_t hour);
void fishing_record_store(const uint8_t* holder, int32_t size);
// The holder and size of a tournament day (holder: 20 bytes).
int32_t fishing_record_of_date(const PackedDate* date, uint8_t* holder);
// Up to five past tournament days, most recent in entry 4; whether five were found.
bool fishing_tournament_dates(const RtcDateTime* at, PackedDate out[5]);
void fishing_records_daily(void);
int32_t nth_sunday(int32_t year, int32_t month, int32_t n);
bool fishing_holder_is_villager(const uint8_t* holder);
