/*
 * Keeps item code 0x2805 in the saved town blocks: it puts a morning batch beside grown trees and
 * takes items away as quarter-hours pass. A packed record in the save holds the time of the last
 * update and a new-day mark. The step function reads that record first, then either places or
 * decays, and writes the current time back last, because the elapsed time is measured from the old
 * record. The catch-up function decays without placing and leaves the mark for a later step.
 */
#include "game/m_morning_item.h"

#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_lib.h"
#include "game/m_time.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

#include <cstring>

namespace {

constexpr uint16_t kMorningItem = 0x2805;
constexpr int32_t kEventType = 47;
// Larger than the 7680 units of the 30 blocks, so morning_item_decay takes its remove-everything
// branch.
constexpr int32_t kNeverQuarters = 0x7FFFFFFF;

uint8_t* record(void) { return common_data.save.morning_items; }
bool record_never_written(void) {
    for (int32_t i = 0; i < 6; i++)
        if (record()[i] != 0) return false;
    return true;
}

bool is_grown_tree(uint16_t c) {
    static constexpr uint16_t kTrees[14] = {2052, 2060, 2068, 2076, 2084, 2092, 2097,
                                            2102, 2107, 2131, 2139, 2145, 2151, 2152};
    for (uint16_t t : kTrees)
        if (c == t) return true;
    return false;
}

// The empty neighbour positions of a tree at unit u, in the order left, right, lower left, below,
// lower right (the left ones not for column 0).
int32_t empty_neighbours(const uint16_t* items, int32_t u, int32_t* out) {
    const int32_t x = u & 15, z = u >> 4;
    static constexpr int8_t kDx[5] = {-1, 1, -1, 0, 1}, kDz[5] = {0, 0, 1, 1, 1};
    int32_t n = 0;
    for (int32_t i = 0; i < 5; i++) {
        // Just the left edge is tested. From x 15 a step right would land in the next row, and
        // from z 15 the index would pass 255, so the unit must have both below 15, as is_candidate
        // checks first.
        if (x == 0 && kDx[i] < 0) continue;
        const int32_t v = (z + kDz[i]) * 16 + x + kDx[i];
        if (items[v] == 0) out[n++] = v;
    }
    return n;
}

bool is_candidate(const uint16_t* items, int32_t u) {
    int32_t spare[5];
    return (u & 15) < 15 && (u >> 4) < 15 && is_grown_tree(items[u]) && empty_neighbours(items, u, spare) > 0;
}

bool same_date(const RtcDateTime& a, const RtcDateTime& b) { return rtc_equal_fields(&a, &b, kRtcSameDay) != 0; }

} // namespace

RtcDateTime morning_item_record(void) {
    // Bytes 0-1 hold the year in 12 bits with the month above it: December 2002 is 0xC7D2. The
    // minute is kept as a quarter, so 47 is stored as 3 and read back as 45.
    const uint8_t* r = record();
    uint16_t word;
    std::memcpy(&word, r, 2);
    RtcDateTime t{};
    t.year = word & 0x0FFF;
    t.month = static_cast<uint8_t>(word >> 12);
    t.day = r[2] & 31;
    t.hour = r[3] & 31;
    t.min = static_cast<uint8_t>(15 * (r[4] & 15));
    t.sec = 0;
    // A zeroed record has month 0, which must not reach the weekday calculation.
    t.weekday =
        t.month >= 1 && t.month <= 12 && t.day >= 1 ? static_cast<uint8_t>(rtc_weekday(t.year, t.month, t.day)) : 0;
    return t;
}

void morning_item_record_set(const RtcDateTime& t) {
    uint8_t* r = record();
    const uint16_t word = static_cast<uint16_t>((t.year & 0x0FFF) | (t.month & 15) << 12);
    std::memcpy(r, &word, 2);
    r[2] = static_cast<uint8_t>((r[2] & ~31) | (t.day & 31));
    r[3] = static_cast<uint8_t>((r[3] & ~31) | (t.hour & 31));
    // The mask keeps bit 4, the new-day mark, which shares this byte with the quarter.
    r[4] = static_cast<uint8_t>((r[4] & ~15) | ((t.min / 15) & 15));
}

