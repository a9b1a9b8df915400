// The lunisolar calendar: day numbers, error codes and texts, lunar years with their leap month,
// the cache, and the equinoxes, lunar new years and harvest moons of published almanacs (civil
// days of UTC+9, as the Korean calendar and the Japanese equinox holidays count them).
#include "game/m_lunar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(LunarDayNumber, ConvertsBothWaysAndRejectsBadDates) {
    int32_t jdn = 0;
    const LunarYmd y2000{2000, 1, 1};
    ASSERT_EQ(lunar_day_number(&y2000, &jdn), kLunarOk);
    // 2000-01-01 is Julian day number 2451545, so the expected value is an outside reference and
    // not a result of the code under test.
    EXPECT_EQ(jdn, 2451545);
    LunarYmd back{};
    // 31 days of January bring the count to 1 February, and 59 to the 29th, a date that exists
    // only because 2000 divides by 400.
    ASSERT_EQ(lunar_date_from_day_number(2451545 + 59, &back), kLunarOk); // 2000 is a leap year
    EXPECT_EQ(back.year, 2000);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.day, 29);
    struct Case {
        LunarYmd date;
        int32_t code;
    };
    // The pairs sit on both sides of a rule: 1900 is a century year without a leap day while 2000
    // has one, and years run from 1 to 9999, so year 0 and year 10000 are refused although month
    // and day are fine.
    const Case cases[] = {{{2001, 2, 29}, kLunarInvalidArgument}, {{2000, 2, 29}, kLunarOk},
                          {{1900, 2, 29}, kLunarInvalidArgument}, {{0, 12, 31}, kLunarInvalidArgument},
                          {{10000, 1, 1}, kLunarInvalidArgument}, {{2001, 13, 1}, kLunarInvalidArgument},
                          {{2001, 4, 31}, kLunarInvalidArgument}, {{1, 1, 1}, kLunarOk}};
    for (const Case& c : cases)
        EXPECT_EQ(lunar_day_number(&c.date, &jdn), c.code) << c.date.year << "-" << c.date.month;
    EXPECT_EQ(lunar_day_number(nullptr, &jdn), kLunarInvalidArgument);
    const LunarYmd first{1, 1, 1}, last{9999, 12, 31};
    int32_t first_jdn = 0, last_jdn = 0;
    // The two ends check the whole span: 5373484 - 1721426 + 1 = 3652059 days, which is 9999 * 365
    // plus 2424 leap days. A wrong century rule would shift the last number.
    lunar_day_number(&first, &first_jdn);
    lunar_day_number(&last, &last_jdn);
    EXPECT_EQ(first_jdn, 1721426);
    EXPECT_EQ(last_jdn, 5373484);
    // One day outside either end must be refused with the range code, not the argument code, since
    // a day number by itself cannot be malformed.
    EXPECT_EQ(lunar_date_from_day_number(first_jdn - 1, &back), kLunarOutOfRange);
    EXPECT_EQ(lunar_date_from_day_number(last_jdn + 1, &back), kLunarOutOfRange);
}

