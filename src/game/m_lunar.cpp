// Lunisolar calendar: day numbers, winter-solstice years, lunar years with their leap month, the
// two-entry cache and the game's conversions.
#include "game/m_lunar.h"

#include <cmath>
#include <cstring>

namespace {

// Serves only the first guess in lunation_of_day; the month starts themselves come from the
// provider's new moons.
constexpr double kMeanLunation = 29.530588861;
constexpr int32_t kFirstJdn = 1721426; // 0001-01-01
constexpr int32_t kLastJdn = 5373484;  // 9999-12-31

double builtin_new_moon(int32_t k, void*) { return lunar_new_moon_jde(k); }
double builtin_solar_term(int32_t year, double longitude, void*) { return lunar_solar_term_jde(year, longitude); }
double builtin_delta_t(double jd, void*) { return lunar_delta_t(jd); }

constexpr LunarProvider kBuiltin{builtin_new_moon, builtin_solar_term, builtin_delta_t, nullptr, 300.0};

// A provider in use with its running smallest distance to local midnight.
struct Work {
    const LunarProvider* p;
    // In seconds. It starts at 86400, above the 43200 that local_day can produce at most, so the
    // first event replaces it.
    double min_distance;
};

// Takes the pointer by reference so that null becomes the built-in provider for the caller too.
// The threshold is in seconds, and 43200, half a day, is the greatest possible distance from
// midnight.
int32_t check_provider(const LunarProvider*& provider) {
    if (provider == nullptr) {
        provider = &kBuiltin;
        return kLunarOk;
    }
    if (provider->new_moon == nullptr || provider->solar_term == nullptr || provider->delta_t == nullptr)
        return kLunarInvalidArgument;
    if (!std::isfinite(provider->threshold) || provider->threshold < 0 || provider->threshold > 43200)
        return kLunarInvalidArgument;
    return kLunarOk;
}

// Gives the number of the local day an instant falls on and records how near it came to midnight.
// The range check also keeps the cast to int32_t within bounds.
int32_t local_day(Work& w, double x, int32_t* day) {
    if (!std::isfinite(x) || x < 2200000.0 || x > 2900000.0) return kLunarAstroFailed;
    const double dt = w.p->delta_t(x, w.p->user_data);
    if (!std::isfinite(dt) || std::fabs(dt) > 86400.0) return kLunarAstroFailed;
    // delta_t seconds come off to reach universal time, 0.375 moves it nine hours ahead, and 0.5
    // shifts the day boundary from noon to midnight. With delta_t 0, 2451545.0 becomes
    // 2451545.875: day 2451545, 0.125 of a day or 10800 seconds from midnight.
    const double v = x - dt / 86400.0 + 0.375 + 0.5;
    const double d = std::floor(v);
    const double frac = v - d;
    const double distance = std::fmin(frac, 1.0 - frac) * 86400.0;
    if (distance < w.min_distance) w.min_distance = distance;
    *day = static_cast<int32_t>(d);
    return kLunarOk;
}

int32_t new_moon_day(Work& w, int32_t n, int32_t* day) { return local_day(w, w.p->new_moon(n, w.p->user_data), day); }

// Guesses the lunation from the mean length, then steps one at a time until the day lies between
// two new-moon days. Whole days are compared, not instants, so an event earlier than the new moon
// but on the same local day belongs to the month beginning that day.
int32_t lunation_of_day(Work& w, double jde, int32_t day, int32_t* out) {
    if (!std::isfinite(jde)) return kLunarAstroFailed;
    int32_t n = static_cast<int32_t>(std::floor((jde - 2451550.09766) / kMeanLunation));
    for (int tries = 0; tries < 6; tries++) {
        int32_t a = 0, b = 0;
        int32_t code = new_moon_day(w, n, &a);
        if (code == kLunarOk) code = new_moon_day(w, n + 1, &b);
        if (code != kLunarOk) return code;
        if (b - a != 29 && b - a != 30) return kLunarInvariant;
        if (day >= a && day < b) {
            *out = n;
            return kLunarOk;
        }
        n += day < a ? -1 : 1;
    }
    return kLunarInvariant;
}

struct SuiMonth {
    int32_t start, length, number, leap, year;
};

// The months from the one holding the winter solstice of y to the one before that of y + 1.
int32_t sui_months(Work& w, int32_t y, SuiMonth* months, int32_t* count_out) {
    const double s0 = w.p->solar_term(y, 270.0, w.p->user_data);
    const double s1 = w.p->solar_term(y + 1, 270.0, w.p->user_data);
    int32_t d0 = 0, d1 = 0;
    int32_t code = local_day(w, s0, &d0);
    if (code == kLunarOk) code = local_day(w, s1, &d1);
    if (code != kLunarOk) return code;
    if (!(s1 - s0 >= 364.0 && s1 - s0 <= 367.0)) return kLunarInvariant;
    int32_t m0 = 0, m1 = 0;
    code = lunation_of_day(w, s0, d0, &m0);
    if (code == kLunarOk) code = lunation_of_day(w, s1, d1, &m1);
    if (code != kLunarOk) return code;
    const int32_t count = m1 - m0;
    if (count != 12 && count != 13) return kLunarInvariant;
    // One more start than there are months, because the last month's length needs the start after
    // it.
    int32_t starts[14];
    for (int32_t i = 0; i <= count; i++) {
        code = new_moon_day(w, m0 + i, &starts[i]);
        if (code != kLunarOk) return code;
        if (i > 0 && starts[i] - starts[i - 1] != 29 && starts[i] - starts[i - 1] != 30) return kLunarInvariant;
    }
    int32_t terms[13];
    terms[0] = d0;
    double previous = s0;
    for (int32_t i = 1; i <= 11; i++) {
        // The terms after the December solstice are asked for in y + 1: i = 1 gives 300 degrees, i
        // = 3 wraps to 0, and i = 11 ends at 240.
        const double t = w.p->solar_term(y + 1, static_cast<double>((270 + 30 * i) % 360), w.p->user_data);
        code = local_day(w, t, &terms[i]);
        if (code != kLunarOk) return code;
        if (!(t - previous >= 28.0 && t - previous <= 33.0)) return kLunarInvariant;
        previous = t;
    }
    if (!(s1 - previous >= 28.0 && s1 - previous <= 33.0)) return kLunarInvariant;
    terms[12] = d1;
    int32_t leap = -1;
    // Thirteen months share only twelve terms before the closing solstice, so at least one holds
    // none, and the first such month is the leap month. The search starts at 1 because month 0
    // holds the opening solstice.
    if (count == 13) {
        for (int32_t j = 1; j <= 12 && leap < 0; j++) {
            bool holds = false;
            for (int32_t t : terms) holds = holds || (t >= starts[j] && t < starts[j + 1]);
            if (!holds) leap = j;
        }
        if (leap < 0) return kLunarInvariant;
    }
    // Numbering starts at 11 in year y and passes from 12 to month 1 of y + 1. A leap month
    // repeats the number and year before it: with leap at 3 the run is 11, 12, 1, leap 1, 2.
    int32_t number = 11, year = y;
    for (int32_t i = 0; i < count; i++) {
        SuiMonth& m = months[i];
        m.start = starts[i];
        m.length = starts[i + 1] - starts[i];
        m.leap = i == leap ? 1 : 0;
        if (i > 0 && !m.leap) {
            if (++number > 12) {
                number = 1;
                year++;
            }
        }
        m.number = number;
        m.year = year;
    }
    *count_out = count;
    return kLunarOk;
}

// Checks the joined year as a whole: months follow without a gap, ordinary numbers run from 1 to
// 12, and a leap month repeats the number of the ordinary month before it, at most once a year.
int32_t check_year(const LunarYear& r) {
    if (r.month_count != 12 && r.month_count != 13) return kLunarInvariant;
    int32_t ordinary = 0, leaps = 0;
    for (int32_t i = 0; i < r.month_count; i++) {
        const LunarMonth& m = r.months[i];
        if (i > 0 && m.start != r.months[i - 1].start + r.months[i - 1].length) return kLunarInvariant;
        if (m.leap) {
            if (i == 0 || m.number != r.months[i - 1].number || r.months[i - 1].leap) return kLunarInvariant;
            leaps++;
        } else {
            if (m.number != ++ordinary) return kLunarInvariant;
        }
    }
    return ordinary == 12 && leaps <= 1 ? kLunarOk : kLunarInvariant;
}

bool valid_record(const LunarYear* r) {
    return r != nullptr && r->year >= kLunarFirstYear && r->year <= kLunarLastYear &&
           (r->month_count == 12 || r->month_count == 13);
}

// Two entries are enough for a date lookup, which may need its own year and the one before. next
// is the slot to overwrite and changes only on a build, not on a hit.
struct Cache {
    LunarYear slots[2];
    bool valid[2];
    int32_t next;
    int32_t builds;
} cache;

int32_t to_packed(const LunarYmd& in, PackedDate* out) {
    out->year = static_cast<uint16_t>(in.year);
    out->month = static_cast<uint8_t>(in.month);
    out->day = static_cast<uint8_t>(in.day);
    return 1;
}

} // namespace

