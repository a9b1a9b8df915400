// Room rating: the score of a player's house from its furniture, series, wallpaper and carpet,
// the daily rating letter with its two prizes, and the decorating hints.
#pragma once

#include <cstdint>

enum HouseRatingOffset : uint32_t {
    kHouseRatedOn = 28,
    kHouseHintsSent = 32,
    kHouseRatingFlags = 36,
    kHouseFloor1 = 56,
    kHouseFloor1Top = 608,
    kHouseCarpet1 = 2264,
    kHouseWallpaper1 = 2265,
    kHouseFloor2 = 2272,
    kHouseFloor2Top = 2824,
    kHouseCarpet2 = 4480,
    kHouseWallpaper2 = 4481,
    kHouseRatingMailbox = 6704, // the house mailbox
};
enum : uint8_t { kRatingVisited = 0x01, kRatingIntroSent = 0x04, kRatingPrize70k = 0x10, kRatingPrize100k = 0x20 };

inline constexpr int32_t kFurnitureIndexes = 1266;
inline constexpr int32_t kSeries = 60;
inline constexpr int32_t kHints = 19;

// The game's rating data: 1,266 six-byte furniture records, the 152-byte wallpaper and carpet
// category table and the 60 series names of 16 characters.
struct RatingTables {
    const uint8_t* furniture;
    const uint8_t* paper_categories;
    const uint8_t (*series_names)[16];
};
void rating_install_tables(const RatingTables* tables);
// Declares the rating data (furniture records, paper categories, series names) as game data.
void rating_data_tables(void);

// Check bits of rating_score.
enum : uint32_t {
    kCheckBase = 0x01,
    kCheckColourMix = 0x02,
    kCheckColourSet = 0x04,
    kCheckTheme = 0x08,
    kCheckCollection = 0x10,
    kCheckLucky = 0x20,
    kCheckWall = 0x40,
    kCheckClutter = 0x80,
};

uint64_t rating_bonus_flags(void);
void rating_clear_flags(void);
int32_t rating_score(const uint16_t* floor, const uint16_t* top, int32_t size_index, int32_t wallpaper, int32_t carpet,
                     uint16_t* hint_item, uint16_t* series_hint, uint8_t* series_name, uint32_t checks);
int32_t rating_rate_house(int32_t player);
void house_mark_visit(void);
bool rating_needed(int32_t player);
void rating_stamp(int32_t player);
void rating_daily(void);
bool rating_send(uint8_t* house, int32_t number);