TEST(LunarErrors, RangeProviderAndTexts) {
    LunarYear r{};
    // 1599 and 3001 are the first years outside the range; 1600 and 3000 are built successfully in
    // the almanac test below.
    EXPECT_EQ(lunar_build_year(1599, nullptr, &r), kLunarOutOfRange);
    EXPECT_EQ(lunar_build_year(3001, nullptr, &r), kLunarOutOfRange);
    PackedDate d{};
    // The game calls report success as 1 and failure as 0, the reverse of the lunar_build_year
    // family, where kLunarOk is the success code. Mixing the two conventions inverts a check.
    EXPECT_EQ(lunar_harvest_moon_date(&d, 1599), 0);
    EXPECT_EQ(lunar_harvest_moon_date(&d, 3001), 0);
    EXPECT_EQ(lunar_harvest_moon_date(nullptr, 2001), 0);
    EXPECT_EQ(lunar_spring_equinox_day(3001), 0);
    EXPECT_EQ(lunar_autumn_equinox_day(1599), 0);
    // The date starts as a real one, so the zeros below show that the failing call cleared it and
    // did not merely leave it alone.
    d = {2001, 9, 9};
    EXPECT_EQ(lunar_harvest_moon_or_zero(&d, 3001), 0);
    EXPECT_EQ(d.year, 0);
    EXPECT_EQ(d.month, 0);
    EXPECT_EQ(d.day, 0);
    // Providers must be complete with a threshold of 0 to 43200 seconds.
    LunarProvider p{[](int32_t k, void*) { return lunar_new_moon_jde(k); },
                    [](int32_t y, double l, void*) { return lunar_solar_term_jde(y, l); },
                    [](double x, void*) { return lunar_delta_t(x); }, nullptr, 43200.0};
    EXPECT_EQ(lunar_build_year(2001, &p, &r), kLunarOk);
    EXPECT_EQ(r.flags & kLunarFlagNearMidnight, kLunarFlagNearMidnight); // every distance is below half a day
    // NaN needs its own case: it compares false with both bounds, so a check written as "below 0
    // or above 43200" would let it through.
    for (double bad : {-1.0, 43200.5, double(NAN), double(INFINITY)}) {
        // Copying the good provider keeps one field wrong at a time, so the code returned can be
        // put down to that field.
        LunarProvider q = p;
        q.threshold = bad;
        EXPECT_EQ(lunar_build_year(2001, &q, &r), kLunarInvalidArgument) << bad;
    }
    LunarProvider q = p;
    q.delta_t = nullptr;
    EXPECT_EQ(lunar_build_year(2001, &q, &r), kLunarInvalidArgument);
    // A model that answers NaN is an astronomical failure; a broken year an invariant failure.
    q = p;
    q.delta_t = [](double, void*) -> double { return NAN; };
    EXPECT_EQ(lunar_build_year(2001, &q, &r), kLunarAstroFailed);
    q = p;
    // New moons 25 days apart are finite numbers, so the astronomy itself does not fail, but they
    // cannot make months of 29 or 30 days.
    q.new_moon = [](int32_t k, void*) { return 2451550.0 + 25.0 * k; };
    EXPECT_EQ(lunar_build_year(2001, &q, &r), kLunarInvariant);
    // -1 and 6 lie just beside the known codes, so a lookup by code has to check both ends before
    // it reads a text.
    const std::pair<int32_t, std::string> texts[] = {{0, "OK"},
                                                     {1, "invalid argument"},
                                                     {2, "outside supported lunar-year range"},
                                                     {3, "astronomical calculation failed"},
                                                     {4, "calendar invariant failed"},
                                                     {5, "date is not in the cached lunar year"},
                                                     {-1, "unknown error"},
                                                     {6, "unknown error"}};
    for (const auto& [code, text] : texts) EXPECT_EQ(lunar_error_text(code), text);
}

