#include "actor/control/ac_event_day.h"

#include "actor/special/ac_item_trader.h"
#include "actor/special/tent_shop_record.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_clock_setting.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_goods.h"
#include "game/m_post_office.h"
#include "game/m_shop.h"
#include "game/m_string.h"
#include "game/mail_letter.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kStartHours[6] = {0, 6, 18, 6, 6, 21};

int32_t stamp_year(uint32_t s) { return static_cast<int32_t>(s >> 24); }
int32_t stamp_month(uint32_t s) { return static_cast<int32_t>((s >> 16) & 0xFF); }

bool passed(uint32_t a, uint32_t s, uint32_t n) { return a < s && s <= n; }

// Letter words: a string of the archive, or a number as text.
void word_string(int32_t slot, int32_t n) {
    uint8_t text[16];
    string_get(text, 16, n);
    text_set_letter_word(slot, text, 16);
}
void word_hour(int32_t slot, int32_t hour) {
    uint8_t text[16];
    const int32_t len = string_hour_number(text, hour);
    text_set_letter_word(slot, text, len);
}

uint16_t pick_one(int32_t list, int32_t grade, int32_t flag, const uint16_t* exclude, int32_t n) {
    uint16_t item = 0;
    shop_pick_items(&item, 1, exclude, n, list, grade, flag);
    return item;
}

RtcDateTime date_at(int32_t year, int32_t month, int32_t day, int32_t hour) {
    RtcDateTime t{};
    t.hour = static_cast<uint8_t>(hour);
    t.day = static_cast<uint8_t>(day);
    t.month = static_cast<uint8_t>(month);
    t.year = static_cast<uint16_t>(year);
    return t;
}

// The shop's event day begins at the visit's start hour, taken within the shop's opening hours
// (from its opening otherwise), and lasts until the shop closes.
int32_t shop_day_start_hour(void) {
    const int32_t hour = event_save_area().dates[7] & 0xFF;
    return hour >= shop_opening_hour() && hour < shop_closing_hour() ? hour : shop_opening_hour();
}

// Kind 0: the shop's items on the special day, named in the notice letter; the shop's event
// day keeps them with its start and end and, as its floor's variant, the list they come from.
void notice_items(const RtcDateTime& now, int32_t year, int32_t special_month, int32_t special_day,
                  int32_t start_hour) {
    const int32_t level = std::clamp(shop_level(), 0, 3);
    constexpr int32_t kLimits[4] = {1, 2, 3, 5};
    constexpr int32_t kLists[4] = {0, 3, 4, 2};
    const int32_t count = std::min(now.sec % 3 + 1, kLimits[level]);
    const int32_t list = kLists[special_day & 3];
    EventShopDayTail tail{};
    uint16_t* items = tail.goods;
    constexpr int32_t kModes[3][2] = {{2, 1}, {1, 1}, {0, 1}};
    for (const auto& mode : kModes) {
        items[0] = pick_one(list, mode[0], mode[1], nullptr, 0);
        if (items[0] != 0) break;
    }
    if (items[0] != 0) {
        for (int32_t i = 1; i < count; i++) items[i] = pick_one(list, 2, 0, items, i);
    } else {
        for (int32_t i = 0; i < count; i++) items[i] = pick_one(list, 2, 0, items, i);
    }
    tail.start = date_at(year, special_month, special_day, start_hour);
    tail.end = date_at(year, special_month, special_day, shop_closing_hour());
    tail.variant = list;
    std::memcpy(event_notice_tail(), &tail, sizeof tail);
    const uint8_t digit = static_cast<uint8_t>('0' + count);
    text_set_letter_word(0, &digit, 1);
    for (int32_t i = 0; i < count; i++) {
        uint8_t name[16];
        item_name_get(name, items[i]);
        text_set_letter_word(7 + i, name, 16);
    }
    word_string(17, 1644 + special_month);
    word_string(18, 1613 + special_day);
    word_hour(19, start_hour);
    event_mail_notice(2 + 4 * level + (special_day & 3), 55, 2);
}

// Kind 2: three prizes chosen by the player's fortune, the travelling sale's goods, with the
// day at the sale's hour.
void notice_prizes(const RtcDateTime& now, int32_t special_month, int32_t special_day) {
    tent_shop_record& sale = *tent_shop();
    std::memset(&sale, 0, sizeof sale);
    const bool before_today = special_month < now.month || (special_month == now.month && special_day < now.day);
    sale.sold_out = date_at(now.year + (before_today ? 1 : 0), special_month, special_day, kStartHours[2]);
    const int32_t f = player_bonus_a();
    const int32_t base = f >= 30 ? 2 : f >= 25 ? 1 : 0;
    const int32_t chance = f < 0 ? 50 : f <= 20 ? f + 50 : 70;
    for (int32_t k = 0; k < 3; k++) {
        const int32_t grade = static_cast<float>(chance) >= random_float01() * 100.0f ? 3 : base;
        sale.goods[k] = pick_one(k, grade, 0, sale.goods, k);
    }
    word_string(0, 1644 + special_month);
    word_string(1, 1613 + special_day);
    word_hour(2, kStartHours[2]);
    constexpr int32_t kTemplates[3] = {49, 50, 51};
    const int32_t pick = std::min(static_cast<int32_t>(random_float01() * 3.0f), 2);
    event_mail_notice(kTemplates[pick], 54, 3);
}

