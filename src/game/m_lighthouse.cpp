// The lighthouse week.
#include "game/m_lighthouse.h"

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_time.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

// Byte offset of the record within the save; the offsets below count from it.
constexpr uint32_t kWeekOffset = 0x2416C;
// The low four bits of kPlayers mark the players who took the task and the high four those who lit
// a night: player 2 is 0x04 as a taker and 0x40 as a lighter.
enum : uint32_t { kYear = 0, kMonth = 2, kDay = 3, kNights = 4, kPlayers = 5, kResults = 6 };

uint16_t start_year(void) {
    uint16_t y;
    std::memcpy(&y, lighthouse_week() + kYear, 2);
    return y;
}

// No calendar date has day 0, so zeroing the record is enough to drop the week.
bool recorded(void) { return lighthouse_week()[kDay] != 0; }

// The start at 00:00:00.
RtcDateTime start(void) {
    const uint8_t* w = lighthouse_week();
    RtcDateTime t{};
    t.year = start_year();
    t.month = w[kMonth];
    t.day = w[kDay];
    return t;
}

int32_t status_now(void) { return lighthouse_week_status(&game_clock().now); }

int32_t player_or_current(int32_t p) { return p == -1 ? common_data.rt.player_no : p; }

} // namespace

uint8_t* lighthouse_week(void) { return reinterpret_cast<uint8_t*>(&common_data.save) + kWeekOffset; }

// Answers 0 on the start day, 1 for the seven days after it, 2 for the ten after those and 3
// otherwise, including an empty record or a date before the start. With a start on the 10th, the
// 11th to 17th give 1 and the 18th to 27th give 2.
int32_t lighthouse_week_status(const RtcDateTime* date) {
    if (!recorded()) return 3;
    const RtcDateTime s = start();
    if (date_compare(s.year, s.month, s.day, date->year, date->month, date->day) > 0) return 3;
    if (date_compare(s.year, s.month, s.day, date->year, date->month, date->day) == 0) return 0;
    RtcDateTime limit = s;
    rtc_add_days(&limit, 7);
    if (date_compare(date->year, date->month, date->day, limit.year, limit.month, limit.day) <= 0) return 1;
    // rtc_add_days changed limit in place, so it is rebuilt from the start before the longer span
    // is added.
    limit = s;
    rtc_add_days(&limit, 17);
    if (date_compare(date->year, date->month, date->day, limit.year, limit.month, limit.day) <= 0) return 2;
    return 3;
}

int32_t lighthouse_night_index(const RtcDateTime* date_time) {
    if (!recorded()) return 0;
    RtcDateTime s = start();
    if (rtc_compare(&s, date_time) == -1) return 0;
    RtcDateTime day = *date_time;
    // Dropping the time of day makes the count one of whole days. The day after the start becomes
    // night 0 and the seventh day after it night 6.
    day.hour = day.min = day.sec = 0;
    const int32_t n = rtc_days_between(&s, &day) - 1;
    return n < 0 ? 0 : (n > 6 ? 6 : n);
}

int32_t event_window_today(void) { return status_now() == 1 ? 1 : 0; }

int32_t lighthouse_week_may_start(void) {
    if (!recorded()) return 1;
    if (status_now() != 3) return 0;
    // Status 3 also covers a date before the recorded start, so a clock set back that far drops
    // the old week as well.
    lighthouse_week_clear();
    return 1;
}

void lighthouse_week_clear(void) { std::memset(lighthouse_week(), 0, 8); }

void lighthouse_week_begin(void) {
    lighthouse_week_clear();
    PackedDate today;
    date_from_datetime(&today, &game_clock().now);
    uint8_t* w = lighthouse_week();
    std::memcpy(w + kYear, &today.year, 2);
    w[kMonth] = today.month;
    w[kDay] = today.day;
    const uint8_t p = common_data.rt.player_no;
    if (p < 4) w[kPlayers] |= static_cast<uint8_t>(1u << p);
}

int32_t lighthouse_week_taken(void) { return status_now() != 3 && (lighthouse_week()[kPlayers] & 0x0F) != 0; }

int32_t lighthouse_can_light(void) {
    const RtcDateTime& now = game_clock().now;
    if (common_data.rt.player_no >= 4 || event_player_flag_a() || !recorded() || status_now() != 1) return 0;
    // Both ends are inclusive, which allows 18:00 to 21:59.
    if (now.hour < 18 || now.hour > 21) return 0;
    return (lighthouse_week()[kNights] & (1u << lighthouse_night_index(&now))) == 0 ? 1 : 0;
}

int32_t lighthouse_is_lit(void) {
    RtcDateTime d = game_clock().now;
    // The small hours belong to the evening before: 05:59 on the 12th is looked up as 23:59 on the
    // 11th. Outside the seven nights the answer is lit.
    rtc_sub_hours(&d, 6);
    if (!recorded() || lighthouse_week_status(&d) != 1) return 1;
    return (lighthouse_week()[kNights] & (1u << lighthouse_night_index(&d))) != 0 ? 1 : 0;
}

// Repeats none of the checks in lighthouse_can_light, so callers must ask that first; here the
// night index is simply clamped to 0 to 6.
void lighthouse_light(void) {
    uint8_t* w = lighthouse_week();
    w[kNights] |= static_cast<uint8_t>(1u << lighthouse_night_index(&game_clock().now));
    const uint8_t p = common_data.rt.player_no;
    if (p < 4) w[kPlayers] |= static_cast<uint8_t>(0x10u << p);
}

// With fewer than seven nights lit the taker's bit tested is player p's (not the current
// player's), so a result asked for another player is that player's own.
int32_t lighthouse_result(int32_t player) {
    const int32_t p = player_or_current(player);
    const uint8_t* w = lighthouse_week();
    // Results exist only in the ten days of status 2, and a player whose kResults bit is set gets
    // 0.
    if (p < 0 || p >= 4 || status_now() != 2 || (w[kResults] & (1u << p)) != 0) return 0;
    const bool january = w[kMonth] == 1;
    // Seven set bits make 0x7F; 0x3F, one night short, takes the branch for an unfinished week.
    if ((w[kNights] & 0x7F) != 0x7F) {
        if ((w[kPlayers] & (1u << p)) == 0) return 0;
        return january ? 2 : 4;
    }
    if ((w[kPlayers] & (0x10u << p)) == 0) return 0;
    return january ? 1 : 3;
}

void lighthouse_result_taken(int32_t player) {
    const int32_t p = player_or_current(player);
    if (p < 0 || p >= 4) return;
    uint8_t* w = lighthouse_week();
    w[kResults] |= static_cast<uint8_t>(1u << p);
    const int32_t r = lighthouse_result(p);
    if (r == 2 || r == 4) w[kResults] |= 0x0F;
}

void lighthouse_forget_player(int32_t player) {
    // Only the lighter bit goes; the taker bit and the lit nights stay.
    if (player >= 0 && player < 4) lighthouse_week()[kPlayers] &= static_cast<uint8_t>(~(0x10u << player));
}

uint16_t lighthouse_prize(void) { return lighthouse_week()[kMonth] == 1 ? 12400 : 8100; }