// Lunar years of the Korean calendar: the date of lunar 1/1 and the leap month (0: none).
TEST(LunarYears, NewYearsAndLeapMonthsMatchTheAlmanac) {
    struct Case {
        int year, ny_month, ny_day, leap;
    };
    const Case cases[] = {{2000, 2, 5, 0},  {2001, 1, 24, 4}, {2012, 1, 23, 3}, {2014, 1, 31, 9}, {2017, 1, 28, 5},
                          {2020, 1, 25, 4}, {2023, 1, 22, 2}, {2024, 2, 10, 0}, {2025, 1, 29, 6}};
    for (const Case& c : cases) {
        LunarYear r{};
        ASSERT_EQ(lunar_build_year(c.year, nullptr, &r), kLunarOk) << c.year;
        LunarYmd ny{};
        // The fourth argument is the leap flag; 0 asks for the ordinary first month.
        ASSERT_EQ(lunar_gregorian_of(&r, 1, 1, 0, &ny), kLunarOk);
        EXPECT_EQ(ny.year, c.year);
        EXPECT_EQ(ny.month, c.ny_month) << c.year;
        EXPECT_EQ(ny.day, c.ny_day) << c.year;
        // A leap month makes the thirteenth: 2023 with leap 2 has 13 months, 2024 with leap 0 has
        // 12.
        EXPECT_EQ(r.month_count, c.leap ? 13 : 12) << c.year;
        int leaps = 0;
        for (int i = 0; i < r.month_count; i++) {
            EXPECT_TRUE(r.months[i].length == 29 || r.months[i].length == 30);
            if (i > 0) {
                // Months must join without a gap or overlap, otherwise some civil day would belong
                // to no month or to two.
                EXPECT_EQ(r.months[i].start, r.months[i - 1].start + r.months[i - 1].length);
            }
            if (!r.months[i].leap) continue;
            leaps++;
            // A leap month follows the month whose number it repeats, so it cannot be the first;
            // stopping here also keeps the read of months[i - 1] inside the array.
            ASSERT_GT(i, 0);
            EXPECT_EQ(r.months[i].number, r.months[i - 1].number);
            EXPECT_EQ(r.months[i].number, c.leap) << c.year;
        }
        EXPECT_EQ(leaps, c.leap ? 1 : 0);
        EXPECT_EQ(r.flags & kLunarFlagExtrapolated, 0);
    }
    // 1899 and 2101 already carry the extrapolated flag, and 1600 and 3000 are the ends of the
    // supported range. The flag is a remark on precision, not an error, so the build still returns
    // kLunarOk.
    for (int year : {1899, 2101, 1600, 3000}) {
        LunarYear r{};
        ASSERT_EQ(lunar_build_year(year, nullptr, &r), kLunarOk) << year;
        EXPECT_EQ(r.flags & kLunarFlagExtrapolated, kLunarFlagExtrapolated) << year;
    }
}

TEST(LunarGameCalls, EquinoxesAndHarvestMoonsOverTheYears) {
    // Japanese equinox holidays (spring, autumn) and the Korean harvest festival (lunar 8/15).
    struct Case {
        int year, spring, autumn, harvest_month, harvest_day;
    };
    const Case cases[] = {
        {2000, 20, 23, 9, 12}, {2001, 20, 23, 10, 1}, {2002, 21, 23, 9, 21}, {2003, 21, 23, 9, 11},
        {2004, 20, 23, 9, 28}, {2005, 20, 23, 9, 18}, {2006, 21, 23, 10, 6}, {2007, 21, 23, 9, 25},
        {2008, 20, 23, 9, 14}, {2009, 20, 23, 10, 3}, {2010, 21, 23, 9, 22}, {2011, 21, 23, 9, 12},
        {2012, 20, 22, 9, 30}, {2013, 20, 23, 9, 19}, {2014, 21, 23, 9, 8},  {2015, 21, 23, 9, 27},
        {2016, 20, 22, 9, 15}, {2017, 20, 23, 10, 4}, {2018, 21, 23, 9, 24}, {2019, 21, 23, 9, 13},
        {2020, 20, 22, 10, 1}, {2021, 20, 23, 9, 21}, {2022, 21, 23, 9, 10}, {2023, 21, 23, 9, 29},
        {2024, 20, 22, 9, 17}, {2025, 20, 23, 10, 6},
    };
    for (const Case& c : cases) {
        // Both equinox calls return just the day of the month; March and September are understood.
        // A result of 0 therefore cannot be mistaken for a date.
        EXPECT_EQ(lunar_spring_equinox_day(c.year), c.spring) << c.year;
        EXPECT_EQ(lunar_autumn_equinox_day(c.year), c.autumn) << c.year;
        PackedDate h{};
        ASSERT_EQ(lunar_harvest_moon_date(&h, c.year), 1) << c.year;
        EXPECT_EQ(h.year, c.year);
        // Lunar 8/15 drifts against the civil calendar, from 8 September (2014) to 6 October (2006
        // and 2025) in this table, so the month has to be checked along with the day.
        EXPECT_EQ(h.month, c.harvest_month) << c.year;
        EXPECT_EQ(h.day, c.harvest_day) << c.year;
    }
}

