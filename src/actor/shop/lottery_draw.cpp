/*
 * Pays for a prize draw with ticket items from the pockets, picks the result and hands over the
 * prize. Counting and taking tickets share one slot filter, so they agree on which tickets
 * qualify. The order needed is lottery_can_draw, lottery_take_tickets, lottery_result_of,
 * lottery_give_prize. No state is kept between the calls, so nothing here enforces that order.
 */
#include "actor/shop/lottery_draw.h"

#include "game/player_records.h"

namespace {

constexpr int32_t kPocketSlots = 15;
constexpr int16_t kBaseX[4] = {160, 240, 240, 240};
constexpr int16_t kBaseZ[4] = {140, 140, 300, 300};

// The month must be 1 to 12: lottery_ticket_month gives 0 for other items, so month 0 would match
// them.
bool ticket_of_month(const uint8_t* record, int32_t slot, int32_t month) {
    return player_pocket_condition(record, slot) == 0 &&
           lottery_ticket_month(player_pocket_item(record, slot)) == month;
}

} // namespace

// Unused places hold 0, itself a valid point index, so a walk has to stop at count.
const lottery_sequence kLotterySequenceTable[kLotterySequences] = {
    {1, {1}},       {3, {4, 5, 6}}, {3, {5, 4, 0}}, {2, {7, 2}},    {2, {8, 9}},
    {3, {8, 7, 0}}, {2, {4, 3}},    {2, {5, 6}},    {3, {5, 4, 0}}, {3, {7, 8, 10}},
};

// Month 3 with 5 tickets gives 0x2C00 | 2 << 3 | 4 = 0x2C14.
uint16_t lottery_ticket(int32_t month, int32_t count) {
    return static_cast<uint16_t>(0x2C00 | (month - 1) << 3 | (count - 1));
}
int32_t lottery_ticket_month(uint16_t item) {
    if ((item & 0xFF00) != 0x2C00 || ((item >> 3) & 0x1F) > 11) return 0;
    return ((item >> 3) & 0x1F) + 1;
}
int32_t lottery_ticket_count(uint16_t item) { return lottery_ticket_month(item) != 0 ? (item & 7) + 1 : 0; }

int32_t lottery_count_tickets(const uint8_t* record, int32_t month) {
    int32_t sum = 0;
    for (int32_t slot = 0; slot < kPocketSlots && sum < kLotteryTicketsPerDraw; slot++)
        if (ticket_of_month(record, slot, month)) sum += lottery_ticket_count(player_pocket_item(record, slot));
    return sum;
}

bool lottery_can_draw(const uint8_t* record, int32_t month) {
    return record != nullptr && lottery_count_tickets(record, month) >= kLotteryTicketsPerDraw;
}

void lottery_take_tickets(uint8_t* record, int32_t month) {
    int32_t owed = kLotteryTicketsPerDraw;
    for (int32_t slot = 0; slot < kPocketSlots && owed > 0; slot++) {
        if (!ticket_of_month(record, slot, month)) continue;
        const int32_t count = lottery_ticket_count(player_pocket_item(record, slot));
        // A partly used ticket is rewritten in place, but an exact match clears the slot because a
        // count of 0 cannot be encoded. With tickets of 3 and 4, the first is cleared, 2 remain
        // owed and the second becomes a ticket of 2.
        if (owed < count)
            player_pocket_set(record, slot, lottery_ticket(month, count - owed), 0);
        else
            player_pocket_set(record, slot, 0, 0);
        owed -= count;
    }
}

// The fraction is cut off, so 0.129 becomes 12 and gives result 1.
int32_t lottery_result_of(float r) {
    const int32_t n = static_cast<int32_t>(r * 100.0f);
    if (n <= 4) return 0;
    if (n <= 14) return 1;
    if (n <= 34) return 2;
    return kLotteryNoPrize;
}

bool lottery_slot_empty(uint16_t item) { return item == 0 || item == kLotteryPrizeTaken; }

bool lottery_prizes_gone(const uint16_t* prize_slots) {
    for (int32_t k = 0; k < 3; k++)
        if (!lottery_slot_empty(prize_slots[k])) return false;
    return true;
}

int32_t lottery_give_prize(uint8_t* record, const uint16_t* prize_slots, int32_t* result, uint16_t* prize) {
    *prize = 0;
    // The range test must precede the indexing, and the pocket add comes last because it changes
    // the record.
    if (*result < 0 || *result >= kLotteryNoPrize || lottery_slot_empty(prize_slots[*result]) || record == nullptr ||
        player_pocket_add(record, prize_slots[*result], 1) == 0) {
        *result = kLotteryNoPrize;
        return 0;
    }
    *prize = prize_slots[*result];
    return *prize;
}

void lottery_walk_points(lottery_point* out, int32_t shop_level, const int32_t* prize_size_class, float player_x,
                         float player_z) {
    const int32_t level = shop_level >= 0 && shop_level < 4 ? shop_level : 0;
    const int32_t a = kBaseX[level], b = kBaseZ[level];
    int32_t dx[3], dz[3];
    for (int32_t k = 0; k < 3; k++) {
        // At level 1 with size 0, point 1 is (240 - 20, 140 - 2 - 40) = (220, 98).
        const int32_t size = prize_size_class[k] < 0 ? 0 : prize_size_class[k];
        dx[k] = size == 0 ? -20 : 0;
        dz[k] = size == 2 ? 0 : -40;
    }
    auto at = [](int32_t x, int32_t z) { return lottery_point{static_cast<int16_t>(x), static_cast<int16_t>(z)}; };
    out[0] = at(a, b);
    out[1] = at(a + dx[0], b - 2 + dz[0]);
    out[2] = at(a + 80 + dx[1], b - 2 + dz[1]);
    out[3] = at(a - 80 + dx[2], b - 2 + dz[2]);
    out[4] = at(a - 80, b);
    out[5] = at(a - 80, b + 80);
    out[6] = at(a - 40, b + 80);
    out[7] = at(a + 80, b);
    out[8] = at(a + 80, b + 80);
    out[9] = at(a + 40, b + 80);
    out[10] = at(static_cast<int32_t>(player_x), static_cast<int32_t>(player_z) - 60);
}
