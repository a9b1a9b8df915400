/*
 * Draws a week of turnip prices straight into the save area: a base price for Sunday, then six
 * selling prices walked day by day from it. A new week sets the base first; turnip_new_prices then
 * picks a pattern from the stored one, fills the days and stamps the week's Sunday. The weekly
 * update compares that stamp with the clock to choose between redrawing the selling prices,
 * starting a new week and leaving the record alone.
 */
#include "game/m_turnip.h"

#include <algorithm>
#include <cstring>

#include "game/m_time.h"
#include "static/gamemath/gamemath.h"

namespace {

// Chance of the next pattern 0 and 1 by the previous pattern; 2 takes the rest.
constexpr float kPatternChance[3][2] = {{0.5f, 0.3f}, {0.6f, 0.2f}, {0.6f, 0.3f}};

// Cuts off the fraction. The walks below keep their running value as a float, so the cut does not
// build up from day to day.
uint16_t price_of(float x) { return static_cast<uint16_t>(static_cast<int32_t>(x)); }

int32_t choose_pattern(int32_t previous) {
    // A stored pattern outside 0-2 (a damaged record) counts as the spike week's row.
    const float* row = kPatternChance[previous >= 0 && previous <= 2 ? previous : 0];
    const float r = random_float01();
    if (r < row[0]) return 0;
    // After pattern 0, a draw of 0.7 leaves 0.2, which is under 0.3 and gives pattern 1; a draw of
    // 0.85 gives 2.
    if (r - row[0] < row[1]) return 1;
    return 2;
}

void falling_prices(TurnipRecord& t, float base) {
    float x = base;
    for (int day = 1; day <= 6; day++) {
        x = (0.8f + random_float01() * 0.14999998f) * x;
        t.price[day] = price_of(x);
    }
}

void rising_prices(TurnipRecord& t, float base) {
    const float floor = 0.8f * base;
    float x, s, g;
    if (random_float01() < 0.1f) {
        x = std::min(floor, 0.7f * base);
        s = 0.03f;
        g = 1.05f;
    } else {
        x = 1.05f * base;
        s = 0.24f;
        g = 1.06f;
    }
    t.price[1] = price_of(x);
    for (int day = 2; day <= 5; day++) {
        if (random_float01() < s) {
            // A slump lands at 80% of the base or lower: with base 100, 111.3 falls to 77.9. The
            // chance of another is then at most 0.1.
            x = std::min(floor, 0.7f * x);
            s = std::min(0.1f, 0.3f * s);
        } else {
            x = g * x;
            s = s + 0.14f;
            g = g + 0.01f;
        }
        t.price[day] = price_of(x);
    }
    t.price[6] = random_float01() < s ? price_of(std::min(floor, 0.7f * x)) : price_of(g * x);
}

void set_week(TurnipRecord& t) {
    RtcDateTime now;
    rtc_now(&now);
    now.sec = now.min = now.hour = 0;
    rtc_sub_days(&now, now.weekday <= 6 ? now.weekday : rtc_weekday(now.year, now.month, now.day));
    now.weekday = 0;
    t.week = now;
}

} // namespace

TurnipRecord& turnip_record(void) { return *reinterpret_cast<TurnipRecord*>(common_data.save.turnips); }

int32_t turnip_price_today(void) {
    RtcDateTime now;
    rtc_now(&now);
    const int32_t weekday = now.weekday <= 6 ? now.weekday : rtc_weekday(now.year, now.month, now.day);
    return turnip_record().price[weekday];
}

void turnip_new_prices(void) {
    TurnipRecord& t = turnip_record();
    const int32_t pattern = choose_pattern(t.pattern);
    const float base = static_cast<float>(t.price[0]);
    t.pattern = static_cast<uint16_t>(pattern);
    if (pattern == 2) {
        falling_prices(t, base);
    } else {
        rising_prices(t, base);
        // A draw below 1 picks day 1 to 5, so the spike overwrites one walked price and leaves day
        // 6 alone.
        if (pattern == 0) t.price[1 + static_cast<int32_t>(5.0f * random_float01())] = price_of(8.0f * base);
    }
    set_week(t);
}

void turnip_new_week(void) {
    // Gives 70 to 130. It must be stored before the call below, which starts the selling prices
    // from it.
    turnip_record().price[0] = price_of(((random_float01() - 0.5f) * 0.6f + 1.0f) * 100.0f);
    turnip_new_prices();
}

void turnip_week_update(void) {
    const RtcDateTime week = turnip_record().week;
    RtcDateTime now;
    rtc_now(&now);
    if (rtc_equal_fields(&now, &week, kRtcSameDay)) {
        turnip_new_prices();
        return;
    }
    RtcDateTime next = week, before = week;
    rtc_add_days(&next, 7);
    rtc_sub_days(&before, 7);
    if (rtc_compare(&next, &now) == 1 || rtc_compare(&before, &now) == -1) turnip_new_week();
}
