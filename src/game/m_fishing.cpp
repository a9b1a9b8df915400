/*
 * Keeps up to five fishing tournament records in the save data, one for a day, where size 0 marks
 * a free slot. A player's catch is stored as it comes. A simulated run of villagers' catches may
 * then take the record over, and a fixed town name in the holder marks that. The daily pass
 * settles past records, drops the villagers' ones and posts a prize letter for those a player
 * still holds. The rest finds the tournament Sundays and the result of a given day.
 */
#include "game/m_fishing.h"

#include <algorithm>
#include <cstring>

#include "game/game_arena.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_post_office.h"
#include "game/m_shop.h"
#include "game/m_errand.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr const uint8_t (&kVillagerTown)[5] = kFishingVillagerTown;
constexpr int32_t kPostOfficeLimit = 4;

bool has_date(const FishingRecord& r, uint16_t year, uint8_t month, uint8_t day) {
    return r.caught_at.year == year && r.caught_at.month == month && r.caught_at.day == day;
}

bool is_today(const FishingRecord& r, const RtcDateTime& now) { return has_date(r, now.year, now.month, now.day); }

bool after_today(const FishingRecord& r, const RtcDateTime& now) {
    return date_compare(r.caught_at.year, r.caught_at.month, r.caught_at.day, now.year, now.month, now.day) > 0;
}

void free_record(FishingRecord& r) { std::memset(&r, 0, sizeof r); }

// Frees records dated after today, as can happen when the clock is set back, and on request
// villager records of other days. A villager record of today stays in both cases.
void drop_stale(const RtcDateTime& now, bool villagers_of_other_days) {
    for (int32_t i = 0; i < kFishingRecords; i++) {
        FishingRecord& r = fishing_records()[i];
        if (r.size == 0) continue;
        if (after_today(r, now) ||
            (villagers_of_other_days && fishing_holder_is_villager(r.holder) && !is_today(r, now)))
            free_record(r);
    }
}

// A simulated day of the villagers from t (moved to 18:00:00); when they beat the size, the
// holder becomes a villager and the size theirs. Answers whether they won.
bool rivals(RtcDateTime* t, uint8_t* holder, int32_t* size) {
    // A start at 6:00 tries 6:00, 6:30 and so on to 17:30 and keeps the best size. Reaching 17:50
    // exactly or another day also ends the walk.
    RtcDateTime end = *t;
    end.hour = 17;
    end.min = 50;
    end.sec = 0;
    int32_t best = 0;
    for (RtcDateTime at = *t;
         rtc_compare(&at, &end) == 1 && !rtc_equal_fields(&at, &end, kRtcAll) && rtc_equal_fields(&at, t, kRtcSameDay);
         rtc_add_minutes(&at, 30))
        best = std::max(best, fish_size_at_hour(at.hour));
    // The time moves to 18:00 even when the holder keeps the record, so a second call starts past
    // the last try and leaves the size alone.
    t->hour = 18;
    t->min = 0;
    t->sec = 0;
    // A tie stays with the holder.
    if (*size >= best) return false;
    player_id_clear(holder);
    uint16_t villager = 0;
    if (event_random_participant(&villager))
        npc_name_from_resource(holder, static_cast<uint8_t>(villager & 0xFF));
    else
        npc_random_name(holder);
    // Written after the name, because fishing_holder_is_villager() tests these bytes, 8 to 12 of
    // the holder. Without them a villager would pass for a player.
    std::memcpy(holder + 8, kVillagerTown, sizeof kVillagerTown);
    *size = best;
    return true;
}

int32_t date_order(const FishingRecord& a, const FishingRecord& b) {
    return date_compare(a.caught_at.year, a.caught_at.month, a.caught_at.day, b.caught_at.year, b.caught_at.month,
                        b.caught_at.day);
}