// Kind 3: the item trader's two traders and their trades.
void notice_trades() {
    item_trade_record trades{};
    player_id_clear(trades.trader[0]);
    player_id_clear(trades.trader[1]);
    item_trade_store(trades);
}

} // namespace

uint32_t event_stamp_now(void) {
    const RtcDateTime& now = game_clock().now;
    return event_stamp(now.year, now.month, now.day, now.hour);
}

void event_daily_check(void) {
    EventManagerWords& w = event_manager_words();
    const RtcDateTime& now = game_clock().now;
    const uint32_t n = event_stamp_now();
    const uint32_t a = w.check_stamp;
    const uint32_t a_date = a & 0xFFFFFF;
    // A clock set in the clock window or a last stamp out of the year skips only the letters: the stamp and both
    // bytes are still renewed, so the next date change is checked again.
    uint8_t& clock_changed = clock_setting_pending().changed;
    const bool letters = clock_changed == 0 && a_date >= 0x010100 && a_date <= 0x0C1F17;
    if (letters) {
        const int32_t a_year = stamp_year(a), a_month = stamp_month(a);
        const int32_t year = now.year % 100;
        for (int32_t p = 0; p < 4; p++) {
            const uint8_t* record = player_record(p);
            if (record == nullptr || player_id_is_empty(record) || event_player_flag_a_or_c(p)) continue;
            const int32_t month = record[kPrBirthMonth], day = record[kPrBirthDay];
            if (month >= 1 && month <= 12) {
                const bool in_a_span = a_month > now.month && month >= a_month;
                const uint32_t s = event_stamp(in_a_span ? a_year : year, month, day, 0);
                if (passed(a, s, n)) npc_birthday_letters(p);
            }
            const bool a_dec_year = a_month > now.month && a_month <= 12;
            const uint32_t s = event_stamp(a_dec_year ? a_year : year, 12, 25, 0);
            if (passed(a, s, n) && a_year == year) npc_year_end_letter(p);
        }
        const bool a_feb_year = a_month > now.month && a_month <= 2;
        const int32_t feb_year = a_feb_year ? a_year : year;
        const uint32_t s = event_stamp(feb_year, 2, 14, 0);
        if (passed(a, s, n) && a_year == year && now.month == 2 && now.day <= 21)
            w.letter_stamp = event_stamp(feb_year, 2, 14, 10);
    }
    w.check_stamp = n;
    if (w.pending_event == 1) event_clear_pending();
    clock_changed = 0;
    w.pending_event = 0;
}

void event_hourly_check(void) {
    EventManagerWords& w = event_manager_words();
    if (w.letter_stamp == 0) return;
    const uint32_t n = event_stamp_now();
    if (n >= w.letter_stamp) {
        npc_feb14_letters();
        w.letter_stamp = 0;
    } else if ((n >> 8) < (w.letter_stamp >> 8)) {
        // The clock went back before the day.
        w.letter_stamp = 0;
    }
}

// A letter delivered and not yet read, as the shop's letters are: the post office copies it into
// every owner's mailbox on the special day.
void event_mail_notice(int32_t letter_template, uint8_t paper, uint8_t type) {
    static uint8_t letter[kMailLetterBytes];
    mail_clear(letter);
    uint8_t position = 0;
    text_fill_letter(letter + kMailHeader, &position, letter + kMailFooter, letter + kMailBody, letter_template);
    letter[kMailHeaderPosition] = position;
    letter[kMailStatus] = kMailStatusDelivered;
    letter[kMailType] = type;
    letter[kMailPaper] = paper;
    post_office_store(letter, 2);
}

void event_special_day_prepare(void) {
    // The calendar's chosen visit: its visitor's type (74-79) and the visit date.
    const EventSaveArea& calendar = event_save_area();
    const RtcDateTime& now = game_clock().now;
    int32_t kind;
    switch (calendar.visitor) {
    case 0x48:
    case 0x4B: kind = 2; break;
    case 0x4A: kind = 3; break;
    case 0x4C: kind = 1; break;
    case 0x4D: kind = 5; break;
    case 0x4F: kind = 4; break;
    default: kind = 0; break;
    }
    const int32_t month = calendar.dates[4] >> 8, day = calendar.dates[4] & 0xFF;
    const int32_t year = now.year + (month < now.month ? 1 : 0);
    // The shop's event day has no fixed hour: it starts at the hour its visit was given.
    const int32_t start_hour = kind == 0 ? shop_day_start_hour() : kStartHours[kind];
    EventNoticeRecord& notice = event_notice_record();
    notice.zero = 0;
    notice.start_hour = static_cast<uint8_t>(start_hour);
    notice.day = static_cast<uint8_t>(day);
    notice.month = static_cast<uint8_t>(month);
    notice.year = static_cast<uint16_t>(year);
    notice.kind = static_cast<uint32_t>(kind);
    switch (kind) {
    case 0: notice_items(now, year, month, day, start_hour); break;
    case 2: notice_prizes(now, month, day); break;
    case 3: notice_trades(); break;
    case 4: std::memset(notice.data, 0, 6); break;
    case 5: std::memset(notice.data, 0, 4); break;
    default: break;
    }
}