int32_t lunar_day_number(const LunarYmd* date, int32_t* out) {
    if (date == nullptr || out == nullptr) return kLunarInvalidArgument;
    const int32_t year = date->year, month = date->month, day = date->day;
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return kLunarInvalidArgument;
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return kLunarInvalidArgument;
    // Years are counted from March, so the leap day comes last, and January and February belong to
    // the year before. For 1 January 2000, a = 1, y = 6799 and m = 10, giving 2451545.
    const int32_t a = (14 - month) / 12;
    const int32_t y = year + 4800 - a;
    const int32_t m = month + 12 * a - 3;
    *out = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    return kLunarOk;
}

int32_t lunar_date_from_day_number(int32_t jdn, LunarYmd* out) {
    if (out == nullptr) return kLunarInvalidArgument;
    if (jdn < kFirstJdn || jdn > kLastJdn) return kLunarOutOfRange;
    // Undoes lunar_day_number by peeling off centuries (b), years (d) and March-based months (m).
    // For 2451545, b = 67, d = 99, e = 306 and m = 10, which gives 1 January 2000.
    const int32_t a = jdn + 32044;
    const int32_t b = (4 * a + 3) / 146097;
    const int32_t c = a - 146097 * b / 4;
    const int32_t d = (4 * c + 3) / 1461;
    const int32_t e = c - 1461 * d / 4;
    const int32_t m = (5 * e + 2) / 153;
    out->day = e - (153 * m + 2) / 5 + 1;
    out->month = m + 3 - 12 * (m / 10);
    out->year = 100 * b + d - 4800 + m / 10;
    return kLunarOk;
}