// Exchange sort: oldest day first, free slots last. The daily pass therefore serves the oldest
// record first when room for letters is short.
void sort_records() {
    FishingRecord* r = fishing_records();
    for (int32_t i = 0; i < kFishingRecords; i++)
        for (int32_t j = i + 1; j < kFishingRecords; j++)
            if (r[j].size != 0 && (r[i].size == 0 || date_order(r[j], r[i]) < 0)) std::swap(r[i], r[j]);
}

// Tries the mailbox of the player's house, then the post office. The record is freed only once the
// letter is placed, so a failed delivery leaves it for a later daily pass.
bool send_prize(FishingRecord& r, int32_t player, uint8_t* letter) {
    mail_clear(letter);
    const uint16_t prize = pick_missing_furniture(player);
    uint8_t name[16];
    item_name_get(name, prize);
    text_set_letter_word(0, name, 16);
    uint8_t position = 0;
    // The message number follows the week of the month: days 1 to 7 give 574, day 8 gives 575, day
    // 22 gives 577, and day 29 wraps back to 574 through the mask.
    text_fill_letter(letter + kMailHeader, &position, letter + kMailFooter, letter + kMailBody,
                     574 + (((r.caught_at.day - 1) / 7) & 3));
    letter[kMailHeaderPosition] = position;
    letter[kMailStatus] = 0;
    letter[kMailType] = 9;
    letter[kMailPaper] = 15;
    std::memcpy(letter + kMailPresent, &prize, 2);
    mail_set_person(letter + kMailAddressee, r.holder);
    uint8_t* house = house_record(house_of_player(player));
    if (house != nullptr) {
        const int32_t free = mail_find_empty(house + kHouseMailboxOffset, kHouseMailboxLetters);
        if (free >= 0) {
            mail_copy(house + kHouseMailboxOffset + free * kMailLetterBytes, letter);
            free_record(r);
            return true;
        }
    }
    if (post_office_count() <= kPostOfficeLimit && post_office_store(letter, 0)) {
        free_record(r);
        return true;
    }
    return false;
}

} // namespace

// Lays the records over the save bytes, so a write through this pointer changes the save data at
// once.
FishingRecord* fishing_records(void) { return reinterpret_cast<FishingRecord*>(common_data.save.fishing); }

bool fishing_holder_is_villager(const uint8_t* holder) {
    return std::memcmp(holder + 8, kVillagerTown, sizeof kVillagerTown) == 0;
}

// For r from 0 to 1, kind 1 gives 11 to 19, kind 2 gives 19 to 27 and the default 3 to 11.
// Squaring r favours the low end of kind 2 and the high end of the default: r = 0.5 gives 21 and
// 9.
int32_t fish_size_random(int32_t kind) {
    const float r = random_float01();
    switch (kind) {
    case 1: return static_cast<int32_t>((30.0f + 20.0f * r) / 2.54f);
    case 2: return static_cast<int32_t>((50.0f + 20.0f * r * r) / 2.54f);
    default: return static_cast<int32_t>((30.0f - 20.0f * r * r) / 2.54f);
    }
}

int32_t fish_size_at_hour(int32_t hour) {
    if (hour <= 8) return fish_size_random(0);
    if (hour <= 14) return fish_size_random(random_float01() < 0.5f ? 0 : 1);
    return fish_size_random(static_cast<int32_t>(3.0f * random_float01()));
}

// Overwrites today's record without comparing sizes, so the caller decides whether a catch counts.
// Today's slot is looked for first, which keeps one record for a day.
void fishing_record_store(const uint8_t* holder, int32_t size) {
    RtcDateTime now;
    rtc_now(&now);
    FishingRecord* records = fishing_records();
    FishingRecord* target = nullptr;
    for (int32_t i = 0; i < kFishingRecords && target == nullptr; i++)
        if (records[i].size != 0 && is_today(records[i], now)) target = &records[i];
    if (target == nullptr) {
        drop_stale(now, true);
        for (int32_t i = 0; i < kFishingRecords && target == nullptr; i++)
            if (records[i].size == 0) target = &records[i];
    }
    // Every slot holds another day, so the oldest gives way.
    if (target == nullptr) {
        target = &records[0];
        for (int32_t i = 1; i < kFishingRecords; i++)
            if (rtc_compare(&records[i].caught_at, &target->caught_at) == 1) target = &records[i];
    }
    std::memcpy(target->holder, holder, 20);
    target->caught_at = now;
    target->size = size;
}