TEST(LunarGameCalls, ConversionsBothWaysWithTheLeapMonth) {
    // 2023 holds a leap second month: 2023-03-22 is its first day; 2023-01-21 is the last day of
    // lunar 2022's twelfth month.
    LunarDate l{};
    PackedDate g{2023, 3, 22};
    ASSERT_EQ(lunar_from_gregorian(&l, &g), 1);
    EXPECT_EQ(l.year, 2023);
    // The game's date type has no leap flag: month 13 stands for the leap month, whichever month
    // it repeats. Here it is the second, and the number of the repeated month has to come from the
    // lunar year.
    EXPECT_EQ(l.month, 13);
    EXPECT_EQ(l.day, 1);
    // Lunar 2023 begins on 22 January, so this day still belongs to lunar 2022. The conversion
    // cannot take the civil year as the lunar year.
    g = {2023, 1, 21};
    ASSERT_EQ(lunar_from_gregorian(&l, &g), 1);
    EXPECT_EQ(l.year, 2022);
    EXPECT_EQ(l.month, 12);
    EXPECT_EQ(l.day, 30);
    PackedDate back{};
    l = {2023, 13, 1};
    ASSERT_EQ(lunar_to_gregorian(&back, &l), 1);
    EXPECT_EQ(back.month, 3);
    EXPECT_EQ(back.day, 22);
    l = {2024, 13, 1}; // no leap month in 2024
    EXPECT_EQ(lunar_to_gregorian(&back, &l), 0);
    // Lunar months have 29 or 30 days, so day 31 is refused in any month.
    l = {2024, 1, 31};
    EXPECT_EQ(lunar_to_gregorian(&back, &l), 0);
    // A date after the year's last month is not in it.
    LunarYear r{};
    ASSERT_EQ(lunar_build_year(2024, nullptr, &r), kLunarOk);
    // This is lunar 1/1 of 2025, the very next day after lunar 2024 ends, so an end test that is
    // off by one would accept it.
    const LunarYmd outside{2025, 1, 29};
    LunarFound found{};
    EXPECT_EQ(lunar_find_date(&r, &outside, &found), kLunarNotInYear);
    LunarYear broken = r;
    // A lunar year has 12 or 13 months. The date is the same one as above, so the different code
    // shows that the year itself is checked before the date is looked for.
    broken.month_count = 11;
    EXPECT_EQ(lunar_find_date(&broken, &outside, &found), kLunarInvalidArgument);
}

TEST(LunarCache, KeepsTwoYearsAndRebuildsTheOldest) {
    // The cache and its build count are shared by the whole program, and other calls may already
    // have filled them; the counts below hold only from a reset.
    lunar_cache_reset();
    const LunarYear* a = lunar_year_cached(2001);
    const LunarYear* b = lunar_year_cached(2002);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(lunar_cache_builds(), 2);
    const LunarYear* c = lunar_year_cached(2003);
    // The cache hands out its own slot, not a copy: after this call the pointer a reads 2003, not
    // 2001. A caller must not keep a pointer while asking for further years.
    EXPECT_EQ(c, a); // the oldest slot
    EXPECT_EQ(c->year, 2003);
    EXPECT_EQ(lunar_cache_builds(), 3);
    EXPECT_EQ(lunar_year_cached(2002), b);
    EXPECT_EQ(lunar_year_cached(2003), c);
    // Asking again for a kept year returns the same slot and leaves the count at 3, which tells a
    // hit from a rebuild that lands in the same place.
    EXPECT_EQ(lunar_cache_builds(), 3);
    EXPECT_EQ(lunar_year_cached(3001), nullptr);
    EXPECT_EQ(lunar_year_cached(2002)->year, 2002); // a failed build leaves the slots
    EXPECT_EQ(lunar_year_cached(2003)->year, 2003);
    EXPECT_EQ(lunar_cache_builds(), 3);
    // 2001 was pushed out by 2003, so it has to be built once more, the fourth build.
    EXPECT_EQ(lunar_year_cached(2001)->year, 2001);
    EXPECT_EQ(lunar_cache_builds(), 4);
}

} // namespace