// The year is assembled in a local record and copied to out only after the checks pass, so a
// failure leaves out unchanged.
int32_t lunar_build_year(int32_t year, const LunarProvider* provider, LunarYear* out) {
    if (out == nullptr) return kLunarInvalidArgument;
    int32_t code = check_provider(provider);
    if (code != kLunarOk) return code;
    if (year < kLunarFirstYear || year > kLunarLastYear) return kLunarOutOfRange;
    Work w{provider, 86400.0};
    LunarYear r{};
    r.year = year;
    // Months 1 to 10 come from the run starting at the solstice of year - 1, months 11 and 12 from
    // the next run, so both are built and filtered by year.
    for (int32_t y = year - 1; y <= year; y++) {
        SuiMonth months[13];
        int32_t count = 0;
        code = sui_months(w, y, months, &count);
        if (code != kLunarOk) return code;
        for (int32_t i = 0; i < count; i++) {
            if (months[i].year != year) continue;
            if (r.month_count >= 13) return kLunarInvariant;
            r.months[r.month_count++] = {months[i].start, months[i].number, months[i].leap, months[i].length};
        }
    }
    code = check_year(r);
    if (code != kLunarOk) return code;
    r.min_distance = w.min_distance;
    // The distance covers the events of both runs, even those of months that were filtered out. An
    // event this close to midnight could land on the neighbouring day with a slightly different
    // calculation.
    if (w.min_distance <= provider->threshold) r.flags |= kLunarFlagNearMidnight;
    if (year < 1900 || year > 2100) r.flags |= kLunarFlagExtrapolated;
    *out = r;
    return kLunarOk;
}