int32_t morning_item_new_day_mark(void) { return (record()[4] >> 4) & 1; }
void morning_item_set_new_day_mark(int32_t on) {
    record()[4] = static_cast<uint8_t>(on ? record()[4] | 0x10 : record()[4] & ~0x10);
}

int32_t morning_item_quarters(const RtcDateTime& now, const RtcDateTime& last) {
    if (rtc_equal_fields(&now, &last, kRtcAll & ~kRtcWeekday)) return 0;
    RtcDateTime a = now, b = last;
    // Both times are cut to their quarter first, so boundaries are counted: 10:14 to 10:31 becomes
    // 10:00 to 10:30 and gives 2.
    a.min = static_cast<uint8_t>(a.min / 15 * 15), a.sec = 0;
    b.min = static_cast<uint8_t>(b.min / 15 * 15), b.sec = 0;
    // The comparison picks the argument order, so the result is the distance between the times
    // whichever comes first.
    const bool now_later = rtc_compare(&a, &b) == -1;
    const int32_t minutes = now_later ? rtc_minutes_between(&a, &b) : rtc_minutes_between(&b, &a);
    return minutes / 15;
}

int32_t morning_item_count(const RtcDateTime& last, const RtcDateTime& now, int32_t mark) {
    if (!mark && same_date(last, now)) return 0;
    // The batch shrinks with lateness: 5 at 8:00, 4 at 8:15, 2 at 8:45, then 1 until 9:14.
    if (now.hour == 8) return 5 - now.min / 15;
    if (now.hour == 9 && now.min < 15) return 1;
    return 0;
}

void morning_item_place(int32_t n, int32_t column, int32_t row) {
    int32_t counts[6][5] = {};
    uint32_t marked = 0;
    int32_t k = 0;
    for (int32_t r = 1; r <= 6; r++)
        for (int32_t c = 1; c <= 5; c++) {
            // Skips the whole column and the whole row of the player, not just the one block.
            if (c == column || r == row) continue;
            const uint16_t* items = field_town_items(c, r);
            for (int32_t u = 0; u < 256; u++) counts[r - 1][c - 1] += is_candidate(items, u);
            if (counts[r - 1][c - 1] > 0) marked |= 1u << (c - 1);
        }
    for (int32_t c = 0; c < 5; c++) k += (marked >> c) & 1;
    if (k == 0) return;
    bool placed = false;
    for (int32_t i = 0; i < n; i++) {
        int32_t pick = random_below(k), c = 0;
        // The pick falls only on marked columns. With columns 0 and 3 marked, a pick of 1 passes 0
        // and stops at 3. Rows and trees are chosen the same way.
        for (; c < 5; c++)
            if (((marked >> c) & 1) && pick-- == 0) break;
        int32_t rows = 0;
        for (int32_t r = 0; r < 6; r++) rows += counts[r][c] > 0;
        pick = random_below(rows);
        int32_t r = 0;
        for (; r < 6; r++)
            if (counts[r][c] > 0 && pick-- == 0) break;
        uint16_t* items = field_town_items(c + 1, r + 1);
        int32_t nth = random_below(counts[r][c]), tree = -1;
        for (int32_t u = 0; u < 256 && tree < 0; u++)
            if (is_candidate(items, u) && nth-- == 0) tree = u;
        // The counts date from before the loop, and an earlier item may have filled a tree's last
        // free unit. That item is then dropped, so fewer than n can be placed.
        if (tree < 0) continue;
        int32_t spots[5];
        const int32_t m = empty_neighbours(items, tree, spots);
        if (m > 0) {
            items[spots[random_below(m)]] = kMorningItem;
            placed = true;
        }
    }
    // The built town field shows the stored blocks: its item layers redraw the near blocks.
    if (placed) field_mark_changed();
}