int32_t fishing_record_of_date(const PackedDate* date, uint8_t* holder) {
    for (int32_t i = 0; i < kFishingRecords; i++) {
        FishingRecord& r = fishing_records()[i];
        if (r.size == 0 || !has_date(r, date->year, date->month, date->day)) continue;
        // Works on the stored record itself, so a villager's win stays in the save data.
        rivals(&r.caught_at, r.holder, &r.size);
        std::memcpy(holder, r.holder, 20);
        return r.size;
    }
    // Without a record a day is simulated with nothing to beat. The result is not stored, so
    // another call can answer differently. Today's date will do, since the sizes depend on the
    // hour alone.
    RtcDateTime t;
    rtc_now(&t);
    t.hour = 6;
    t.min = 0;
    t.sec = 0;
    int32_t size = 0;
    rivals(&t, holder, &size);
    return size;
}

// n counts from 0. If the 7th is a Wednesday (3), n = 0 gives day 4 and n = 3 gives 25, while n =
// 4 gives 32, which is past the month's end and becomes 0.
int32_t nth_sunday(int32_t year, int32_t month, int32_t n) {
    const int32_t day = 7 - rtc_weekday(year, month, 7) + 7 * n;
    return day <= rtc_days_in_month(year, month) ? day : 0;
}

bool fishing_tournament_dates(const RtcDateTime* at, PackedDate out[5]) {
    RtcDateTime e = *at;
    // Makes a tournament day count as past from 18:00: at that hour on the 14th, e is already the
    // 15th, so the 14th passes the before_day test.
    rtc_add_hours(&e, 6);
    PackedDate found[5];
    int32_t n = 0;
    const auto collect = [&](int32_t year, int32_t month, int32_t before_day) {
        for (int32_t k = 4; k >= 0 && n < 5; k--) {
            const int32_t day = nth_sunday(year, month, k);
            if (day == 0 || (before_day > 0 && day >= before_day)) continue;
            found[n++] = {static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
        }
    };
    if (e.month >= 11) collect(e.year, 11, e.month == 11 ? e.day : 0);
    if (e.month >= 6) collect(e.year, 6, e.month == 6 ? e.day : 0);
    // The previous year alone has at least eight Sundays in these two months, enough to fill the
    // places left.
    collect(e.year - 1, 11, 0);
    collect(e.year - 1, 6, 0);
    for (int32_t i = 0; i < 5; i++) out[i] = i < 5 - n ? kDateEmpty : found[4 - i];
    return n == 5;
}

void fishing_records_daily(void) {
    RtcDateTime now;
    rtc_now(&now);
    FishingRecord* records = fishing_records();
    // The order matters: the villagers play before their records are dropped, so a player they
    // beat loses the record and gets no letter.
    drop_stale(now, false);
    for (int32_t i = 0; i < kFishingRecords; i++)
        if (records[i].size != 0 && rtc_is_past(&records[i].caught_at))
            rivals(&records[i].caught_at, records[i].holder, &records[i].size);
    drop_stale(now, true);
    sort_records();
    uint8_t* letter = static_cast<uint8_t*>(game_arena_alloc(kMailLetterBytes));
    if (letter == nullptr) return;
    for (int32_t i = 0; i < kFishingRecords; i++) {
        FishingRecord& r = records[i];
        const int32_t player = r.size != 0 ? player_find_index(r.holder) : -1;
        if (player >= 0 && rtc_is_past(&r.caught_at)) send_prize(r, player, letter);
    }
    game_arena_free(letter);
}