// The pointer refers to a cache slot that a later build can overwrite, so use it before asking for
// other years. Failed years aren't cached and are tried again on the next call.
const LunarYear* lunar_year_cached(int32_t year) {
    for (int i = 0; i < 2; i++)
        if (cache.valid[i] && cache.slots[i].year == year) return &cache.slots[i];
    LunarYear built{};
    if (lunar_build_year(year, nullptr, &built) != kLunarOk) return nullptr;
    const int32_t slot = cache.next;
    cache.slots[slot] = built;
    cache.valid[slot] = true;
    cache.next = 1 - slot;
    cache.builds++;
    return &cache.slots[slot];
}

// Also clears the records that earlier lunar_year_cached pointers refer to, and sets the build
// count back to 0.
void lunar_cache_reset(void) { std::memset(&cache, 0, sizeof cache); }
int32_t lunar_cache_builds(void) { return cache.builds; }

int32_t lunar_find_date(const LunarYear* record, const LunarYmd* date, LunarFound* out) {
    if (!valid_record(record) || out == nullptr) return kLunarInvalidArgument;
    int32_t jdn = 0;
    if (lunar_day_number(date, &jdn) != kLunarOk) return kLunarInvalidArgument;
    for (int32_t i = 0; i < record->month_count; i++) {
        const LunarMonth& m = record->months[i];
        if (jdn >= m.start && jdn < m.start + m.length) {
            *out = {record->year, m.number, jdn - m.start + 1, m.leap};
            return kLunarOk;
        }
    }
    return kLunarNotInYear;
}

// leap tells the ordinary and the leap month of one number apart. Day 30 passes the first check
// but is refused in a 29-day month.
int32_t lunar_gregorian_of(const LunarYear* record, int32_t month, int32_t day, int32_t leap, LunarYmd* out) {
    if (!valid_record(record) || out == nullptr) return kLunarInvalidArgument;
    if (month < 1 || month > 12 || day < 1 || day > 30 || (leap != 0 && leap != 1)) return kLunarInvalidArgument;
    for (int32_t i = 0; i < record->month_count; i++) {
        const LunarMonth& m = record->months[i];
        if (m.number != month || m.leap != leap) continue;
        if (day > m.length) return kLunarInvalidArgument;
        return lunar_date_from_day_number(m.start + day - 1, out);
    }
    return kLunarInvalidArgument;
}

int32_t lunar_equinox_date(int32_t year, int32_t which, const LunarProvider* provider, LunarYmd* out) {
    if (out == nullptr || (which != 0 && which != 1)) return kLunarInvalidArgument;
    int32_t code = check_provider(provider);
    if (code != kLunarOk) return code;
    if (year < kLunarFirstYear || year > kLunarLastYear) return kLunarOutOfRange;
    Work w{provider, 86400.0};
    int32_t day = 0;
    code = local_day(w, provider->solar_term(year, which == 0 ? 0.0 : 180.0, provider->user_data), &day);
    if (code != kLunarOk) return code;
    return lunar_date_from_day_number(day, out) == kLunarOk ? kLunarOk : kLunarAstroFailed;
}

// A date before the lunar new year belongs to the previous lunar year, so that year is tried
// second. Records are built afresh here, as the cache holds only built-in results.
int32_t lunar_date_of(const LunarYmd* date, const LunarProvider* provider, LunarFound* out) {
    if (date == nullptr || out == nullptr) return kLunarInvalidArgument;
    int32_t code = check_provider(provider);
    if (code != kLunarOk) return code;
    int32_t jdn = 0;
    if (lunar_day_number(date, &jdn) != kLunarOk) return kLunarInvalidArgument;
    // Stands when both years are outside the range. A date in the year after the last supported
    // one skips its own year but can still be found in the last.
    code = kLunarOutOfRange;
    for (int32_t year = date->year; year >= date->year - 1; year--) {
        if (year < kLunarFirstYear || year > kLunarLastYear) continue;
        LunarYear record{};
        code = lunar_build_year(year, provider, &record);
        if (code != kLunarOk) return code;
        code = lunar_find_date(&record, date, out);
        if (code != kLunarNotInYear) return code;
    }
    return code;
}