void morning_item_decay(int32_t n, int32_t column, int32_t row) {
    int32_t items_in[30] = {}, total = 0, blocks = 0;
    for (int32_t b = 0; b < 30; b++) {
        const int32_t c = b % 5 + 1, r = b / 5 + 1;
        // Column and row 0 match no block, which is how morning_item_catch_up reaches all 30.
        if (column >= 1 && column <= 5 && row >= 1 && row <= 6 && c == column && r == row) continue;
        const uint16_t* items = common_data.save.town_items[b];
        for (int32_t u = 0; u < 256; u++)
            items_in[b] +=
                items[u] == kMorningItem && !field_unit_flag_op(common_data.save.unit_flags[b], u & 15, u >> 4, 2);
        total += items_in[b];
        blocks += items_in[b] > 0;
    }
    if (total == 0) return;
    int32_t removals[30] = {};
    if (total < n) {
        for (int32_t b = 0; b < 30; b++) removals[b] = items_in[b];
    } else {
        int32_t remaining = n;
        // Takes one from each block that still has items, as long as every such block can be
        // served. With 3 and 1 items and n 3, one round leaves 1 to remove, and the random loop
        // takes it from the first block.
        for (;;) {
            int32_t left = 0;
            for (int32_t b = 0; b < 30; b++) left += items_in[b] - removals[b] > 0;
            if (left == 0 || left >= remaining) break;
            for (int32_t b = 0; b < 30; b++)
                if (items_in[b] - removals[b] > 0) removals[b]++, remaining--;
        }
        while (remaining > 0) {
            int32_t left = 0;
            for (int32_t b = 0; b < 30; b++) left += items_in[b] - removals[b] > 0;
            if (left == 0) break;
            int32_t pick = random_below(left), b = 0;
            for (; b < 30; b++)
                if (items_in[b] - removals[b] > 0 && pick-- == 0) break;
            removals[b]++;
            remaining--;
        }
    }
    bool changed = false;
    for (int32_t b = 0; b < 30; b++)
        if (removals[b] > 0)
            changed |= field_block_remove_code(kMorningItem, removals[b], common_data.save.town_items[b],
                                               common_data.save.unit_flags[b], 0) > 0;
    if (changed) field_mark_changed();
}

void morning_item_step(const Vec3f* player_pos) {
    const RtcDateTime last = morning_item_record();
    int32_t column = 0, row = 0;
    field_pos_to_block(&column, &row, player_pos);
    if (!field_is_ready() || common_data.save.header.scene != kTownScene || (field_current_id() & 0xF000) != 0 ||
        !event_is_flagged(kEventType, 1))
        return;
    const RtcDateTime& now = game_clock().now;
    const int32_t c = morning_item_count(last, now, morning_item_new_day_mark());
    if (c >= 1 && c <= 5) {
        morning_item_place(c, column, row);
        morning_item_record_set(now);
        morning_item_set_new_day_mark(0);
        return;
    }
    const int32_t q = record_never_written() ? kNeverQuarters : morning_item_quarters(now, last);
    // Within the same quarter the record stays untouched.
    if (q <= 0) return;
    morning_item_decay(q, column, row);
    // The mark must be set before the record takes today's date. After an update at 0:00, the 8:00
    // step sees equal dates, and the mark alone still lets the batch be placed.
    if (!morning_item_new_day_mark() && !same_date(now, last)) morning_item_set_new_day_mark(1);
    morning_item_record_set(now);
}

void morning_item_catch_up(void) {
    const RtcDateTime last = morning_item_record();
    const RtcDateTime& now = game_clock().now;
    const bool never = record_never_written();
    const int32_t q = never ? kNeverQuarters : morning_item_quarters(now, last);
    if (q > 0) morning_item_decay(q, 0, 0);
    // Reads the old date held in `last`, so the mark survives the rewrite of the record below.
    if (never || !same_date(last, now)) morning_item_set_new_day_mark(1);
    morning_item_record_set(now);
}
