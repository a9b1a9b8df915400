// The lottery clerk's rules: tickets of the month in the pockets, the draw's result, the prize
// handed over from its slot, the walk sequences and the walk points round the counter.
#pragma once

#include <cstdint>

inline constexpr int32_t kLotteryTicketsPerDraw = 5;
inline constexpr uint16_t kLotteryPrizeTaken = 0xFE10;
inline constexpr int32_t kLotteryNoPrize = 3;
inline constexpr int32_t kLotteryPoints = 11;
inline constexpr int32_t kLotterySequences = 10;

// A ticket of a month (1-12) and a count (1-8); the month and count of a ticket (0 for others).
uint16_t lottery_ticket(int32_t month, int32_t count);
int32_t lottery_ticket_month(uint16_t item);
int32_t lottery_ticket_count(uint16_t item);

// This month's tickets summed over the pocket slots in order (slots of condition 0), stopping
// once five are reached.
int32_t lottery_count_tickets(const uint8_t* record, int32_t month);
bool lottery_can_draw(const uint8_t* record, int32_t month);
// Five of this month's tickets taken out of the pockets in slot order.
void lottery_take_tickets(uint8_t* record, int32_t month);

// The draw's result of r in [0, 1): 0 for the first 5 hundredths, 1 to 15, 2 to 35, else 3.
int32_t lottery_result_of(float r);
// The prize of a result put into the pockets (condition 1). A result without a prize (3, an
// empty slot, or pockets too full to take it) gives 3 and leaves the slot as it was; else the
// prize code.
int32_t lottery_give_prize(uint8_t* record, const uint16_t* prize_slots, int32_t* result, uint16_t* prize);
bool lottery_prizes_gone(const uint16_t* prize_slots);
bool lottery_slot_empty(uint16_t item);

// The walk sequences: their point indices (count and entries). Prize k is fetched by 3k,
// carried by 3k + 1 and the clerk returns by 3k + 2.
struct lottery_sequence {
    int32_t count;
    int32_t points[3];
};
extern const lottery_sequence kLotterySequenceTable[kLotterySequences];

// The eleven walk points for a shop level (0-3), the prizes' size classes (-1 taken as 0) and
// the player's position.
struct lottery_point {
    int16_t x, z;
};
void lottery_walk_points(lottery_point* out, int32_t shop_level, const int32_t* prize_size_class, float player_x,
                         float player_z);