int32_t lunar_harvest_moon_of(int32_t year, const LunarProvider* provider, LunarYmd* out) {
    if (out == nullptr) return kLunarInvalidArgument;
    LunarYear record{};
    const int32_t code = lunar_build_year(year, provider, &record);
    if (code != kLunarOk) return code;
    return lunar_gregorian_of(&record, 8, 15, 0, out);
}

const char* lunar_error_text(int32_t code) {
    switch (code) {
    case kLunarOk: return "OK";
    case kLunarInvalidArgument: return "invalid argument";
    case kLunarOutOfRange: return "outside supported lunar-year range";
    case kLunarAstroFailed: return "astronomical calculation failed";
    case kLunarInvariant: return "calendar invariant failed";
    case kLunarNotInYear: return "date is not in the cached lunar year";
    default: return "unknown error";
    }
}

// 0 means failure, as no real day of the month is 0.
int32_t lunar_spring_equinox_day(int32_t year) {
    LunarYmd date{};
    return lunar_equinox_date(year, 0, nullptr, &date) == kLunarOk ? date.day : 0;
}

int32_t lunar_autumn_equinox_day(int32_t year) {
    LunarYmd date{};
    return lunar_equinox_date(year, 1, nullptr, &date) == kLunarOk ? date.day : 0;
}

// On failure out is left as it was; lunar_harvest_moon_or_zero clears it instead.
int32_t lunar_harvest_moon_date(PackedDate* out, int32_t year) {
    if (out == nullptr) return 0;
    const LunarYear* record = lunar_year_cached(year);
    LunarYmd date{};
    if (record == nullptr || lunar_gregorian_of(record, 8, 15, 0, &date) != kLunarOk) return 0;
    return to_packed(date, out);
}

int32_t lunar_harvest_moon_or_zero(PackedDate* out, int32_t year) {
    if (out == nullptr) return 0;
    if (lunar_harvest_moon_date(out, year)) return 1;
    *out = PackedDate{0, 0, 0};
    return 0;
}

// A leap month is stored as 13, which drops its number: leap month 4, day 5 becomes month 13, day
// 5. lunar_to_gregorian gets the number back from the year record.
int32_t lunar_from_gregorian(LunarDate* out, const PackedDate* in) {
    if (out == nullptr || in == nullptr) return 0;
    const LunarYmd date{in->year, in->month, in->day};
    for (int32_t year = in->year; year >= in->year - 1; year--) {
        if (year < kLunarFirstYear || year > kLunarLastYear) continue;
        const LunarYear* record = lunar_year_cached(year);
        if (record == nullptr) return 0;
        LunarFound found{};
        const int32_t code = lunar_find_date(record, &date, &found);
        if (code == kLunarOk) {
            *out = {static_cast<uint16_t>(found.year), static_cast<uint8_t>(found.leap ? 13 : found.month),
                    static_cast<uint8_t>(found.day)};
            return 1;
        }
        if (code != kLunarNotInYear) return 0;
    }
    return 0;
}

int32_t lunar_to_gregorian(PackedDate* out, const LunarDate* in) {
    if (out == nullptr || in == nullptr) return 0;
    const LunarYear* record = lunar_year_cached(in->year);
    if (record == nullptr) return 0;
    int32_t month = in->month, leap = 0;
    // check_year allows at most one leap month in a year, so 13 names a single month. In a year
    // without one the conversion fails.
    if (month == 13) {
        month = 0;
        for (int32_t i = 0; i < record->month_count; i++)
            if (record->months[i].leap) month = record->months[i].number;
        if (month == 0) return 0;
        leap = 1;
    }
    LunarYmd date{};
    if (lunar_gregorian_of(record, month, in->day, leap, &date) != kLunarOk) return 0;
    return to_packed(date, out);
}
