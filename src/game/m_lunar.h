// Lunisolar calendar: Gregorian day numbers, the true new moons, the Sun's apparent longitude and
// ΔT give the lunar months of any year from 1600 to 3000 (civil days in UTC+9), the equinoxes and
// the harvest moon. Lunar years are built on demand and kept in a two-entry cache.
#pragma once

#include <cstdint>

#include "game/common_block.h"

enum LunarError : int32_t {
    kLunarOk = 0,
    kLunarInvalidArgument = 1,
    kLunarOutOfRange = 2,
    kLunarAstroFailed = 3,
    kLunarInvariant = 4,
    kLunarNotInYear = 5,
};

inline constexpr int32_t kLunarFirstYear = 1600;
inline constexpr int32_t kLunarLastYear = 3000;

struct LunarProvider {
    double (*new_moon)(int32_t lunation, void* user);
    double (*solar_term)(int32_t year, double longitude, void* user);
    double (*delta_t)(double jd, void* user);
    void* user_data;
    double threshold;
};

struct LunarMonth {
    int32_t start;
    int32_t number;
    int32_t leap;
    int32_t length;
};

enum : int32_t { kLunarFlagNearMidnight = 1, kLunarFlagExtrapolated = 2 };

struct LunarYear {
    int32_t year;
    int32_t month_count;
    int32_t flags;
    double min_distance;
    LunarMonth months[13];
};

struct LunarDate {
    uint16_t year;
    uint8_t month; // 13: the year's leap month
    uint8_t day;
};

struct LunarYmd {
    int32_t year, month, day;
};

struct LunarFound {
    int32_t year, month, day, leap;
};

// Game-facing, built-in provider.
int32_t lunar_spring_equinox_day(int32_t year);
int32_t lunar_autumn_equinox_day(int32_t year);
int32_t lunar_harvest_moon_date(PackedDate* out, int32_t year);
int32_t lunar_harvest_moon_or_zero(PackedDate* out, int32_t year);
int32_t lunar_from_gregorian(LunarDate* out, const PackedDate* in);
int32_t lunar_to_gregorian(PackedDate* out, const LunarDate* in);

// Library level: error codes.
int32_t lunar_day_number(const LunarYmd* date, int32_t* out);
int32_t lunar_date_from_day_number(int32_t jdn, LunarYmd* out);
int32_t lunar_build_year(int32_t year, const LunarProvider* provider, LunarYear* out);
const LunarYear* lunar_year_cached(int32_t year);
int32_t lunar_find_date(const LunarYear* record, const LunarYmd* date, LunarFound* out);
int32_t lunar_gregorian_of(const LunarYear* record, int32_t month, int32_t day, int32_t leap, LunarYmd* out);
int32_t lunar_equinox_date(int32_t year, int32_t which, const LunarProvider* provider, LunarYmd* out);
int32_t lunar_date_of(const LunarYmd* date, const LunarProvider* provider, LunarFound* out);
int32_t lunar_harvest_moon_of(int32_t year, const LunarProvider* provider, LunarYmd* out);
const char* lunar_error_text(int32_t code);

// The astronomical models of the built-in provider (NaN outside their ranges).
double lunar_new_moon_jde(int32_t k);
double lunar_solar_term_jde(int32_t year, double longitude);
double lunar_sun_longitude(double jde);
double lunar_delta_t(double jd);

// The cache emptied, and the number of years it has built since (tests, benchmarks).
void lunar_cache_reset(void);
int32_t lunar_cache_builds(void);
